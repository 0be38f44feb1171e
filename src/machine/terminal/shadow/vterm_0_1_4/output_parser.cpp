#include "machine/terminal/shadow/vterm_0_1_4/output_parser.h"

#include "machine/terminal/shadow/vterm_0_1_4/vterm_cells.h"

namespace zcg::terminal {
namespace {

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsIntermediate(unsigned char c) { return c >= 0x20 && c <= 0x2F; }
bool IsContinuation(unsigned char c) { return c >= 0x80 && c <= 0xBF; }
bool IsPrintable(unsigned char c) { return c >= 0x20 && c < 0x7F; }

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

}  // namespace

void OutputParser::Parse(std::string_view input) {
  input_ = input;
  next_ = 0;
  pending_ = kNoPending;
  carried_ = continuations_ > 0;
  rewriter_.WriteStarts();
  for (std::size_t i = 0; i < count_; ++i) listeners_[i]->WriteStarts();
  while (next_ < input_.size()) Byte();
  Flush();
  rewriter_.WriteEnds();
  for (std::size_t i = 0; i < count_; ++i) listeners_[i]->WriteEnds();
}

Where OutputParser::WhereNow() const {
  switch (state_) {
    case State::kNormal:
      return Where::kText;
    case State::kString:
    case State::kEscapeInString:
      return Where::kString;
    default:
      return Where::kSequence;
  }
}

// The bytes of a sequence or a string gathered since the last call, handed
// over before anything that comes between them.
void OutputParser::HandOver() {
  const std::string_view bytes = TakePending();
  if (bytes.empty()) return;
  if (InString())
    Each([&](auto& l, auto& at) { l.StringBytes(bytes, at); });
  else
    Each([&](auto& l, auto& at) { l.SequenceBytes(bytes, at); });
}

// A sequence's bytes not yet handed over, which go with its final byte.
std::string_view OutputParser::TakePending() {
  if (pending_ == kNoPending) return {};
  const std::string_view bytes = input_.substr(pending_, next_ - pending_);
  pending_ = kNoPending;
  return bytes;
}

// The checks libvterm's parser makes before it looks at its state.
void OutputParser::Byte() {
  const unsigned char c = static_cast<unsigned char>(input_[next_]);
  if (continuations_ > 0) {
    if (c == 0x00 || c == 0x7F) {  // ignored, the character goes on
      ++next_;
      return;
    }
    if (!IsContinuation(c)) BrokenCharacter();
  }
  if (c >= 0x20 && c != 0x7F) return Printable(c);
  if (c == 0x00 || c == 0x7F) {
    Flush();
    const Where where = WhereNow();
    if (where != Where::kText) bare_ = false;
    Each([&](auto& l, auto& at) { l.Ignored(c, where, at); });
    ++next_;
  } else if (c == 0x18 || c == 0x1A) {  // CAN, SUB
    Flush();
    const Where where = WhereNow();
    state_ = State::kNormal;
    Each([&](auto& l, auto& at) { l.Cancel(c, where, at); });
    ++next_;
  } else if (c == 0x1B) {
    Flush();
    Where where = WhereNow();
    if (state_ == State::kEscapeInString)  // ESC ESC ends it
      Each([](auto& l, auto& at) { l.StringEnds(0, at); });
    bare_ = state_ == State::kNormal;
    escIntermediates_ = 0;
    laterIntermediates_.clear();
    state_ = state_ == State::kString ? State::kEscapeInString : State::kEscape;
    Each([&](auto& l, auto& at) { l.Escape(where, at); });
    ++next_;
  } else if (c == 0x07 && state_ == State::kEscapeInString) {
    // libvterm abandons the string here and takes the next byte as the
    // escape's.
    Each([](auto& l, auto& at) { l.StringEnds(0, at); });
    state_ = State::kEscape;
    Pend();
    ++next_;
  } else if (c == 0x07 && state_ == State::kString) {  // BEL ends a string
    Flush();
    state_ = State::kNormal;
    Each([](auto& l, auto& at) { l.StringEnds(0x07, at); });
    ++next_;
  } else {
    Flush();
    const Where where = WhereNow();
    if (where != Where::kText) bare_ = false;
    Each([&](auto& l, auto& at) { l.Control(c, where, at); });
    ++next_;
  }
}

void OutputParser::Printable(unsigned char c) {
  switch (state_) {
    case State::kNormal:
      return Normal();
    case State::kEscapeInString:
      if (c == '\\') {
        state_ = State::kNormal;
        Each([](auto& l, auto& at) { l.StringEnds('\\', at); });
        ++next_;
        return;
      }
      Each([](auto& l, auto& at) { l.StringEnds(0, at); });
      state_ = State::kEscape;
      [[fallthrough]];
    case State::kEscape:
      return EscapeByte(c);
    case State::kCsiLeader:
      return CsiLeader(c);
    case State::kCsiArgs:
      return CsiArgs(c);
    case State::kCsiIntermediate:
      return CsiIntermediate(c);
    case State::kString:
      Pend();
      while (++next_ < input_.size()) {
        const auto b = static_cast<unsigned char>(input_[next_]);
        if (b < 0x20 || b == 0x7F) break;
      }
      return;
  }
}

// Text, taken a printable ASCII run at a time; past 0x7F a character at a
// time, as libvterm's UTF-8 decoder reads them.
void OutputParser::Normal() {
  const unsigned char c = static_cast<unsigned char>(input_[next_]);
  if (c < 0x80) {
    std::size_t end = next_ + 1;
    while (end < input_.size() && IsPrintable(static_cast<unsigned char>(input_[end]))) ++end;
    const std::string_view run = input_.substr(next_, end - next_);
    Each([&](auto& l, auto& at) { l.Text(run, at); });
    next_ = end;
    return;
  }
  if (IsContinuation(c)) return Continuation(c);
  if (c <= 0xFD) {
    continuations_ = Utf8SequenceLength(c) - 1;
    codepoint_ = c & (0x7Fu >> (continuations_ + 1));
    character_.assign(1, static_cast<char>(c));
    carried_ = false;
    ++next_;
    return;
  }
  const ParsedCharacter invalid{ParsedCharacter::kInvalid, input_.substr(next_, 1), c, c, c, false};
  Each([&](auto& l, auto& at) { l.Character(invalid, at); });
  ++next_;
}

void OutputParser::Continuation(unsigned char c) {
  if (continuations_ == 0) {
    const ParsedCharacter stray{ParsedCharacter::kStray, input_.substr(next_, 1), c, c, c, false};
    Each([&](auto& l, auto& at) { l.Character(stray, at); });
    ++next_;
    return;
  }
  codepoint_ = codepoint_ << 6 | (c & 0x3Fu);
  character_.push_back(static_cast<char>(c));
  ++next_;
  if (--continuations_ > 0) return;
  const ParsedCharacter whole{ParsedCharacter::kWhole,
                              character_,
                              static_cast<unsigned char>(character_[0]),
                              codepoint_,
                              Decoded(codepoint_, character_.size()),
                              carried_};
  Each([&](auto& l, auto& at) { l.Character(whole, at); });
  carried_ = false;
}

void OutputParser::BrokenCharacter() {
  continuations_ = 0;
  const ParsedCharacter broken{ParsedCharacter::kBroken,
                               character_,
                               static_cast<unsigned char>(character_[0]),
                               codepoint_,
                               0xFFFD,
                               carried_};
  Each([&](auto& l, auto& at) { l.Character(broken, at); });
  carried_ = false;
}

// DCS, OSC and CSI are taken whatever intermediates came before them; a C1
// control in 7 bits only without one.
void OutputParser::EscapeByte(unsigned char c) {
  if (c == 'P' || c == ']') {
    Flush();
    state_ = State::kString;
    Each([&](auto& l, auto& at) { l.StringStarts(c, at); });
    ++next_;
    return;
  }
  if (c == '[') {
    if (escIntermediates_ > 0) bare_ = false;
    csi_.leaders = 0;
    csi_.firstLeader = 0;
    state_ = State::kCsiLeader;
  } else if (IsIntermediate(c)) {
    if (escIntermediates_++ == 0)
      firstIntermediate_ = static_cast<char>(c);
    else if (laterIntermediates_.size() < 2)
      laterIntermediates_.push_back(static_cast<char>(c));
  } else if ((escIntermediates_ == 0 && c >= 0x40 && c < 0x60) || (c >= 0x30 && c < 0x7F)) {
    const std::string_view rest = TakePending();
    state_ = State::kNormal;
    const ParsedEscape escape{rest,
                              c,
                              escIntermediates_ == 0 && c >= 0x40 && c < 0x60,
                              escIntermediates_,
                              firstIntermediate_,
                              laterIntermediates_};
    Each([&](auto& l, auto& at) { l.EscapeDispatch(escape, at); });
    ++next_;
    return;
  } else {
    bare_ = false;  // ignored; the escape goes on
  }
  Pend();
  ++next_;
}

void OutputParser::CsiLeader(unsigned char c) {
  if (c >= 0x3C && c <= 0x3F) {
    if (csi_.leaders++ == 0) csi_.firstLeader = static_cast<char>(c);
    bare_ = false;
    Pend();
    ++next_;
    return;
  }
  csi_.args = 0;
  argValue_ = -1;
  droppingArgs_ = false;
  state_ = State::kCsiArgs;
  CsiArgs(c);
}

// Parameters past the bounds are skipped, and never reach a listener. The
// parameters are read in one go, up to anything else. Past `mostArgs`, those
// an SGR may hold are held instead, their bytes kept, until the byte after
// them tells whether it is one.
void OutputParser::CsiArgs(unsigned char c) {
  for (;;) {
    const bool argByte = IsDigit(c) || c == ';' || c == ':';
    const bool holding = keptEnd_ != kNoPending;
    if (argByte && (droppingArgs_ || (IsDigit(c) && argValue_ >= bounds_.largestArgStart))) {
      if (holding)
        ++next_;  // an SGR's bytes go on whole; its parameters hold no more
      else
        Skip();
    } else if (!argByte) {
      if (holding && c != 'm') DropSgrArgs();
      droppingArgs_ = false;
      EndArg(false);
      csi_.intermediates = 0;
      csi_.firstIntermediate = 0;
      state_ = State::kCsiIntermediate;
      return CsiIntermediate(c);
    } else if (IsDigit(c)) {
      droppingArgs_ = false;
      argValue_ = (argValue_ < 0 ? 0 : argValue_ * 10) + (c - '0');
      Pend();
      ++next_;
    } else if (csi_.args == bounds_.mostArgs - 1 && MayHoldSgrArgs()) {
      keptEnd_ = next_;
      EndArg(c == ':');
      argValue_ = -1;
      ++next_;
    } else if (csi_.args == (holding ? bounds_.mostSgrArgs : bounds_.mostArgs) - 1) {
      droppingArgs_ = true;
      if (holding)
        ++next_;
      else
        Skip();
    } else {
      droppingArgs_ = false;
      EndArg(c == ':');
      argValue_ = -1;
      Pend();
      ++next_;
    }
    if (next_ == input_.size()) return;
    c = static_cast<unsigned char>(input_[next_]);
    if (!IsDigit(c) && c != ';' && c != ':') return;
  }
}

// An SGR's parameters can be held only where all its bytes so far are still
// to be handed over, from its '[', so that they can come whole.
bool OutputParser::MayHoldSgrArgs() const {
  return bounds_.mostSgrArgs > bounds_.mostArgs && csi_.leaders == 0 && pending_ != kNoPending &&
         input_[pending_] == '[';
}

// The sequence is no SGR, or its bytes are handed over before its end: what
// `mostArgs` keeps of it is handed over, and the rest of its parameters are
// skipped, as if none had been held.
void OutputParser::DropSgrArgs() {
  const std::size_t kept = keptEnd_;
  keptEnd_ = kNoPending;
  csi_.args = bounds_.mostArgs - 1;
  argValue_ = csi_.arg[static_cast<std::size_t>(csi_.args)].value;
  droppingArgs_ = true;
  const std::string_view bytes = input_.substr(pending_, kept - pending_);
  pending_ = kNoPending;
  Each([&](auto& l, auto& at) { l.SequenceBytes(bytes, at); });
}

void OutputParser::EndArg(bool joined) {
  csi_.arg[static_cast<std::size_t>(csi_.args++)] = {argValue_, joined};
}

// A byte that is neither an intermediate nor a final ends the sequence too:
// it is not one after all, and the byte goes with it.
void OutputParser::CsiIntermediate(unsigned char c) {
  if (IsIntermediate(c)) {
    if (csi_.intermediates++ == 0) csi_.firstIntermediate = static_cast<char>(c);
    bare_ = false;
    Pend();
    ++next_;
    return;
  }
  csi_.rest = TakePending();
  keptEnd_ = kNoPending;
  state_ = State::kNormal;
  csi_.valid = c >= 0x40 && c <= 0x7E;
  csi_.bare = bare_;
  csi_.final = c;
  Each([&](auto& l, auto& at) { l.CsiDispatch(csi_, at); });
  ++next_;
}

}  // namespace zcg::terminal
