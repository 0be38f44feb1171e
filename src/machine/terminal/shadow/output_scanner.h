#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "machine/terminal/cells/screen_state.h"
#include "machine/terminal/keys/key_modes.h"

// Reads the hosted application's output the way libvterm 0.1.4 is about to
// read it: its parser's states byte for byte, the modes and character sets
// that decide whether scrolling text may pass by unparsed, and what its UTF-8
// decoders may still hold. On the way it rewrites the few sequences that make
// that version crash or hang, so that the emulator only ever sees safe input:
//  - a control sequence's parameters past its 16th (they overran its array),
//    and digits past five in one parameter;
//  - C1 controls written in UTF-8 (U+0080 to U+009F have the width -1 and
//    walk the cursor off the row): each becomes U+FFFD;
//  - a UTF-8 character cut short by anything but its continuation bytes
//    (NUL and DEL are ignored inside it, as everywhere) becomes U+FFFD, as
//    libvterm shows it too, so that its decoders never
//    hold part of a character from one text call into the next (a call that
//    begins so and meets a printable character decodes one code point more
//    than it has bytes, past the end of its buffer); a character is passed
//    on only once it is whole;
//  - combining marks past what one glyph may take. That version adds up
//    the widths of a character and the marks read with it (two columns for
//    U+302A to U+302F, U+3099 and U+309A), marks every column such a glyph
//    claims, past the row's end through a null pointer, and walks all the
//    marks joined so far for each text call that joins one more. Marks past
//    the fifth since the last character that was not one (whatever came
//    between them), or past the screen's width, are dropped: a cell keeps a
//    character and five marks, so none of them was ever shown. A character
//    alone wider than the screen becomes U+FFFD;
//  - REP when the last character was not plain ASCII (a character of no
//    width repeated for ever; a wide one in the last column ran past the
//    row): it becomes an unknown sequence, which is ignored;
//  - a status request (DECRQSS) it does not know, whose answer it formats
//    from the wrong argument: the request is cancelled (the real terminal
//    answers it). That version reads a string split across writes in ways
//    of its own, so each is passed on in one write, and one too long for
//    that (4 KiB) is cancelled. The controls inside one act just before it,
//    and NUL and DEL in it are left out: libvterm would cut the string at
//    each.
// And it keeps what that version drops of the pen, faint, conceal and
// overline, in the pen's font (see SideAttribute): after an SGR that leaves
// libvterm's font other than the one that holds them, it selects that one.
// A soft reset (DECSTR), which that version ignores, is marked for the
// emulator to carry out (see ScrollSkip::Emulator::SoftReset).
//
// On the way it follows what of the terminal's state libvterm does not
// report: the modes, margins and character sets (as libvterm bounds and
// reads them), whether the output stands between sequences, and whether a
// pending wrap may still stand; and the key modes (see KeyModes), as a
// terminal that knows them all would follow them.
// Positions count the bytes passed on since the start.
namespace zcg::terminal {

inline constexpr std::uint64_t kNowhere = ~std::uint64_t{0};

struct ScanMark {
  enum Kind : std::uint8_t {
    // From `at` on, plain text (printable characters but combining marks,
    // CR, TAB, SGR, and LF where no wrap can be pending: with no text since
    // the last CR) in a state in which it may scroll by unparsed: full-screen
    // scrolling region, autowrap on, insert and origin modes off, the ASCII
    // character set, the parser between sequences and no UTF-8 character
    // begun.
    kPlainBegins,
    // At `at` begins what is not plain text.
    kPlainEnds,
    // A line feed at `at` in plain text; `other`: the carriage return before
    // the last ASCII character before it (kNowhere if none since plain text
    // began), the latest point from which what follows up to here is known to
    // draw the same whatever came before.
    kLineFeed,
    // An SGR sequence from `at` to `other`, with the font the scanner selects
    // after it; `resets`: it begins by resetting the pen, so that nothing
    // before it counts for the pen.
    kSgr,
    // Once parsed up to `at`, the emulator is to carry out a soft reset.
    kSoftReset,
    // From `at` on, the pen's colours were named as `other` tells, in
    // PaletteForm bits; what comes before `at` was drawn with the form the
    // mark before named.
    kPenForm,
  };
  Kind kind = kPlainBegins;
  bool resets = false;
  std::uint64_t at = 0;
  std::uint64_t other = 0;
  friend bool operator==(const ScanMark&, const ScanMark&) = default;
};

// Which of the pen's colours were named by their number in the 256-colour
// palette (38;5;n, 48;5;n) rather than by SGR 30-37, 90-97, 40-47 or
// 100-107. libvterm 0.1.4 keeps colours 0 to 15 the same either way, and
// terminals do not all show them so: many brighten bold text only in the
// first form.
enum PaletteForm : std::uint8_t { kForegroundByNumber = 1, kBackgroundByNumber = 2 };

// The bytes that carry out DECSTR in libvterm 0.1.4, which ignores it, as
// OutputScanner::SoftReset follows it, its cursor at (`row`, `column`)
// (0-based) staying there.
std::string SoftResetSequence(int row, int column);

class OutputScanner {
 public:
  explicit OutputScanner(int rows = 25, int columns = 80);
  // The screen's new size, once all that came before is parsed: the
  // margins as libvterm 0.1.4 bounds them to it.
  void Resize(int rows, int columns);

