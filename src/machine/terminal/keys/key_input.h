#pragma once
#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "console/ports/keyboard_port.h"
#include "machine/terminal/keys/key_decoder.h"

// The keyboard buffer while the program is awake: terminal input decoded
// into keystrokes as it arrives. A sequence that is not yet complete waits
// for more input or for the escape delay, whichever comes first; time is
// passed in, so the delay needs no clock here.
namespace zcg::terminal {

using Clock = std::chrono::steady_clock;

// How long an ESC waits for the rest of a sequence (Alt+key, an arrow...).
inline constexpr std::chrono::milliseconds kEscapeDelay{10};

class KeyInput {
 public:
  explicit KeyInput(DecoderSettings settings) : settings_(settings) {}

  void Add(std::string_view bytes, Clock::time_point now);
  // The escape delay has passed: what waits is decoded as far as it goes.
  void Expire();
  // When Expire is due; nothing while no bytes wait.
  std::optional<Clock::time_point> Deadline() const { return deadline_; }

  std::optional<Keystroke> Pop();
  bool Waiting() const { return !keys_.empty(); }
  // Forgets bytes and keystrokes not yet taken.
  void Clear();

 private:
  void Decode(bool inputIdle);

  DecoderSettings settings_;
  std::string pending_;
  std::deque<Keystroke> keys_;
  std::optional<Clock::time_point> deadline_;
};

}  // namespace zcg::terminal
