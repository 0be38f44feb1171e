#pragma once
#include <cstdint>

#include "console/ports/keyboard_port.h"

// The PC keyboard behind the terminal: which key a press was on, with which
// shift keys down, and the keystroke the enhanced BIOS reports for it.
namespace zcg::terminal {

// What one key gives alone and with Shift, Ctrl or Alt held. A form the
// BIOS does not have (Ctrl+1) is Keystroke{}; the key then gives its plain
// or shifted keystroke.
struct KeyForms {
  Keystroke plain;
  Keystroke shifted;
  Keystroke ctrl;
  Keystroke alt;
};

// The keys that type no character of their own. Keys that do (letters,
// digits, punctuation, space) are found by their character instead.
enum class PcKey : std::uint8_t {
  kEscape,
  kBackspace,
  kTab,
  kEnter,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kInsert,
  kDelete,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kUp,
  kDown,
  kLeft,
  kRight,
  kKeypad0,
  kKeypad1,
  kKeypad2,
  kKeypad3,
  kKeypad4,
  kKeypad5,
  kKeypad6,
  kKeypad7,
  kKeypad8,
  kKeypad9,
  kKeypadPeriod,
  kKeypadCenter,
  kKeypadEnter,
  kKeypadSlash,
  kKeypadStar,
  kKeypadMinus,
  kKeypadPlus
};

// One press: a key (null for a character no key of the US layout types,
// as Alt and the numeric pad would enter it) and the shift-flag bits held.
struct KeyPress {
  const KeyForms* key = nullptr;
  std::uint8_t character = 0;  // for a press without a key
  std::uint8_t shiftFlags = 0;
};

[[nodiscard]] KeyPress NamedKeyPress(PcKey key, std::uint8_t shiftFlags);

// The press that types the code page 437 byte `character`: on the US layout,
// its key alone, with Shift for the key's shifted character, with Ctrl for
// the control codes 00h-1Fh (01h is Ctrl+A); any other byte has no key.
[[nodiscard]] KeyPress CharacterPress(std::uint8_t character, std::uint8_t shiftFlags);

// What the BIOS reports: Alt's form before Ctrl's before Shift's, as the
// keyboard handler tries them.
[[nodiscard]] Keystroke BiosKeystroke(const KeyPress& press);

}  // namespace zcg::terminal
