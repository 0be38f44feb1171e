#pragma once
#include <cstdint>
#include <optional>

namespace zcg {

// One keystroke as the enhanced keyboard services report it: the character
// byte (0 for function keys and Alt combinations, E0h for the separate
// cursor block) and the key's scan code.
struct Keystroke {
  std::uint8_t character = 0;
  std::uint8_t scan = 0;
  friend bool operator==(const Keystroke&, const Keystroke&) = default;
};

// The BIOS keyboard-flag byte at 0040:0017.
namespace shift {
inline constexpr std::uint8_t kRightShift = 0x01;
inline constexpr std::uint8_t kLeftShift = 0x02;
inline constexpr std::uint8_t kCtrl = 0x04;
inline constexpr std::uint8_t kAlt = 0x08;
inline constexpr std::uint8_t kScrollLock = 0x10;
inline constexpr std::uint8_t kNumLock = 0x20;
inline constexpr std::uint8_t kCapsLock = 0x40;
inline constexpr std::uint8_t kInsert = 0x80;
}  // namespace shift

// The keyboard buffer while the program is awake. Nothing here blocks except
// Idle, whose name says it waits.
class KeyboardPort {
 public:
  virtual ~KeyboardPort() = default;
  // Removes and gives the oldest keystroke, or nothing when none waits.
  virtual std::optional<Keystroke> ReadKey() = 0;
  virtual bool KeyWaiting() = 0;
  // Gives the processor away after a poll found nothing. Returns when a key
  // may have arrived or anything else happened; a real machine blocks here,
  // so a program polling for keys uses no CPU. It also lets the display catch
  // up with the cell memory before the wait.
  virtual void Idle() = 0;
};

}  // namespace zcg