  // Passes `input` on to `out`, rewritten where it must be, and appends what
  // it found to `marks`; what it passes on in one call is one write of the
  // emulator's. A UTF-8 character `input` leaves unfinished is held until
  // the next call.
  void Scan(std::string_view input, std::string& out, std::vector<ScanMark>& marks);
  // Plain text from here on begins afresh, at the next point between
  // characters: what came before has been parsed.
  void RestartPlain() { inPlain_ = false; }
  std::uint64_t Position() const { return position_; }
  // What libvterm's pen holds of faint, conceal and overline, as SideAttribute
  // bits: its font, once all passed on so far is parsed.
  int SideAttributes() const { return side_; }
  // The pen's PaletteForm bits, as libvterm reads its SGRs, once all passed
  // on so far is parsed.
  int PenForm() const { return form_; }
  // The cursor position requests (DSR 6 and DECXCPR) passed on so far, each
  // of which the real terminal answers.
  std::uint64_t PositionRequests() const { return positionRequests_; }

  // Of `state`, what the output set so far: the modes, the margins bounded
  // to the screen, the character sets and the shift, and whether the output
  // stands between sequences (a string of any kind, a sequence, a character
  // or a single shift begun is not).
  void ReadModes(ScreenState& state) const;
  // A pending wrap may still stand: what last could have set or ended one
  // was a printable character, or REP, which writes them. Combining marks,
  // SGR, strings, designations and shifts, the DEC modes of keys, mouse and
  // cursor, NUL, DEL and BEL move nothing and leave it as it was; any other
  // control or sequence may end one and is taken to, and so is a character
  // under a single shift, which the scanner cannot tell.
  bool WrapMayStand() const { return wrapMayStand_; }
  // The modes of keys, mouse and focus the output set so far.
  const KeyModes& Modes() const { return keyModes_; }

 private:
  enum class State : std::uint8_t {
    kNormal,
    kEscape,
    kCsiLeader,
    kCsiArgs,
    kCsiIntermediate,
    kString,
    kEscapeInString,
  };
  enum class Charset : std::uint8_t { kUtf8, kAscii, kOther };
  // Which of libvterm's decoders reads the text call at hand: a set's own
  // (0 to 3), the shared UTF-8 one, or one the scanner cannot tell.
  static constexpr int kSharedDecoder = -1;
  static constexpr int kUnknownDecoder = -2;
  static constexpr int kMostArgs = 16;  // libvterm's CSI_ARGS_MAX
  struct Arg {
    long value = -1;      // -1: missing
    bool joined = false;  // to the next one, by a colon
  };

  struct Step;
  void Byte(Step& step);
  void Normal(Step& step);
  void Text(Step& step);
  void Lead(Step& step);
  void Continuation(Step& step);
  void Control(Step& step);
  void Escape(Step& step);
  void CsiLeader(Step& step);
  void CsiArgs(Step& step);
  void CsiIntermediate(Step& step);
  void String(Step& step);
  void DispatchEscape(Step& step);
  void DispatchCsi(Step& step);
  void EndArg(bool joined);
  void Sgr(Step& step);
  void FollowForm();
  void FormMark(Step& step, std::uint64_t at);
  void SetMode(bool dec, long mode, bool set);
  void SetKeyModes(bool set);
  void SetModifyKeys();
  void SaveCursor(bool save);
  std::pair<int, int> Margins(int size) const;
  void SetTopBottom();
  void SetLeftRight();
  void Designate(char set, char final);
  void Reset();
  void ResetModes(Charset sets);
  void SoftReset();
  void EndString(Step& step);
  void NewCallIfStopped();
  void BrokenCharacter(Step& step);
  void HoldString(Step& step);
  bool HoldingString() const;
  bool DropString(Step& step);
  void PassCharacter(Step& step, std::string_view bytes);
  void StartGlyph(int width);
  bool KeepMark(std::uint32_t mark);
  void ElementStarts(Step& step, bool mayBePlain);
  void NotPlain(Step& step, std::uint64_t from);
  bool Allowed() const;

