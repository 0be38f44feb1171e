#include "machine/terminal/keys/key_input.h"

#include <algorithm>

namespace zcg::terminal {

void KeyInput::Add(std::string_view bytes, Clock::time_point now) {
  pending_ += bytes;
  Decode(false);
  deadline_ = pending_.empty() ? std::nullopt : std::optional(now + kEscapeDelay);
}

void KeyInput::Expire() {
  Decode(true);
  // Idle, the decoder settles everything; whatever it could not is no key.
  pending_.clear();
  deadline_.reset();
}

void KeyInput::Decode(bool inputIdle) {
  while (!pending_.empty()) {
    const DecodeResult result = DecodeKey(pending_, inputIdle, settings_);
    if (result.status == Decoded::kNeedMore) return;
    if (result.status == Decoded::kKey) keys_.push_back(result.key);
    pending_.erase(0, std::clamp<std::size_t>(result.consumed, 1, pending_.size()));
  }
}

std::optional<Keystroke> KeyInput::Pop() {
  if (keys_.empty()) return std::nullopt;
  const Keystroke key = keys_.front();
  keys_.pop_front();
  return key;
}

void KeyInput::Clear() {
  pending_.clear();
  keys_.clear();
  deadline_.reset();
}

}  // namespace zcg::terminal
