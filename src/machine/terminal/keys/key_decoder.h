#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/ports/keyboard_port.h"

// Terminal input to BIOS keystrokes while the program is awake.
namespace zcg::terminal {

enum class Decoded {
  kKey,       // `key` and `shiftFlags` hold one keystroke
  kNeedMore,  // the bytes begin a sequence; wait for more or for the delay
  kDropped,   // the bytes are no key (a mouse or focus report, an unknown
              // sequence, a character code page 437 lacks): skip `consumed`
};

struct DecodeResult {
  Decoded status = Decoded::kNeedMore;
  std::size_t consumed = 0;  // bytes taken from the front of the input
  Keystroke key{};
  std::uint8_t shiftFlags = 0;  // the shift-flag bits the terminal reported
};

struct DecoderSettings {
  std::uint8_t eraseCharacter = 0x7F;  // the terminal's VERASE: Backspace
};

// Decodes the keystroke at the front of `pending`; the empty input needs
// more. kNeedMore consumes nothing and comes only for a bounded prefix (at
// most a few dozen bytes), so a caller may keep the bytes and append.
// `inputIdle`: the escape delay has passed with nothing more, so a lone ESC
// is the Escape key, ESC followed by one byte of a sequence's introducer is
// Alt with that byte, and any other unfinished sequence is dropped.
[[nodiscard]] DecodeResult DecodeKey(std::string_view pending, bool inputIdle,
                                     const DecoderSettings& settings);

}  // namespace zcg::terminal
