#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

// Reads the hosted application's output byte for byte as libvterm 0.1.4's
// parser reads it (UTF-8 mode, so 8-bit C1 controls are text): its states,
// the C0 controls that act wherever they come, CAN and SUB, ESC inside a
// string, BEL ending one, the 7-bit forms of C1, parameters with colon-joined
// sub-parameters, leaders and intermediates; and UTF-8 characters as its
// decoder assembles them. What it finds goes first to one rewriter
// (OutputRewriter), which decides what the emulator is given, says where it
// put it (Placement) and may rewrite the element as the emulator will read
// it; then to listeners (ParserListener), each in turn, which read the
// element as rewritten and can change nothing of it. The parser itself has
// no say in what is passed on, and follows nothing but its own state; every
// byte of the input reaches the rewriter and the listeners in exactly one
// call, but the parameters the bounds leave out and the NUL and DEL inside a
// character, which none of them needs.
namespace zcg::terminal {

// Where the rewriter put an element in the output; `passed` false: it
// left the element out, and the emulator never reads it.
struct Placement {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
  bool passed = true;
};

// Where a byte came: between sequences, inside an escape or control
// sequence, or inside a string (DCS or OSC, the ESC that may end it too).
enum class Where : std::uint8_t { kText, kSequence, kString };

struct ParsedCharacter {
  enum Kind : std::uint8_t {
    kWhole,   // all its bytes came
    kBroken,  // cut short by another byte, which follows
    kStray,   // a continuation byte with no character begun
    kInvalid  // 0xFE or 0xFF
  };
  Kind kind = kWhole;
  std::string_view bytes;
  unsigned char lead = 0;
  std::uint32_t codepoint = 0;  // as written
  std::uint32_t decoded = 0;    // as libvterm's decoder takes it
  bool carried = false;         // begun before the write at hand
};

struct ParsedEscape {
  // Its bytes before the final one not yet handed over as SequenceBytes.
  std::string_view rest;
  unsigned char final = 0;
  // A C1 control in 7 bits: no intermediate and a final from 0x40 to 0x5F.
  bool c1 = false;
  int intermediates = 0;
  char firstIntermediate = 0;
  std::string_view laterIntermediates;  // the first two after the first
};

struct ParsedCsi {
  struct Arg {
    long value = -1;      // -1: missing
    bool joined = false;  // to the next one, by a colon
  };
  static constexpr int kMostArgs = 16;  // libvterm's CSI_ARGS_MAX
  // What an SGR may hold, parameters and sub-parameters, as xterm reads it
  // (see ParserBounds::mostSgrArgs).
  static constexpr int kMostSgrArgs = 30;
  // Its bytes before the final one not yet handed over as SequenceBytes.
  std::string_view rest;
  // Not a sequence after all: a byte that is neither an intermediate nor a
  // final ended it, and `final` is that byte.
  bool valid = true;
  // Nothing but parameters between its ESC and its final byte: no leader,
  // no intermediate, no control or ignored byte inside.
  bool bare = true;
  unsigned char final = 0;
  int leaders = 0;
  char firstLeader = 0;
  int intermediates = 0;
  char firstIntermediate = 0;
  int args = 0;
  std::array<Arg, kMostSgrArgs> arg{};

  long Value(int i) const { return i < args ? arg[static_cast<std::size_t>(i)].value : -1; }
  // After the 38, 48 or 58 at `i` and its palette: how many of the colour's
  // parameters libvterm takes, three for RGB (2) and one for an index (5),
  // as many of them as there are.
  int ColourLength(int i) const {
    const long palette = Value(i + 1);
    const int after = args - i - 2;
    return palette == 2 ? std::min(after, 3) : palette == 5 ? std::min(after, 1) : 0;
  }
  // The one walk over an SGR's parameters: past the one at `i` and what
  // belongs to it. As libvterm 0.1.4 reads them, 38 and 48 take their
  // colour's parameters, written with semicolons or colons; as terminals
  // read them (`asTerminals`), 38, 48 and 58 take them after a semicolon,
  // and in the colon form the colour is the one parameter's. Either way the
  // sub-parameters joined by colons go with it, which that version skips.
  int SgrEnd(int i, bool asTerminals) const {
    const long code = Value(i);
    const bool colour = code == 38 || code == 48 || (asTerminals && code == 58);
    int end = i + 1;
    if (colour && end < args && !(asTerminals && arg[static_cast<std::size_t>(i)].joined))
      end = i + 2 + ColourLength(i);
    while (end < args && arg[static_cast<std::size_t>(end - 1)].joined) ++end;
    return end;
  }
  // One of its parameters or sub-parameters is `value`.
  bool Names(long value) const {
    return std::any_of(arg.begin(), arg.begin() + args,
                       [&](const Arg& a) { return a.value == value; });
  }
  bool Plain() const { return leaders == 0 && intermediates == 0; }
  bool Private(char leader) const {
    return leaders == 1 && firstLeader == leader && intermediates == 0;
  }
};

// The bounds past which parameters never reach a listener, whose bytes are
// left out of the output as well: parameters past `mostArgs`, and a digit
// once a parameter has reached `largestArgStart`. An SGR (no leader, no
// intermediate) whose bytes all come in one write, from its '[' with
// nothing between them, keeps up to `mostSgrArgs`, and all its bytes stay
// in `rest`, for the rewriter to pass on as its emulator can take them;
// any other sequence, or one cut by a write's end or a control, is bounded
// by `mostArgs` as ever.
struct ParserBounds {
  int mostArgs = ParsedCsi::kMostArgs;
  long largestArgStart = 10000;
  int mostSgrArgs = ParsedCsi::kMostArgs;  // up to ParsedCsi::kMostSgrArgs
};

// Every element of the output, as it is handed over. The rewriter's take
// it as written, to rewrite; the listeners' as the rewriter left it, to read.
template <bool kRewrites>
class OutputReader {
  template <typename T>
  using Given = std::conditional_t<kRewrites, T&, const T&>;

