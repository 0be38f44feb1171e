#pragma once
#include <cstdint>
#include <span>

#include "console/ports/video_port.h"

// What the adapter's scroll service does to the cell memory, for every
// machine that keeps the 4000 bytes itself.
namespace zcg {

// Rows 2-25 move up to rows 1-24 and row 25 becomes blanks in `attribute`.
void ScrollCellMemoryUp(std::span<std::uint8_t, kScreenBytes> cells, std::uint8_t attribute);

}  // namespace zcg
