#pragma once
#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/ports/keyboard_port.h"
#include "machine/terminal/keys/key_decoder.h"
#include "machine/terminal/keys/key_modes.h"

// The keyboard buffer while the program is awake: terminal input decoded
// into keystrokes as the program asks for them, one key ahead of it, so that
// what comes after the key that ends the wake stays as it was typed and goes
// to the application. A sequence that is not yet complete waits for more
// input or for the escape delay, whichever comes first; time is passed in,
// so the delay needs no clock here.
//
// The terminal stays in the application's modes meanwhile, so besides keys
// it sends reports, which are dropped, bracketed pastes, of which only the
// first characters are typed where the program takes text and which are
// dropped whole elsewhere, and answers to what the application asked just
// before the wake, which are kept for it.
namespace zcg::terminal {

using Clock = std::chrono::steady_clock;

// How long an ESC waits for the rest of a sequence (Alt+key, an arrow...).
inline constexpr std::chrono::milliseconds kEscapeDelay{10};
// A paste or a control string comes as fast as the terminal can write it;
// one that stays quiet this long lost its end, and the keys that follow are
// not to be swallowed by it.
inline constexpr std::chrono::milliseconds kRunGiveUp{1000};
// A paste types this many of its first characters, those before its first
// control character (its first line end, most often): the one entry line
// that takes text holds far fewer, and typing a whole paste key by key
// into the program would cost it seconds.
inline constexpr std::size_t kPasteKeysTyped = 64;
// A control string longer than this is no answer the program passes on.
inline constexpr std::size_t kLongestReply = std::size_t{1} << 20;

class KeyInput {
 public:
  explicit KeyInput(DecoderSettings settings) : settings_(settings) {}

  void Add(std::string_view bytes, Clock::time_point now);
  // The deadline passed: what waits is decoded as far as it goes, and a
  // paste or control string still open is given up.
  void Expire();
  // When Expire is due; nothing while no bytes wait undecoded.
  std::optional<Clock::time_point> Deadline() const;

  std::optional<Keystroke> Pop();
  bool Waiting();
  // Forgets bytes and keystrokes not yet taken, and a paste or control
  // string under way; replies already whole stay for TakeReplies.
  void Clear();
  // What was typed after the last key taken, as it came: the keys decoded
  // ahead (a pasted character as its own bytes) and what waits undecoded.
  // Taken, it is forgotten.
  std::string TakeWhatFollows();

  // Whether a paste that begins from here on types its first characters
  // (the program takes text) or is dropped whole. They type unless told.
  void TypePastes(bool type) { typePastes_ = type; }
  // A paste was dropped since the last call: the bell is due.
  bool TakeDroppedPaste() { return std::exchange(droppedPaste_, false); }

  // The keys the program took (by key scan) that have not been let go as
  // far as is known: kitty's event reporting sends their repeats and
  // releases later, which are the pop-up's too. Taken, they are forgotten.
  std::vector<std::uint8_t> TakeKeysHeld() { return std::exchange(held_, {}); }

  // The answers to the application's queries that came, whole and in order;
  // they are the application's, to be sent on to it.
  std::string TakeReplies();
  // The application asked for the cursor position `count` times without an
  // answer yet: so many CSI row ; column R are answers, not F3. An answer
  // to either request counts (see IsPositionAnswer).
  void ExpectPositionReports(int count) { positionReports_ = count; }
  // Of those, the answers still to come.
  int PositionReportsExpected() const { return positionReports_; }
  // The modes the application left on the terminal, which frame its mouse
  // reports.
  void FollowModes(const KeyModes& modes) { settings_.mouseUtf8 = modes.mouseEncoding == 1005; }

 private:
  enum class Run { kNone, kPaste, kString };

  void Decode(bool inputIdle);
  // Each takes from the front of `bytes`; nothing while it must wait. A
  // run that just ended may take nothing.
  std::optional<std::size_t> ReadKey(std::string_view bytes, bool inputIdle);
  std::optional<std::size_t> ReadPaste(std::string_view bytes);
  std::optional<std::size_t> TypePasted(std::string_view bytes);
  std::optional<std::size_t> ReadString(std::string_view bytes);
  void EndRun();
  void LetGo(std::uint8_t keyScan);

  // A key decoded ahead of the program, with the bytes it came in.
  struct Typed {
    Keystroke key;
    std::string bytes;
    std::uint8_t keyScan = 0;
  };

  DecoderSettings settings_;
  std::string pending_;
  std::deque<Typed> keys_;
  // When the last bytes came; nothing once Expire settled them.
  std::optional<Clock::time_point> lastAdded_;
  // The escape delay passed with nothing more since.
  bool idle_ = false;
  bool typePastes_ = true;
  bool droppedPaste_ = false;

  Run run_ = Run::kNone;
  std::size_t pasteTyped_ = 0;
  bool pasteTyping_ = false;
  std::string reply_;  // the control string under way
  bool replyTooLong_ = false;
  std::string replies_;
  int positionReports_ = 0;
  std::vector<std::uint8_t> held_;
};

}  // namespace zcg::terminal
