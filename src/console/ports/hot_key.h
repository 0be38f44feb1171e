#pragma once
#include <cstdint>

#include "console/ports/keyboard_port.h"

namespace zcg {

// Either Shift held stands for both, so that a key wanting one is met by
// the other.
constexpr std::uint8_t EitherShiftIsBoth(std::uint8_t flags) {
  constexpr std::uint8_t kBothShifts = shift::kLeftShift | shift::kRightShift;
  return (flags & kBothShifts) ? static_cast<std::uint8_t>(flags | kBothShifts) : flags;
}

// A hot key as the service compares it: a scan code (0: the shift state
// alone) and the shift bits that must be held, among those compared.
// Either Shift stands for both, and bit 7 (Insert) is never compared.
struct HotKey {
  std::uint8_t scan = 0;
  std::uint8_t wanted = 0;
  std::uint8_t compared = 0;

  constexpr bool StateMatches(std::uint8_t shiftFlags) const {
    return (EitherShiftIsBoth(shiftFlags) & compared) == wanted;
  }
  friend bool operator==(const HotKey&, const HotKey&) = default;
};

}  // namespace zcg