  int rows_;
  int columns_;
  std::uint64_t position_ = 0;

  // The parser, as libvterm keeps it.
  State state_ = State::kNormal;
  int intermediates_ = 0;
  char firstIntermediate_ = 0;
  std::string laterIntermediates_;  // of an escape sequence, the first two after the first
  int leaders_ = 0;
  char firstLeader_ = 0;
  int args_ = 0;                // the parameter being read, from 0
  long arg0_ = -1, arg1_ = -1;  // -1: missing
  long argValue_ = -1;
  std::array<Arg, kMostArgs> passedArgs_{};  // as passed on
  bool droppingArgs_ = false;
  bool dcs_ = false;
  std::string request_;  // a DCS string's first bytes
  std::size_t requestLength_ = 0;
  std::uint64_t sequenceStart_ = 0;
  bool sequenceClean_ = true;  // nothing but parameters since its ESC

  // The state that decides whether text may scroll by unparsed.
  bool autowrap_ = true;
  bool insert_ = false;
  bool origin_ = false;
  bool leftRightMargins_ = false;
  int top_ = 0, bottom_ = -1, left_ = 0, right_ = -1;  // -1: the screen's edge
  Charset sets_[4] = {Charset::kUtf8, Charset::kUtf8, Charset::kUtf8, Charset::kUtf8};
  int shiftedIn_ = 0;
  bool singleShift_ = false;  // may still be pending
  // G0 to G3 as the output designated them, for ScreenState.
  std::array<std::string, 4> designations_{"B", "B", "B", "B"};
  // What libvterm's pen and the pen DECSC saved hold of the attributes it
  // drops, as SideAttribute bits; its font is always these.
  std::uint8_t side_ = 0;
  std::uint8_t savedSide_ = 0;
  // The PaletteForm bits of libvterm's pen and of the one DECSC saved, and
  // of the last kPenForm mark.
  std::uint8_t form_ = 0;
  std::uint8_t savedForm_ = 0;
  std::uint8_t markedForm_ = 0;
  std::uint64_t positionRequests_ = 0;
  KeyModes keyModes_;

  // The text decoders. A decoder is dirty while it may hold part of a
  // character; the scanner only ever clears that when the decoder certainly
  // read a whole character at the start of one of libvterm's text calls.
  bool dirtyG0_ = false;
  bool dirtyUtf8_ = false;
  bool callStarts_ = true;  // the next text byte starts a text call
  int callDecoder_ = 0;
  int continuations_ = 0;  // still to come for the character begun
  bool characterCleans_ = false;
  std::uint64_t characterStart_ = 0;
  bool lastTextAscii_ = false;
  std::uint32_t codepoint_ = 0;  // of the character begun
  std::string character_;        // its bytes, passed on once it is whole
  bool carried_ = false;         // begun before the write at hand
  // Since the last character libvterm was certainly given that is not a
  // combining mark: the marks passed on, and the most columns that
  // character and they can claim together.
  int marks_ = 0;
  int glyphWidth_ = 0;

  // A device control string, passed on whole.
  bool holdingString_ = false;
  std::size_t heldStringAt_ = 0;  // where it begins in this write's output
  std::string heldString_;        // what earlier writes had of it
  bool droppingString_ = false;   // too long: the rest goes nowhere
  // A pending wrap is possible: text came after the last carriage return.
  bool textSinceReturn_ = true;
  bool wrapMayStand_ = false;
  // A string libvterm 0.1.4 does not know (SOS, PM, APC) is open: a
  // terminal takes all up to its end as part of it.
  bool unknownString_ = false;

  // Plain text.
  bool inPlain_ = false;
  std::uint64_t lastReturn_ = kNowhere;
  std::uint64_t syncedReturn_ = kNowhere;
};

}  // namespace zcg::terminal
