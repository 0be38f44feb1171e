#include "machine/terminal/shadow/output_scanner.h"

#include <algorithm>
#include <iterator>
#include <tuple>

#include "machine/terminal/shadow/vterm_cells.h"

namespace zcg::terminal {
namespace {

constexpr long kLargestArgStart = 10000;                   // a parameter takes no digit past this
constexpr char kCancel = 0x18;                             // CAN: abandons a sequence or a string
constexpr std::size_t kLongestString = 4096;               // a device control string held whole
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
constexpr int kMostMarks = VTERM_MAX_CHARS_PER_CELL - 1;   // a cell's, after its character
// DEC private modes that neither move the cursor nor change the screen:
// cursor keys, the cursor's blinking and visibility, the mouse, focus
// reports and bracketed paste.
constexpr long kStillModes[] = {1, 12, 25, 1000, 1002, 1003, 1004, 1005, 1006, 1015, 2004};

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsIntermediate(unsigned char c) { return c >= 0x20 && c <= 0x2F; }
bool IsContinuation(unsigned char c) { return c >= 0x80 && c <= 0xBF; }

// What libvterm 0.1.4's decoder makes of a whole character of `length`
// bytes: a longer form than needed, a surrogate, U+FFFE and U+FFFF are
// U+FFFD.
std::uint32_t Decoded(std::uint32_t codepoint, std::size_t length) {
  const std::size_t shortest = codepoint < 0x80        ? 1
                               : codepoint < 0x800     ? 2
                               : codepoint < 0x10000   ? 3
                               : codepoint < 0x200000  ? 4
                               : codepoint < 0x4000000 ? 5
                                                       : 6;
  const bool invalid =
      (codepoint >= 0xD800 && codepoint <= 0xDFFF) || codepoint == 0xFFFE || codepoint == 0xFFFF;
  return length > shortest || invalid ? 0xFFFD : codepoint;
}

// The status requests libvterm 0.1.4 answers itself, after "$q".
bool KnownRequest(std::string_view request, std::size_t length) {
  if (length == 3) return request[2] == 'm' || request[2] == 'r' || request[2] == 's';
  return length == 4 && (request.substr(2) == " q" || request.substr(2) == "\"q");
}

}  // namespace

// Setting the margins and origin mode homes the cursor, so the home cursor
// is saved there, with the plain pen, as DECSTR saves it, and the cursor
// then goes back.
std::string SoftResetSequence(int row, int column) {
  return "\x1b[4l\x1b[?6l\x1b[?7h\x1b[?69l\x1b[r\x1b[s\x1b(B\x1b)B\x1b*B\x1b+B\x0f\x1b[m\x1b[?25h"
         "\x1b[H\x1b"
         "7\x1b[" +
         std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

struct OutputScanner::Step {
  std::string_view input;
  std::size_t next = 0;
  std::string& out;
  std::vector<ScanMark>& marks;

  unsigned char Byte() const { return static_cast<unsigned char>(input[next]); }
};

OutputScanner::OutputScanner(int rows, int columns) : rows_(rows), columns_(columns) {}

// Only the bottom and right margins are bounded; the others stay as set.
void OutputScanner::Resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  if (bottom_ > -1) bottom_ = std::min(bottom_, rows);
  if (right_ > -1) right_ = std::min(right_, columns);
}

void OutputScanner::Scan(std::string_view input, std::string& out, std::vector<ScanMark>& marks) {
  Step step{input, 0, out, marks};
  callStarts_ = true;  // each write is parsed on its own
  carried_ = continuations_ > 0;
  if (!heldString_.empty()) {  // a device control string goes on
    heldStringAt_ = out.size();
    out.append(heldString_);
    position_ += heldString_.size();
    heldString_.clear();
  }
  while (step.next < input.size()) Byte(step);
  // Only a string still open is held: one that ended (ESC ESC ends it too)
  // may have plain text after it, with marks at their places.
  const bool inString = state_ == State::kString || state_ == State::kEscapeInString;
  if (holdingString_ && inString)
    HoldString(step);
  else
    holdingString_ = false;
}

// libvterm 0.1.4 reads a device control string split across writes in ways
// of its own (it may take a later part for the whole), so each one is passed
// on in a single write: what this write has of an unfinished one is held
// back for the next. One too long for that is cancelled; that version does
// nothing with long ones anyway.
void OutputScanner::HoldString(Step& step) {
  heldString_.assign(step.out, heldStringAt_);
  step.out.resize(heldStringAt_);
  position_ -= heldString_.size();
  if (heldString_.size() <= kLongestString) return;
  step.out.append(heldString_);
  step.out.push_back(kCancel);
  position_ += heldString_.size() + 1;
  heldString_.clear();
  holdingString_ = false;
  droppingString_ = true;
  state_ = State::kNormal;
}

bool OutputScanner::HoldingString() const {
  return holdingString_ && (state_ == State::kString || state_ == State::kEscapeInString);
}

// The rest of a string too long to pass on: its controls still act, as they
// would inside it.
bool OutputScanner::DropString(Step& step) {
  const unsigned char c = step.Byte();
  if (c == 0x1B) {
    droppingString_ = false;
    return false;
  }
  if (c == 0x07 || c == 0x18 || c == 0x1A) droppingString_ = false;
  if (c == 0x07 || c == 0x18 || c == 0x1A || c >= 0x20 || c == 0x00) {
    ++step.next;
    return true;
  }
  return false;
}

// The checks libvterm's parser makes before it looks at its state.
void OutputScanner::Byte(Step& step) {
  if (droppingString_ && DropString(step)) return;
  const unsigned char c = step.Byte();
  if (continuations_ > 0 && (c == 0x00 || c == 0x7F)) {  // ignored, the character goes on
    ++step.next;
    return;
  }
  if (continuations_ > 0 && !IsContinuation(c)) BrokenCharacter(step);
  if (c == 0x00 || c == 0x7F) {  // ignored everywhere, and in a string not part of it
    if (HoldingString()) {       // but libvterm would cut the string there
      ++step.next;
      return;
    }
    if (state_ == State::kNormal) ElementStarts(step, false);
    if (state_ != State::kNormal) sequenceClean_ = false;
    callStarts_ = true;
  } else if (c == 0x18 || c == 0x1A) {  // CAN, SUB
    holdingString_ = false;
    unknownString_ = false;
    wrapMayStand_ = false;
    if (state_ == State::kNormal) ElementStarts(step, false);
    if (state_ != State::kNormal && inPlain_) NotPlain(step, sequenceStart_);
    state_ = State::kNormal;
    callStarts_ = true;
  } else if (c == 0x1B) {
    if (state_ == State::kNormal) {
      ElementStarts(step, true);
      sequenceStart_ = position_;
      sequenceClean_ = true;
    } else {
      if (inPlain_) NotPlain(step, sequenceStart_);
      sequenceClean_ = false;
    }
    if (state_ == State::kEscapeInString) holdingString_ = false;  // ESC ESC ends it
    unknownString_ = false;  // ST, or a sequence that abandons it
    intermediates_ = 0;
    laterIntermediates_.clear();
    state_ = state_ == State::kString ? State::kEscapeInString : State::kEscape;
    callStarts_ = true;
  } else if (c == 0x07 && state_ == State::kEscapeInString) {
    // libvterm abandons the string here and takes the next byte as the
    // escape's.
    holdingString_ = false;
    state_ = State::kEscape;
  } else if (c < 0x20 && !(c == 0x07 && state_ == State::kString)) {
    return Control(step);
  } else {
    switch (state_) {
      case State::kNormal:
        return Normal(step);
      case State::kEscapeInString:
        if (c == '\\') return EndString(step);
        holdingString_ = false;
        state_ = State::kEscape;
        [[fallthrough]];
      case State::kEscape:
        return Escape(step);
      case State::kCsiLeader:
        return CsiLeader(step);
      case State::kCsiArgs:
        return CsiArgs(step);
      case State::kCsiIntermediate:
        return CsiIntermediate(step);
      case State::kString:
        return String(step);
    }
  }
  step.out.push_back(static_cast<char>(c));
  ++position_;
  ++step.next;
}

// C0 controls run wherever they come, even inside a sequence or a string.
void OutputScanner::Control(Step& step) {
  const unsigned char c = step.Byte();
  if (state_ == State::kNormal) {
    // A line feed on the bottom row leaves a pending wrap pending, one above
    // it ends the wrap: text since the last return may have left one.
    ElementStarts(step, c == '\r' || (c == '\n' && !textSinceReturn_) || c == '\t');
    if (inPlain_ && c == '\r') lastReturn_ = position_;
    if (inPlain_ && c == '\n')
      step.marks.push_back({ScanMark::kLineFeed, false, position_, syncedReturn_});
    callStarts_ = true;
  } else {
    sequenceClean_ = false;
  }
  if (c == '\r') textSinceReturn_ = false;
  // The bell and the shifts move nothing anywhere.
  if (c != 0x07 && c != 0x0E && c != 0x0F) wrapMayStand_ = false;
  if (c == 0x0E) shiftedIn_ = 1;  // LS1
  if (c == 0x0F) shiftedIn_ = 0;  // LS0
  if (HoldingString()) {
    // Acting on it before the string, not inside it, comes to the same, and
    // the string then reaches libvterm in one piece.
    step.out.insert(heldStringAt_++, 1, static_cast<char>(c));
    ++position_;
    ++step.next;
    return;
  }
  step.out.push_back(static_cast<char>(c));
  ++position_;
  ++step.next;
}

void OutputScanner::Normal(Step& step) {
  const unsigned char c = step.Byte();
  if (c < 0x80) return Text(step);
  if (IsContinuation(c)) return Continuation(step);
  if (c <= 0xFD) return Lead(step);
  ElementStarts(step, false);  // 0xFE, 0xFF: each one an invalid character
  NewCallIfStopped();
  StartGlyph(1);
  lastTextAscii_ = false;
  textSinceReturn_ = true;
  wrapMayStand_ = !singleShift_;
  step.out.push_back(static_cast<char>(c));
  ++position_;
  ++step.next;
}

// A byte past 0x7F is read by the shared UTF-8 decoder, unless a set's own
// decoder that reads them too has the call; a decoder of 94 characters stops
// short of it, and libvterm starts another call there.
void OutputScanner::NewCallIfStopped() {
  if (singleShift_) {  // read by the single-shifted set: nothing is known of it
    dirtyG0_ = dirtyUtf8_ = true;
    callDecoder_ = kUnknownDecoder;
    characterCleans_ = callStarts_ = false;
    return;
  }
  const bool stopped = callDecoder_ >= 0 && sets_[callDecoder_] != Charset::kUtf8;
  characterCleans_ = callStarts_ || stopped;
  if (characterCleans_) callDecoder_ = kSharedDecoder;
  callStarts_ = false;
}

// Printable ASCII, taken a run at a time. The first character of a text
// call tells which decoder reads it; a character under a single shift is read
// on its own, after which the scanner no longer knows where calls begin.
void OutputScanner::Text(Step& step) {
  ElementStarts(step, true);
  std::size_t end = step.next + 1;
  // What a single-shifted set makes of a character is not known here.
  wrapMayStand_ = !singleShift_;
  if (singleShift_) {
    singleShift_ = false;
    callDecoder_ = kUnknownDecoder;
    callStarts_ = false;
  } else {
    if (callStarts_) {
      callDecoder_ = shiftedIn_;
      if (callDecoder_ == 0) dirtyG0_ = false;
      callStarts_ = false;
    }
    while (end < step.input.size() && static_cast<unsigned char>(step.input[end]) >= 0x20 &&
           static_cast<unsigned char>(step.input[end]) < 0x7F)
      ++end;
  }
  if (inPlain_) syncedReturn_ = lastReturn_;
  StartGlyph(1);
  lastTextAscii_ = true;
  textSinceReturn_ = true;
  step.out.append(step.input.substr(step.next, end - step.next));
  position_ += end - step.next;
  step.next = end;
}

// A character's first byte. Only one whose decoder is known for certain, at
// the start of a call, clears what that decoder may have held.
void OutputScanner::Lead(Step& step) {
  const unsigned char c = step.Byte();
  ElementStarts(step, c >= 0xC2 && c <= 0xF4 && !dirtyUtf8_ && !singleShift_);
  NewCallIfStopped();
  lastTextAscii_ = false;
  textSinceReturn_ = true;
  characterStart_ = position_;
  continuations_ = Utf8SequenceLength(c) - 1;
  codepoint_ = c & (0x7F >> (continuations_ + 1));
  character_.assign(1, static_cast<char>(c));
  ++step.next;
}

// A combining mark that begins a text call joins the character last written
// if the cursor has not moved since, wherever scrolling took that character:
// what it does depends on the row, so it is never plain. One past what a
// glyph may take is dropped, which libvterm's decoder then never reads.
// U+0080 to U+009F have the width -1 and are passed on as U+FFFD, and so is
// a character too wide for the screen.
void OutputScanner::Continuation(Step& step) {
  const unsigned char c = step.Byte();
  if (continuations_ == 0) {  // a stray one: an invalid character
    ElementStarts(step, false);
    NewCallIfStopped();
    lastTextAscii_ = false;
    textSinceReturn_ = true;
    wrapMayStand_ = !singleShift_;
    step.out.push_back(static_cast<char>(c));
    ++position_;
    ++step.next;
    return;
  }
  codepoint_ = codepoint_ << 6 | (c & 0x3F);
  character_.push_back(static_cast<char>(c));
  ++step.next;
  if (--continuations_ > 0) return;
  const std::uint32_t decoded = Decoded(codepoint_, character_.size());
  const bool mark = vterm_unicode_is_combining(decoded);
  if (mark && !KeepMark(decoded)) {
    character_.clear();
    carried_ = false;
  } else {
    const int width = mark ? 0 : vterm_unicode_width(decoded);
    const bool replaced = width < 0 || width > columns_;
    if (!mark) StartGlyph(replaced ? 1 : width);
    // A mark joins the glyph before it, or is drawn where the cursor went
    // since, and leaves a pending wrap as that did.
    if (!mark) wrapMayStand_ = !singleShift_;
    PassCharacter(step, replaced ? kReplacement : std::string_view(character_));
    if (characterCleans_) dirtyUtf8_ = false;
  }
  if (inPlain_ && vterm_unicode_is_combining(codepoint_)) NotPlain(step, characterStart_);
}

void OutputScanner::StartGlyph(int width) {
  marks_ = 0;
  glyphWidth_ = width;
}

bool OutputScanner::KeepMark(std::uint32_t mark) {
  const int width = glyphWidth_ + vterm_unicode_width(mark);
  if (marks_ == kMostMarks || width > columns_) return false;
  ++marks_;
  glyphWidth_ = width;
  return true;
}

// A character begun in an earlier write now begins this one's text call.
void OutputScanner::PassCharacter(Step& step, std::string_view bytes) {
  step.out.append(bytes);
  position_ += bytes.size();
  character_.clear();
  if (!carried_) return;
  carried_ = false;
  callStarts_ = false;
  if (callDecoder_ != kUnknownDecoder) callDecoder_ = kSharedDecoder;
}

void OutputScanner::Escape(Step& step) {
  const unsigned char c = step.Byte();
  if (c == 'P' || c == ']') {  // DCS, OSC
    dcs_ = c == 'P';
    holdingString_ = dcs_;
    heldStringAt_ = step.out.size();
    request_.clear();
    requestLength_ = 0;
    state_ = State::kString;
    if (inPlain_) NotPlain(step, sequenceStart_);
  } else if (c == '[') {
    leaders_ = 0;
    if (intermediates_ > 0) sequenceClean_ = false;
    state_ = State::kCsiLeader;
  } else if (IsIntermediate(c)) {
    if (intermediates_++ == 0)
      firstIntermediate_ = static_cast<char>(c);
    else if (laterIntermediates_.size() < 2)
      laterIntermediates_.push_back(static_cast<char>(c));
  } else if (intermediates_ == 0 && c >= 0x40 && c < 0x60) {      // a C1 control in 7 bits
    if (c == 'N' || c == 'O') singleShift_ = true;                // SS2, SS3
    if (c == 'X' || c == '^' || c == '_') unknownString_ = true;  // SOS, PM, APC
    if (c != '\\') wrapMayStand_ = false;
    state_ = State::kNormal;
    if (inPlain_) NotPlain(step, sequenceStart_);
  } else if (c >= 0x30 && c < 0x7F) {
    DispatchEscape(step);
    state_ = State::kNormal;
    if (inPlain_) NotPlain(step, sequenceStart_);
  } else {
    sequenceClean_ = false;  // ignored; the escape goes on
  }
  step.out.push_back(static_cast<char>(c));
  ++position_;
  ++step.next;
  // RIS erases the screen with the pen it resets.
  const bool hardReset = state_ == State::kNormal && intermediates_ == 0 && c == 'c';
  FormMark(step, hardReset ? sequenceStart_ : position_);
}

void OutputScanner::DispatchEscape(Step& step) {
  const char c = step.input[step.next];
  const bool designation =
      intermediates_ >= 1 && firstIntermediate_ >= '(' && firstIntermediate_ <= '+';
  if (!designation && !(intermediates_ == 0 && (c == 'n' || c == 'o'))) wrapMayStand_ = false;
  if (designation) {
    Designate(firstIntermediate_, c);
  } else if (intermediates_ == 0) {
    if (c == 'c') Reset();                   // RIS
    if (c == '=') keyModes_.keypad = true;   // DECKPAM
    if (c == '>') keyModes_.keypad = false;  // DECKPNM
    if (c == 'n') shiftedIn_ = 2;            // LS2
    if (c == 'o') shiftedIn_ = 3;            // LS3
    if (c == '7') SaveCursor(true);          // DECSC
    if (c == '8') SaveCursor(false);         // DECRC
  }
}

void OutputScanner::CsiLeader(Step& step) {
  const unsigned char c = step.Byte();
  if (c >= 0x3C && c <= 0x3F) {
    if (leaders_++ == 0) firstLeader_ = static_cast<char>(c);
    sequenceClean_ = false;
    step.out.push_back(static_cast<char>(c));
    ++position_;
    ++step.next;
    return;
  }
  args_ = 0;
  arg0_ = arg1_ = argValue_ = -1;
  droppingArgs_ = false;
  state_ = State::kCsiArgs;
  CsiArgs(step);
}

// Parameters past the 16th and digits past five are dropped, never passed on.
void OutputScanner::CsiArgs(Step& step) {
  const unsigned char c = step.Byte();
  const bool argByte = IsDigit(c) || c == ';' || c == ':';
  if (argByte && (droppingArgs_ || (IsDigit(c) && argValue_ >= kLargestArgStart))) {
    ++step.next;
    return;
  }
  droppingArgs_ = false;
  if (!argByte) {
    EndArg(false);
    intermediates_ = 0;
    state_ = State::kCsiIntermediate;
    return CsiIntermediate(step);
  }
  if (IsDigit(c)) {
    argValue_ = (argValue_ < 0 ? 0 : argValue_ * 10) + (c - '0');
  } else if (args_ == kMostArgs - 1) {
    droppingArgs_ = true;
    ++step.next;
    return;
  } else {
    EndArg(c == ':');
    argValue_ = -1;
  }
  step.out.push_back(static_cast<char>(c));
  ++position_;
  ++step.next;
}

void OutputScanner::EndArg(bool joined) {
  if (args_ == 0) arg0_ = argValue_;
  if (args_ == 1) arg1_ = argValue_;
  passedArgs_[static_cast<std::size_t>(args_)] = {argValue_, joined};
  ++args_;
}

void OutputScanner::CsiIntermediate(Step& step) {
  const unsigned char c = step.Byte();
  if (IsIntermediate(c)) {
    if (intermediates_++ == 0) firstIntermediate_ = static_cast<char>(c);
    sequenceClean_ = false;
  } else if (c >= 0x40 && c <= 0x7E) {
    return DispatchCsi(step);
  } else {  // not a sequence after all: the byte goes with it
    wrapMayStand_ = false;
    state_ = State::kNormal;
    if (inPlain_) NotPlain(step, sequenceStart_);
  }
  step.out.push_back(static_cast<char>(c));
  ++position_;
  ++step.next;
}

void OutputScanner::DispatchCsi(Step& step) {
  char command = step.input[step.next];
  const bool plainForm = leaders_ == 0 && intermediates_ == 0;
  if (plainForm && (command == 'h' || command == 'l') && arg0_ >= 0)
    SetMode(false, arg0_, command == 'h');
  const bool decForm = leaders_ == 1 && firstLeader_ == '?' && intermediates_ == 0;
  if (decForm && (command == 'h' || command == 'l')) {
    if (arg0_ >= 0) SetMode(true, arg0_, command == 'h');
    SetKeyModes(command == 'h');
  }
  if (leaders_ == 1 && firstLeader_ == '>' && intermediates_ == 0 && command == 'm')
    SetModifyKeys();
  if (plainForm && command == 'r') SetTopBottom();
  if (plainForm && command == 's') SetLeftRight();
  if (plainForm && command == 'b' && !lastTextAscii_) command = 'z';  // REP, made unknown
  const bool softReset =
      leaders_ == 0 && intermediates_ == 1 && firstIntermediate_ == '!' && command == 'p';
  if (softReset) SoftReset();
  // SGR and the modes of keys, mouse and cursor move nothing; REP writes
  // characters as they would.
  const bool stillMode =
      leaders_ == 1 && firstLeader_ == '?' && intermediates_ == 0 && args_ == 1 &&
      (command == 'h' || command == 'l') &&
      std::find(std::begin(kStillModes), std::end(kStillModes), arg0_) != std::end(kStillModes);
  if (!(plainForm && command == 'm') && !stillMode) wrapMayStand_ = plainForm && command == 'b';
  state_ = State::kNormal;
  step.out.push_back(command);
  ++position_;
  ++step.next;
  if (softReset) step.marks.push_back({ScanMark::kSoftReset, false, position_, 0});
  if (plainForm && command == 'm') Sgr(step);
  const bool positionRequest = intermediates_ == 0 && command == 'n' && arg0_ == 6 &&
                               (leaders_ == 0 || (leaders_ == 1 && firstLeader_ == '?'));
  if (positionRequest) ++positionRequests_;
  if (inPlain_ && plainForm && command == 'm' && sequenceClean_)
    step.marks.push_back({ScanMark::kSgr, arg0_ <= 0, sequenceStart_, position_});
  else if (inPlain_)
    NotPlain(step, sequenceStart_);
  FormMark(step, position_);
}

// The parameters as libvterm 0.1.4's SGR walks them: a parameter joined to
// the one before by a colon is skipped, and 38 and 48 take their colour's
// (2 and three more, or 5 and one, as many as there are). The faint, conceal
// and overline it drops are followed here, and its font (the application's
// own, or none after a reset) put back to the one that holds them, in a
// sequence of its own, which can never be taken for part of a colour the
// application left unfinished. Most SGRs leave the font as it was and get
// none. libvterm does not know 58, an underline's colour, and reads the
// colour's parameters as codes; those are no codes for the three here, or
// an underline coloured 8 would conceal the text.
void OutputScanner::Sgr(Step& step) {
  FollowForm();
  const auto value = [this](int i) { return passedArgs_[static_cast<std::size_t>(i)].value; };
  const auto colourLength = [&](int i) {  // after 38, 48 or 58 at `i`, as libvterm takes it
    const long palette = value(i + 1);
    const int rest = args_ - i - 2;
    return palette == 2 ? std::min(rest, 3) : palette == 5 ? std::min(rest, 1) : 0;
  };
  int font = side_;
  int underlineColourEnd = 0;
  for (int i = 0; i < args_;) {
    const long arg = value(i);
    if (arg <= 0) font = 0;  // missing or 0: a reset
    if (arg >= 10 && arg <= 19) font = static_cast<int>(arg - 10);
    if (i >= underlineColourEnd) {
      if (arg <= 0) side_ = 0;
      if (arg == 2) side_ |= kFaint;
      if (arg == 8) side_ |= kConceal;
      if (arg == 53) side_ |= kOverline;
      if (arg == 22) side_ &= ~kFaint;  // bold as well, which libvterm sees to
      if (arg == 28) side_ &= ~kConceal;
      if (arg == 55) side_ &= ~kOverline;
      if (arg == 58 && i + 1 < args_) underlineColourEnd = i + 2 + colourLength(i);
    }
    if ((arg == 38 || arg == 48) && i + 1 < args_) {
      i += 1 + colourLength(i);
    } else if (arg == 38 || arg == 48) {
      break;  // its palette is whatever that array last held; nothing follows anyway
    }
    while (i < args_ && passedArgs_[static_cast<std::size_t>(i++)].joined) {
    }
  }
  if (font == side_) return;
  const std::string select = "\x1b[1" + std::to_string(side_) + "m";
  step.out.append(select);
  position_ += select.size();
}

// The colours' forms as libvterm 0.1.4's SGR walks the parameters (see
// Sgr), an underline colour's read as codes, as it reads them. A colour
// whose parameters are missing leaves the pen's as it was.
void OutputScanner::FollowForm() {
  const auto value = [this](int i) { return passedArgs_[static_cast<std::size_t>(i)].value; };
  for (int i = 0; i < args_;) {
    const long arg = value(i);
    const std::uint8_t bit = arg >= 30 && arg <= 39   ? kForegroundByNumber
                             : arg >= 90 && arg <= 97 ? kForegroundByNumber
                                                      : kBackgroundByNumber;
    const bool named = (arg >= 30 && arg <= 49 && arg != 38 && arg != 48) ||
                       (arg >= 90 && arg <= 97) || (arg >= 100 && arg <= 107);
    if (arg <= 0) form_ = 0;
    if (named) form_ &= static_cast<std::uint8_t>(~bit);
    if ((arg == 38 || arg == 48) && i + 1 < args_) {
      const long palette = value(i + 1);
      const int rest = args_ - i - 2;
      if (palette == 5 && rest >= 1) form_ |= bit;
      if (palette == 2 && rest >= 3) form_ &= static_cast<std::uint8_t>(~bit);
      i += 1 + (palette == 2 ? std::min(rest, 3) : palette == 5 ? std::min(rest, 1) : 0);
    } else if (arg == 38 || arg == 48) {
      break;
    }
    while (i < args_ && passedArgs_[static_cast<std::size_t>(i++)].joined) {
    }
  }
}

void OutputScanner::FormMark(Step& step, std::uint64_t at) {
  if (form_ == markedForm_) return;
  markedForm_ = form_;
  step.marks.push_back({ScanMark::kPenForm, false, at, form_});
}

// Only the first parameter counts, as in libvterm. The cursor saved by 1048
// and 1049 is the one DECSC saves, pen and all.
void OutputScanner::SetMode(bool dec, long mode, bool set) {
  if (!dec && mode == 4) insert_ = set;            // IRM
  if (dec && mode == 6) origin_ = set;             // DECOM
  if (dec && mode == 7) autowrap_ = set;           // DECAWM
  if (dec && mode == 69) leftRightMargins_ = set;  // DECLRMM
  if (dec && (mode == 1048 || mode == 1049)) SaveCursor(set);
}

// Unlike libvterm's own modes, every parameter counts, as a terminal takes
// them; a sub-parameter too, as the mode it names. xterm keeps one mouse
// mode and one encoding: setting one replaces the other, and resetting any
// of them turns it off.
void OutputScanner::SetKeyModes(bool set) {
  const auto oneOf = [](long mode, const int(&modes)[4]) {
    return std::find(std::begin(modes), std::end(modes), mode) != std::end(modes);
  };
  for (int i = 0; i < args_; ++i) {
    const long mode = passedArgs_[static_cast<std::size_t>(i)].value;
    if (mode == 1) keyModes_.cursorKeys = set;  // DECCKM
    if (mode == 66) keyModes_.keypad = set;     // DECNKM
    if (mode == 2004) keyModes_.bracketedPaste = set;
    if (mode == 1004) keyModes_.focusEvents = set;
    if (oneOf(mode, kMouseModes)) keyModes_.mouseTracking = set ? static_cast<int>(mode) : 0;
    if (oneOf(mode, kMouseEncodings)) keyModes_.mouseEncoding = set ? static_cast<int>(mode) : 0;
  }
}

// XTMODKEYS "CSI > 4 ; Pv m"; without a value, the initial level 0.
void OutputScanner::SetModifyKeys() {
  if (arg0_ != 4) return;
  keyModes_.modifyOtherKeys = args_ >= 2 && arg1_ >= 0 ? static_cast<int>(arg1_) : 0;
}

void OutputScanner::SaveCursor(bool save) {
  if (save) {
    savedSide_ = side_;
    savedForm_ = form_;
  } else {
    side_ = savedSide_;
    form_ = savedForm_;
  }
}

// The two margins of DECSTBM or DECSLRM as libvterm 0.1.4 bounds them to
// `size`: the first 0-based, the last 1-based or -1 for the screen's edge.
std::pair<int, int> OutputScanner::Margins(int size) const {
  const int first = std::max(0, std::min(static_cast<int>(arg0_ < 0 ? 1 : arg0_) - 1, size));
  const int last = std::max(args_ < 2 || arg1_ < 0 ? -1 : static_cast<int>(arg1_), -1);
  if (first == 0 && last == size) return {first, -1};
  return {first, std::min(last, size)};
}

// An empty or upside-down region is the whole screen.
void OutputScanner::SetTopBottom() {
  std::tie(top_, bottom_) = Margins(rows_);
  if ((bottom_ > -1 ? bottom_ : rows_) <= top_) top_ = 0, bottom_ = -1;
}

// That version checks these less: only a right margin given left of the
// left one resets the margins.
void OutputScanner::SetLeftRight() {
  std::tie(left_, right_) = Margins(columns_);
  if (right_ > -1 && right_ <= left_) left_ = 0, right_ = -1;
}

// RIS. The shared UTF-8 decoder is one thing a reset leaves as it was; the
// cursor DECSC saved, pen and all, is the other. Every key mode goes back to
// its plain encoding.
void OutputScanner::Reset() {
  side_ = form_ = 0;
  keyModes_ = KeyModes{};
  ResetModes(Charset::kUtf8);
  singleShift_ = false;
  dirtyG0_ = false;
}

// What both resets put back: the modes and margins, ASCII designated to
// every set (read by the decoders as `sets`) and G0 shifted in.
void OutputScanner::ResetModes(Charset sets) {
  autowrap_ = true;
  insert_ = origin_ = leftRightMargins_ = false;
  top_ = left_ = 0;
  bottom_ = right_ = -1;
  for (Charset& set : sets_) set = sets;
  designations_ = {"B", "B", "B", "B"};
  shiftedIn_ = 0;
}

// DECSTR as terminals carry it out, which libvterm 0.1.4 does not: the modes
// and margins of a reset, ASCII designated to every set and G0 shifted in,
// a plain pen, saved with the cursor too, and the plain encodings of cursor
// keys and keypad; mouse, focus, paste and modified keys stay as they were.
// The emulator is given bytes that do the same to its screen (see
// ScrollSkip::Emulator::SoftReset); the key modes are the scanner's alone.
void OutputScanner::SoftReset() {
  keyModes_.cursorKeys = keyModes_.keypad = false;
  ResetModes(Charset::kAscii);
  side_ = savedSide_ = 0;
  form_ = savedForm_ = 0;
}

// SCS. libvterm 0.1.4 knows only ASCII, DEC line drawing and the British
// set, by a final byte alone; the designation is kept as written whatever
// it is, for the terminal that may know more. One longer than a final byte
// and two intermediates is no set any terminal has.
void OutputScanner::Designate(char set, char final) {
  const auto index = static_cast<std::size_t>(set - '(');
  if (intermediates_ == 1) {
    if (final == 'B') sets_[index] = Charset::kAscii;
    if (final == '0' || final == 'A') sets_[index] = Charset::kOther;
  }
  if (intermediates_ <= 3) designations_[index] = laterIntermediates_ + final;
}

void OutputScanner::ReadModes(ScreenState& state) const {
  // The last of a pair -1 for the screen's edge, and bounded to it; the
  // first, which libvterm leaves as set when the screen shrinks, no further.
  const auto bound = [](int first, int last, int size, int& low, int& high) {
    high = (last < 0 ? size : std::min(last, size)) - 1;
    low = std::min(first, high);
  };
  state.autowrap = autowrap_;
  state.insert = insert_;
  state.origin = origin_;
  bound(top_, bottom_, rows_, state.top, state.bottom);
  state.leftRightMarginMode = leftRightMargins_;
  bound(left_, right_, columns_, state.left, state.right);
  state.charsets = designations_;
  state.gl = shiftedIn_;
  state.betweenSequences = state_ == State::kNormal && continuations_ == 0 && !droppingString_ &&
                           !unknownString_ && !singleShift_;
}

void OutputScanner::String(Step& step) {
  const unsigned char c = step.Byte();
  if (c == 0x07) return EndString(step);
  if (dcs_ && request_.size() < 4) request_.push_back(static_cast<char>(c));
  if (dcs_) ++requestLength_;
  step.out.push_back(static_cast<char>(c));
  ++position_;
  ++step.next;
}

// The string's end, BEL or the backslash of ST. A status request libvterm
// does not know is cancelled instead.
void OutputScanner::EndString(Step& step) {
  const bool unknownRequest = dcs_ && requestLength_ >= 2 && request_.starts_with("$q") &&
                              !KnownRequest(request_, requestLength_);
  state_ = State::kNormal;
  holdingString_ = false;
  step.out.push_back(unknownRequest ? kCancel : step.input[step.next]);
  ++position_;
  ++step.next;
}

// A UTF-8 character cut short is passed on as U+FFFD, never as its bytes:
// libvterm's decoder would hold them into its next text call, and one that
// then meets a printable character makes one code point more than that call
// has bytes, written past the end of its buffer.
void OutputScanner::BrokenCharacter(Step& step) {
  continuations_ = 0;
  StartGlyph(1);
  wrapMayStand_ = !singleShift_;
  PassCharacter(step, kReplacement);
  if (inPlain_) NotPlain(step, characterStart_);
}

// Where an element of the output begins in the normal state: plain text may
// begin here, or end. It begins only where libvterm starts a text call anyway
// (after a control or a sequence, or at a write's start), so that the write
// that begins there reads the same as the text call it cuts.
void OutputScanner::ElementStarts(Step& step, bool mayBePlain) {
  if (!mayBePlain) {
    if (inPlain_) NotPlain(step, position_);
    return;
  }
  const unsigned char c = step.Byte();
  const bool cutsText = callStarts_ || c < 0x20;
  if (inPlain_ || !cutsText || !Allowed()) return;
  inPlain_ = true;
  lastReturn_ = syncedReturn_ = kNowhere;
  step.marks.push_back({ScanMark::kPlainBegins, false, position_, 0});
}

void OutputScanner::NotPlain(Step& step, std::uint64_t from) {
  inPlain_ = false;
  step.marks.push_back({ScanMark::kPlainEnds, false, from, 0});
}

bool OutputScanner::Allowed() const {
  const bool fullRegion = top_ == 0 && (bottom_ < 0 || bottom_ >= rows_);
  const bool fullWidth = !leftRightMargins_ || (left_ == 0 && (right_ < 0 || right_ >= columns_));
  const bool plainCharset = shiftedIn_ == 0 && !singleShift_ && sets_[0] != Charset::kOther &&
                            !(sets_[0] == Charset::kUtf8 && dirtyG0_);
  return autowrap_ && !insert_ && !origin_ && fullRegion && fullWidth && plainCharset;
}

}  // namespace zcg::terminal
