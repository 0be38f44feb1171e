#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "machine/terminal/shadow/vterm_0_1_4/kept_pen.h"
#include "machine/terminal/shadow/vterm_0_1_4/output_parser.h"
#include "machine/terminal/shadow/vterm_0_1_4/scan_mark.h"

// What libvterm 0.1.4 is given in place of what the application wrote: the
// rewriter of the scanner's parser, so that every listener reads the output
// as that version will. The few inputs that make it crash or hang are
// rewritten:
//  - a control sequence's parameters past its 16th (they overran its array),
//    and digits past five in one parameter (kBounds; the parser leaves them
//    out). An SGR that came whole is read to its 30th, as xterm reads it,
//    and given as several of no more than 16;
//  - C1 controls written in UTF-8 (U+0080 to U+009F have the width -1 and
//    walk the cursor off the row): each becomes U+FFFD;
//  - a UTF-8 character cut short by anything but its continuation bytes
//    (NUL and DEL are ignored inside it, as everywhere) becomes U+FFFD, as
//    libvterm shows it too, so that its decoders never hold part of a
//    character from one text call into the next (a call that begins so and
//    meets a printable character decodes one code point more than it has
//    bytes, past the end of its buffer); a character is passed on only once
//    it is whole;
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
//  - an underline's colour (SGR 58), which that version reads as codes of
//    its own: an SGR that came whole goes on without it; and a colour's
//    colour space in the colon form (38:2::r:g:b), which it takes for the
//    red;
//  - a row's double width or height (DECDHL, DECDWL) on a screen one
//    column wide, where the row would hold no cell: it is ignored;
//  - what SOS, PM and APC hold (an image in kitty's graphics protocol,
//    most often), which that version shows as text: it is left out.
// Where that version reads a sequence otherwise than terminals do, it is
// given what makes it read it as they do:
//  - DECCOLM (CSI ?3h, ?3l), which it ignores, as tmux and kitty carry it
//    out: the screen erased and the cursor home. Terminals that do not
//    switch to 132 columns (xterm and VTE unless told to) ignore it too;
//  - mode 47, the alternate screen that mode 1047 is, which it does not know;
//  - DECSC and DECRC (and 1048, 1049) save and restore the character sets
//    designated and the one shifted in, which it leaves as they are; and
//    the cursor DECRC restores is put on the screen, as terminals put it:
//    that version restores it where it was saved, also past the rows and
//    columns a smaller screen has since, and writes the next character, or
//    scrolls the next insert, through a row that is not there;
//  - "#" in the UK set, which terminals show as "£" or, where they do not
//    know the set (tmux, kitty, alacritty, st), as "#": it becomes
//    kUkSetHash, which is given back as it came, in the UK set.
// Its reading of DECSCNM (HostedScreen) and of a pending wrap after an
// erase in the line (OutputState) are mended where they are read.
// And libvterm's pen carries what that version drops of it, faint, conceal
// and overline, in its font (see SideAttribute): after an SGR that leaves
// libvterm's font other than the one that holds them as the pen kept beside
// it (KeptPen) has them, the mends select that one. A soft reset (DECSTR),
// which that version ignores, is marked for the emulator to carry out (see
// ScrollSkip::Emulator::SoftReset).
// Positions count the bytes passed on since the start.
namespace zcg::terminal {

class Vterm014Mends final : public OutputRewriter {
 public:
  static constexpr ParserBounds kBounds{16, 10000, ParsedCsi::kMostSgrArgs};

  // `pen` listens after these mends, and holds the pen as it stood before
  // each element.
  Vterm014Mends(ScanSink& sink, const OutputParser& parser, const KeptPen& pen, int columns)
      : sink_(sink), parser_(parser), pen_(pen), columns_(columns) {}
  void Resize(int columns) { columns_ = columns; }