 public:
  virtual ~OutputReader() = default;
  virtual void WriteStarts() {}
  // All bytes so far have been handed over.
  virtual void WriteEnds() {}
  // Printable ASCII in the normal state, a run at a time.
  virtual void Text(std::string_view run, Given<Placement> at) = 0;
  virtual void Character(const ParsedCharacter& character, Given<Placement> at) = 0;
  // A C0 control, acting where it comes (BEL inside a string ends it instead).
  virtual void Control(unsigned char c, Where where, Given<Placement> at) = 0;
  // NUL or DEL, which libvterm ignores everywhere.
  virtual void Ignored(unsigned char c, Where where, Given<Placement> at) = 0;
  // CAN or SUB: the parser is back in the normal state.
  virtual void Cancel(unsigned char c, Where where, Given<Placement> at) = 0;
  // ESC: it begins an escape, abandoning a sequence, or may end a string.
  // The rewriter may change `where` to where the emulator reads it.
  virtual void Escape(Given<Where> where, Given<Placement> at) = 0;
  // Bytes of a sequence not yet ended (intermediates, '[', leaders and the
  // parameters kept; also a byte the escape ignores, and a BEL after the ESC
  // of a string, which abandons the string), where something comes between
  // them and its end or the write ends; else they come with the final byte,
  // as the dispatch's `rest`.
  virtual void SequenceBytes(std::string_view bytes, Given<Placement> at) = 0;
  virtual void EscapeDispatch(const ParsedEscape& escape, Given<Placement> at) = 0;
  // The rewriter may change the final byte, for a sequence the emulator is
  // to take for another.
  virtual void CsiDispatch(Given<ParsedCsi> csi, Given<Placement> at) = 0;
  // ESC P or ESC ], `opener` the second byte.
  virtual void StringStarts(unsigned char opener, Given<Placement> at) = 0;
  // A string's bytes, as many at a time as come between its controls.
  virtual void StringBytes(std::string_view bytes, Given<Placement> at) = 0;
  // BEL or the backslash of ST; 0 when it was abandoned by what follows its
  // ESC, which then comes as an escape's.
  virtual void StringEnds(unsigned char terminator, Given<Placement> at) = 0;
};

// Decides what the emulator is given of each element, and puts it there.
using OutputRewriter = OutputReader<true>;
// Reads each element as the emulator is given it.
using ParserListener = OutputReader<false>;

class OutputParser {
 public:
  static constexpr std::size_t kMostListeners = 4;
  OutputParser(OutputRewriter& rewriter, ParserBounds bounds)
      : bounds_(bounds), rewriter_(rewriter) {}

  // The listeners are called after the rewriter, in the order added.
  void Listen(ParserListener& listener) { listeners_[count_++] = &listener; }
  // One write of the output, whole.
  void Parse(std::string_view input);

  // The output stands between sequences, with no character begun.
  bool Between() const { return state_ == State::kNormal && continuations_ == 0; }
  // Inside an escape, a control sequence or a string; a character begun
  // is not.
  bool InSequence() const { return state_ != State::kNormal; }
  bool InString() const { return state_ == State::kString || state_ == State::kEscapeInString; }
  // An ESC came inside a string: what follows may end it.
  bool InStringEscape() const { return state_ == State::kEscapeInString; }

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

  Where WhereNow() const;
  void Byte();
  void Printable(unsigned char c);
  void Normal();
  void Continuation(unsigned char c);
  void EscapeByte(unsigned char c);
  void CsiLeader(unsigned char c);
  void CsiArgs(unsigned char c);
  void CsiIntermediate(unsigned char c);
  void EndArg(bool joined);
  bool MayHoldSgrArgs() const;
  void DropSgrArgs();
  void BrokenCharacter();
  void Pend() {
    if (pending_ == kNoPending) pending_ = next_;
  }
  void Flush() {
    if (keptEnd_ != kNoPending) DropSgrArgs();
    if (pending_ != kNoPending) HandOver();
  }
  void HandOver();
  std::string_view TakePending();
  void Skip() {
    Flush();
    ++next_;
  }

  // `call` is generic: the rewriter is given the element to change, the
  // listeners the same element, as it left it, to read.
  template <typename Call>
  void Each(Call call) {
    Placement at;
    call(rewriter_, at);
    const Placement& placed = at;
    for (std::size_t i = 0; i < count_; ++i) call(*listeners_[i], placed);
  }

  static constexpr std::size_t kNoPending = ~std::size_t{0};
  const ParserBounds bounds_;
  OutputRewriter& rewriter_;
  std::array<ParserListener*, kMostListeners> listeners_{};
  std::size_t count_ = 0;

  std::string_view input_;
  std::size_t next_ = 0;
  std::size_t pending_ =
      kNoPending;  // where the sequence's or string's bytes not handed over begin

  State state_ = State::kNormal;
  bool bare_ = true;
  int escIntermediates_ = 0;
  char firstIntermediate_ = 0;
  std::string laterIntermediates_;
  bool droppingArgs_ = false;
  long argValue_ = -1;
  // Past `mostArgs`, parameters held for an SGR: where the bytes that bound
  // keeps end (kNoPending when none are held).
  std::size_t keptEnd_ = kNoPending;
  ParsedCsi csi_;

  int continuations_ = 0;  // still to come for the character begun
  std::uint32_t codepoint_ = 0;
  std::string character_;
  bool carried_ = false;
};

}  // namespace zcg::terminal
