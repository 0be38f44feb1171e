#pragma once
#include <cstdint>

#include "console/text.h"

namespace zcg {

// A hot key as the service compares it: a scan code (0: the shift state
// alone) and the shift bits that must be held, among those compared.
// Either Shift stands for both, and bit 7 (Insert) is never compared.
struct HotKey {
  std::uint8_t scan = 0;
  std::uint8_t wanted = 0;
  std::uint8_t compared = 0;

  // From its 2 or 3 bytes: wanted state, scan code, ignored
  // bits (Scroll Lock when absent). Other lengths raise error 5.
  static HotKey FromSpec(const Text& spec);
  bool StateMatches(std::uint8_t shiftFlags) const;
};

}  // namespace zcg
