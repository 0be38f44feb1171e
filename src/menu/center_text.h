#pragma once
#include <cstdint>

#include "console/text.h"

namespace zcg {

// Prints `text` on `row` of the 80-column screen, centred: the column is
// 41 - length / 2, halves rounded to the even neighbour.
void CenterText(const std::int16_t& row, const Text& text);

}  // namespace zcg