  std::uint64_t Position() const { return position_; }
  // libvterm stands inside an escape, a control sequence or a string it was
  // given the beginning of: bytes of the shadow's own written to it now
  // would end that one, where the output reads on inside it (and the mends
  // with it: libvterm would take for text what they pass on as part of the
  // sequence, a wide character on a screen one column wide among it). Of a
  // device control string held back it has the ESC alone; the rest of one
  // cancelled it never sees.
  bool EmulatorInSequence() const { return parser_.InSequence() && !droppingString_; }
  // While it does: what puts libvterm back inside it after a CAN and bytes
  // of the shadow's own, an escape or a control sequence given again as far
  // as it came. A string cannot be given again: the rest of it is left
  // out, as of one too long to hold (the terminal shows none of it either).
  std::string ResumeAfterOwnBytes();

  void WriteStarts() override;
  void WriteEnds() override;
  void Text(std::string_view run, Placement& at) override;
  void Character(const ParsedCharacter& character, Placement& at) override;
  void Control(unsigned char c, Where where, Placement& at) override;
  void Ignored(unsigned char c, Where where, Placement& at) override;
  void Cancel(unsigned char c, Where where, Placement& at) override;
  void Escape(Where& where, Placement& at) override;
  void SequenceBytes(std::string_view bytes, Placement& at) override;
  void EscapeDispatch(const ParsedEscape& escape, Placement& at) override;
  void CsiDispatch(ParsedCsi& csi, Placement& at) override;
  void StringStarts(unsigned char opener, Placement& at) override;
  void StringBytes(std::string_view bytes, Placement& at) override;
  void StringEnds(unsigned char terminator, Placement& at) override;

 private:
  void Put(std::string_view bytes, Placement& at);
  void Put(unsigned char c, Placement& at) {
    at.begin = position_++;
    sink_.out->push_back(static_cast<char>(c));
    at.end = position_;
  }
  void Put(std::string_view rest, unsigned char final, Placement& at);
  void LeaveOut(Placement& at);
  [[gnu::noinline]] void ControlBeforeString(unsigned char c, Placement& at);
  void StartGlyph(int width);
  bool KeepMark(std::uint32_t mark);
  void SelectFont(const SgrReading& read);
  bool RebuildSgr(const ParsedCsi& csi);
  static bool ItuRgb(const ParsedCsi& csi, int i);
  static bool AnyItuRgb(const ParsedCsi& csi);
  void HoldString();
  bool HoldingString() const { return holdingString_ && parser_.InString(); }

  ScanSink& sink_;
  const OutputParser& parser_;
  const KeptPen& pen_;
  int columns_;
  std::uint64_t position_ = 0;

  bool lastTextAscii_ = false;
  // Since the last character libvterm was certainly given that is not a
  // combining mark: the marks passed on, and the most columns that
  // character and they can claim together.
  int marks_ = 0;
  int glyphWidth_ = 0;

  // A device control string, passed on whole.
  bool dcs_ = false;
  std::string request_;  // its first bytes
  std::size_t requestLength_ = 0;
  bool holdingString_ = false;
  std::size_t heldStringAt_ = 0;  // where it begins in this write's output
  std::string heldString_;        // what earlier writes had of it
  bool droppingString_ = false;   // too long: the rest goes nowhere
  bool hidingString_ = false;     // inside SOS, PM or APC

  std::string rebuilt_;  // an SGR as libvterm is given it, from its '['

  // The escape or control sequence libvterm stands inside, from its ESC, as
  // it reads it: without the bytes it ignores there, and no longer than
  // what it keeps of one.
  std::string sequence_;

  // The character sets libvterm holds ("B", "0" or "A" in each of G0 to G3,
  // the others it ignores) and the one shifted into GL, and those the
  // cursor saved with it.
  struct Sets {
    std::array<char, 4> designated{'B', 'B', 'B', 'B'};
    int shiftedIn = 0;
  };
  void FollowSets(const ParsedEscape& escape);
  void SaveSets(bool save);
  void ReadModesAsTerminals(const ParsedCsi& csi);
  void UkSetText(std::string_view run, Placement& at);
  void Append(std::string_view bytes) {
    sink_.out->append(bytes);
    position_ += bytes.size();
  }
  Sets sets_;
  Sets savedSets_;
};

}  // namespace zcg::terminal
