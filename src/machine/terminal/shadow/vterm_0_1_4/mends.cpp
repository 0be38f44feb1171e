#include "machine/terminal/shadow/vterm_0_1_4/mends.h"

#include <algorithm>

#include "machine/terminal/shadow/vterm_0_1_4/vterm_cells.h"

namespace zcg::terminal {
namespace {

constexpr char kCancel = 0x18;                             // CAN: abandons a sequence or a string
constexpr std::size_t kLongestString = 4096;               // a device control string held whole
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
constexpr int kMostMarks = VTERM_MAX_CHARS_PER_CELL - 1;   // a cell's, after its character
// Longer than any sequence as libvterm keeps it: 15 leaders, 16 parameters
// of five digits (as the mends bound them) and 15 intermediates. One that
// runs past those is given again cut short.
constexpr std::size_t kLongestSequence = 160;

// A mode libvterm does not know, set: it does nothing but what that version
// does after every control sequence it knows, and after no escape: bound
// the cursor to the screen (to the region in origin mode).
constexpr std::string_view kBoundCursor = "\x1b[?0h";

// The status requests libvterm 0.1.4 answers itself, after "$q".
bool KnownRequest(std::string_view request, std::size_t length) {
  if (length == 3) return request[2] == 'm' || request[2] == 'r' || request[2] == 's';
  return length == 4 && (request.substr(2) == " q" || request.substr(2) == "\"q");
}

}  // namespace

void Vterm014Mends::Put(std::string_view bytes, Placement& at) {
  at.begin = position_;
  sink_.out->append(bytes);
  position_ += bytes.size();
  at.end = position_;
}

void Vterm014Mends::Put(std::string_view rest, unsigned char final, Placement& at) {
  at.begin = position_;
  std::string& out = *sink_.out;
  out.append(rest);
  out.push_back(static_cast<char>(final));
  position_ += rest.size() + 1;
  at.end = position_;
}

void Vterm014Mends::LeaveOut(Placement& at) {
  at.begin = at.end = position_;
  at.passed = false;
}

// A device control string goes on.
void Vterm014Mends::WriteStarts() {
  if (heldString_.empty()) return;
  heldStringAt_ = sink_.out->size();
  sink_.out->append(heldString_);
  position_ += heldString_.size();
  heldString_.clear();
}

// Only a string still open is held: one that ended (ESC ESC ends it too)
// may have plain text after it, with marks at their places.
void Vterm014Mends::WriteEnds() {
  if (HoldingString())
    HoldString();
  else
    holdingString_ = false;
}

// libvterm 0.1.4 reads a device control string split across writes in ways
// of its own (it may take a later part for the whole), so each one is passed
// on in a single write: what this write has of an unfinished one is held
// back for the next. One too long for that is cancelled; that version does
// nothing with long ones anyway. Cancelled just before an ESC that may end
// it, the ESC stands after the cancel, so that what follows reads as the
// terminal reads it: the end of the string, or an escape.
void Vterm014Mends::HoldString() {
  std::string& out = *sink_.out;
  heldString_.assign(out, heldStringAt_);
  out.resize(heldStringAt_);
  position_ -= heldString_.size();
  if (heldString_.size() <= kLongestString) return;
  out.append(heldString_);
  const bool escape = parser_.InStringEscape();
  out.insert(escape ? out.end() - 1 : out.end(), kCancel);
  position_ += heldString_.size() + 1;
  heldString_.clear();
  holdingString_ = false;
  droppingString_ = !escape;
  dcs_ = false;  // its end is no request's
}

void Vterm014Mends::Text(std::string_view run, Placement& at) {
  if (hidingString_) return LeaveOut(at);
  StartGlyph(1);
  lastTextAscii_ = true;
  if (sets_.designated[static_cast<std::size_t>(sets_.shiftedIn)] == 'A') return UkSetText(run, at);
  Put(run, at);
}

// One past what a glyph may take is dropped, which libvterm's decoder then
// never reads. U+0080 to U+009F have the width -1 and are passed on as
// U+FFFD, and so is a character too wide for the screen. A stray
// continuation byte, or 0xFE or 0xFF, is a U+FFFD to libvterm, a glyph the
// marks after it join. A UTF-8 character cut short is passed on as U+FFFD,
// never as its bytes: libvterm's decoder would hold them into its next text
// call, and one that then meets a printable character makes one code point
// more than that call has bytes, written past the end of its buffer.
void Vterm014Mends::Character(const ParsedCharacter& character, Placement& at) {
  if (hidingString_) return LeaveOut(at);
  lastTextAscii_ = false;
  switch (character.kind) {
    case ParsedCharacter::kStray:
    case ParsedCharacter::kInvalid:
      StartGlyph(1);
      return Put(character.bytes, at);
    case ParsedCharacter::kBroken:
      StartGlyph(1);
      return Put(kReplacement, at);
    case ParsedCharacter::kWhole:
      break;
  }
  if (character.decoded == kUkSetHash) {  // the application's own stands for nothing here
    StartGlyph(1);
    return Put(kReplacement, at);
  }
  const bool mark = vterm_unicode_is_combining(character.decoded);
  if (mark && !KeepMark(character.decoded)) return LeaveOut(at);
  const int width = mark ? 0 : vterm_unicode_width(character.decoded);
  const bool replaced = width < 0 || width > columns_;
  if (!mark) StartGlyph(replaced ? 1 : width);
  Put(replaced ? kReplacement : character.bytes, at);
}

void Vterm014Mends::StartGlyph(int width) {
  marks_ = 0;
  glyphWidth_ = width;
}

bool Vterm014Mends::KeepMark(std::uint32_t mark) {
  const int width = glyphWidth_ + vterm_unicode_width(mark);
  if (marks_ == kMostMarks || width > columns_) return false;
  ++marks_;
  glyphWidth_ = width;
  return true;
}

// Acting on a control before the string it came in, not inside it, comes to
// the same, and the string then reaches libvterm in one piece.
void Vterm014Mends::Control(unsigned char c, Where, Placement& at) {
  if (hidingString_) return LeaveOut(at);
  if (c == 0x0E || c == 0x0F) sets_.shiftedIn = c == 0x0E ? 1 : 0;  // SO, SI
  if (!HoldingString()) return Put(c, at);
  ControlBeforeString(c, at);
}

void Vterm014Mends::ControlBeforeString(unsigned char c, Placement& at) {
  at.begin = position_ - (sink_.out->size() - heldStringAt_);
  sink_.out->insert(heldStringAt_++, 1, static_cast<char>(c));
  ++position_;
  at.end = at.begin + 1;
}

// libvterm would cut a string at each; and in the rest of one too long to
// pass on, they go with it.
void Vterm014Mends::Ignored(unsigned char c, Where, Placement& at) {
  if (HoldingString() || droppingString_ || hidingString_) return LeaveOut(at);
  Put(c, at);
}

void Vterm014Mends::Cancel(unsigned char c, Where, Placement& at) {
  holdingString_ = false;
  hidingString_ = false;
  if (droppingString_) {  // the string it ends was cancelled already
    droppingString_ = false;
    return LeaveOut(at);
  }
  Put(c, at);
}

// After a string cancelled for its length, libvterm reads the escape
// between sequences.
void Vterm014Mends::Escape(Where& where, Placement& at) {
  hidingString_ = false;
  if (droppingString_) where = Where::kText;
  droppingString_ = false;
  Put(0x1B, at);
  sequence_.assign(1, '\x1b');
}

// Inside an escape, libvterm ignores the bytes past 0x7F; a control there
// acts once.
void Vterm014Mends::SequenceBytes(std::string_view bytes, Placement& at) {
  Put(bytes, at);
  for (const char c : bytes)
    if (c >= 0x20 && c < 0x7F && sequence_.size() < kLongestSequence) sequence_.push_back(c);
}

// An ESC inside a string stands alone: what follows it ends the string or
// begins an escape, as it does after an ESC anywhere. A device control
// string held back goes on after its own ESC.
std::string Vterm014Mends::ResumeAfterOwnBytes() {
  if (HoldingString() || parser_.InStringEscape()) return "\x1b";
  if (!parser_.InString()) return sequence_;
  droppingString_ = true;
  return {};
}

// SOS, PM and APC: that version knows none of them and shows what they hold
// as text, where terminals show nothing and run none of the controls in
// them. It ignores the introducer and the ST; what comes between, up to the
// ESC, CAN or SUB that ends the string, is left out.
// A row of double width or height one column wide holds no cell, which
// that version erases through a null pointer: on a screen one column wide
// DECDHL and DECDWL become an unknown escape, which is ignored.
void Vterm014Mends::EscapeDispatch(const ParsedEscape& escape, Placement& at) {
  const unsigned char c = escape.final;
  const bool sizesLine =
      escape.intermediates == 1 && escape.firstIntermediate == '#' && c >= '3' && c <= '6';
  Put(escape.rest, sizesLine && columns_ < 2 ? 'z' : c, at);
  hidingString_ = escape.c1 && (c == 'X' || c == '^' || c == '_');
  if (escape.c1) return;
  FollowSets(escape);
  at.end = position_;
}

void Vterm014Mends::CsiDispatch(ParsedCsi& csi, Placement& at) {
  if (!csi.valid) return Put(csi.rest, csi.final, at);
  const bool plainForm = csi.Plain();
  if (plainForm && csi.final == 'b' && !lastTextAscii_) csi.final = 'z';  // REP, made unknown
  const bool softReset = csi.leaders == 0 && csi.intermediates == 1 &&
                         csi.firstIntermediate == '!' && csi.final == 'p';
  if (!plainForm || csi.final != 'm') {
    Put(csi.rest, csi.final, at);
    ReadModesAsTerminals(csi);
    at.end = position_;
    if (softReset) sink_.marks->push_back({ScanMark::kSoftReset, false, position_, 0});
    return;
  }
  const SgrReading& read = pen_.Foresee(csi);
  // A sequence whose bytes all come now is whole in `rest`, from its '['; the
  // parser holds more parameters than libvterm takes only for such an SGR.
  const bool rebuilt = !SeesUnderline(csi) &&
                       (csi.args > ParsedCsi::kMostArgs || read.namesUnderline || AnyItuRgb(csi)) &&
                       RebuildSgr(csi);
  Put(rebuilt ? std::string_view(rebuilt_) : csi.rest, csi.final, at);
  SelectFont(read);
  at.end = position_;
}

// libvterm 0.1.4 does not know 58, an underline's colour: it reads 58;5;n
// as blinking and bold, 58;2;r;g;b as what r, g and b are as codes. Terminals
// take its colour's parameters with it (the colon form is one parameter and
// its sub-parameters, which that version skips), and so do these mends: an
// SGR that holds one goes on without it, and one that held nothing else as
// the font that holds the side attributes, which is already in force.
//
// And that version reads a colour in the colon form of ITU T.416, with its
// colour space (38:2::r:g:b, 38:2:0:r:g:b), as the colour space and the first
// two values: it is given the colour without the colour space.
//
// And it takes 16 parameters and sub-parameters, where terminals read an
// SGR whole as long as it holds up to 30 (xterm, which reads the first 30 of
// a longer one; VTE reads up to 32 and kitty 256, and drop a longer one;
// tmux drops one of more than 23 parameters, each with its sub-parameters,
// or 63 bytes): one longer is given as several, split between the
// attributes as that version walks them, so that it reads each one as it
// would have read it in the whole. An attribute longer than 16 (its colour's
// values and a run of sub-parameters it skips) loses the sub-parameters
// past them.
bool Vterm014Mends::RebuildSgr(const ParsedCsi& csi) {
  bool changed = csi.args > ParsedCsi::kMostArgs;
  int inSgr = 0;  // parameters in the SGR being written
  rebuilt_ = "[";
  for (int i = 0; i < csi.args;) {
    const bool underline = csi.Value(i) == 58;
    const int end = csi.SgrEnd(i, underline);
    const bool ituRgb = ItuRgb(csi, i);
    changed = changed || underline || ituRgb;
    const int length =
        underline ? 0 : std::min(end - i - (ituRgb ? 1 : 0), int{ParsedCsi::kMostArgs});
    if (length > 0 && inSgr + length > ParsedCsi::kMostArgs) {
      rebuilt_.back() = 'm';
      rebuilt_ += "\x1b[";
      inSgr = 0;
      changed = true;
    }
    for (int first = i, written = 0; written < length; ++i) {
      if (ituRgb && i == first + 2) continue;
      const ParsedCsi::Arg& a = csi.arg[static_cast<std::size_t>(i)];
      if (a.value >= 0) rebuilt_ += std::to_string(a.value);
      rebuilt_ += a.joined ? ':' : ';';
      ++written;
    }
    inSgr += length;
    i = end;
  }
  if (!changed) return false;
  if (rebuilt_.size() == 1)
    rebuilt_ += std::to_string(10 + pen_.Now().side);
  else
    rebuilt_.pop_back();
  return true;
}

bool Vterm014Mends::AnyItuRgb(const ParsedCsi& csi) {
  for (int i = 0; i < csi.args; ++i)
    if (csi.arg[static_cast<std::size_t>(i)].joined && ItuRgb(csi, i)) return true;
  return false;
}

bool Vterm014Mends::ItuRgb(const ParsedCsi& csi, int i) {
  const long code = csi.Value(i);
  return (code == 38 || code == 48) && csi.arg[static_cast<std::size_t>(i)].joined &&
         csi.Value(i + 1) == 2 && csi.SgrEnd(i, true) - i - 2 == 4;
}

// The font libvterm's pen is left with, the application's own or none
// after a reset, is put back to the one that holds the side attributes, in
// a sequence of its own, which can never be taken for part of a colour the
// application left unfinished. Most SGRs leave the font as it was and get
// none.
void Vterm014Mends::SelectFont(const SgrReading& read) {
  if (read.font == read.side) return;
  const char select[] = {'\x1b', '[', '1', static_cast<char>('0' + read.side), 'm'};
  sink_.out->append(select, sizeof select);
  position_ += sizeof select;
}

void Vterm014Mends::StringStarts(unsigned char opener, Placement& at) {
  dcs_ = opener == 'P';
  holdingString_ = dcs_;
  heldStringAt_ = sink_.out->size();
  request_.clear();
  requestLength_ = 0;
  Put(opener, at);
}

void Vterm014Mends::StringBytes(std::string_view bytes, Placement& at) {
  if (droppingString_) return LeaveOut(at);
  if (dcs_) {
    request_.append(bytes.substr(0, 4 - std::min<std::size_t>(request_.size(), 4)));
    requestLength_ += bytes.size();
  }
  Put(bytes, at);
}

// A status request libvterm does not know is cancelled instead of ended.
void Vterm014Mends::StringEnds(unsigned char terminator, Placement& at) {
  holdingString_ = false;
  if (terminator == 0) return LeaveOut(at);  // what follows its ESC is the escape's
  if (droppingString_) {
    droppingString_ = false;
    return LeaveOut(at);
  }
  const bool unknownRequest = dcs_ && requestLength_ >= 2 && request_.starts_with("$q") &&
                              !KnownRequest(request_, requestLength_);
  Put(unknownRequest ? static_cast<unsigned char>(kCancel) : terminator, at);
}

// SCS, SO, SI, LS2 and LS3 as libvterm takes them; DECSC and DECRC, RIS.
void Vterm014Mends::FollowSets(const ParsedEscape& escape) {
  const unsigned char c = escape.final;
  if (escape.intermediates == 1 && escape.firstIntermediate >= '(' &&
      escape.firstIntermediate <= '+') {
    if (c == 'B' || c == '0' || c == 'A')
      sets_.designated[static_cast<std::size_t>(escape.firstIntermediate - '(')] =
          static_cast<char>(c);
    return;
  }
  if (escape.intermediates != 0) return;
  if (c == 'n' || c == 'o') sets_.shiftedIn = c == 'n' ? 2 : 3;
  if (c == 'c') sets_ = {};
  if (c == '7' || c == '8') SaveSets(c == '7');
  if (c == '8') Append(kBoundCursor);
}

// Restored after libvterm's own restore: the designations that differ, then
// the shift.
void Vterm014Mends::SaveSets(bool save) {
  if (save) {
    savedSets_ = sets_;
    return;
  }
  for (std::size_t i = 0; i < sets_.designated.size(); ++i) {
    if (sets_.designated[i] == savedSets_.designated[i]) continue;
    const char designate[] = {'\x1b', static_cast<char>('(' + i), savedSets_.designated[i]};
    Append({designate, sizeof designate});
  }
  if (sets_.shiftedIn != savedSets_.shiftedIn) {
    static constexpr std::string_view kShifts[] = {"\x0f", "\x0e", "\x1bn", "\x1bo"};
    Append(kShifts[savedSets_.shiftedIn]);
  }
  sets_ = savedSets_;
}

// Of a mode sequence, the first parameter alone, which is all libvterm acts
// on (its own save of the cursor among it).
void Vterm014Mends::ReadModesAsTerminals(const ParsedCsi& csi) {
  const bool set = csi.final == 'h';
  if (csi.leaders == 0 && csi.intermediates == 1 && csi.firstIntermediate == '!' &&
      csi.final == 'p') {
    sets_ = savedSets_ = {};  // DECSTR
    return;
  }
  if (!csi.Private('?') || (!set && csi.final != 'l')) return;
  const long mode = csi.Value(0);
  if (mode == 1048 || mode == 1049) SaveSets(set);
  if ((mode == 1048 || mode == 1049) && !set) Append(kBoundCursor);
  if (mode == 47) Append(set ? "\x1b[?1047h" : "\x1b[?1047l");
  if (mode == 3) Append("\x1b[H\x1b[2J");  // DECCOLM
}

void Vterm014Mends::UkSetText(std::string_view run, Placement& at) {
  std::string text(run);
  for (std::size_t hash = text.find('#'); hash != std::string::npos; hash = text.find('#', hash))
    text.replace(hash, 1, kUkSetHashUtf8);
  Put(text, at);
}

}  // namespace zcg::terminal
