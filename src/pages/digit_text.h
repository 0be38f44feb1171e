#pragma once
#include <cstdint>

#include "console/text.h"

namespace zcg {

// The digits of an unsigned 16-bit value, most significant first, without
// leading zeros; "0" for 0. Letter digits are upper case.
Text HexText(std::uint16_t value);     // at most 4 digits
Text OctalText(std::uint16_t value);   // at most 6 digits
Text BinaryText(std::uint16_t value);  // at most 16 digits

}  // namespace zcg
