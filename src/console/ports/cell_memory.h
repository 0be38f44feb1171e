#pragma once
#include <cstdint>
#include <span>

#include "console/ports/video_port.h"

// What the adapter's services do to the cell memory, for every machine that
// keeps the 4000 bytes itself.
namespace zcg {

// What a PC's screen starts in, and a cleared one is.
inline constexpr std::uint8_t kLightGreyOnBlack = 0x07;

// Every cell a blank in `attribute`, as a cleared screen is.
void BlankCellMemory(std::span<std::uint8_t, kScreenBytes> cells, std::uint8_t attribute);

// Rows 2-25 move up to rows 1-24 and row 25 becomes blanks in `attribute`.
void ScrollCellMemoryUp(std::span<std::uint8_t, kScreenBytes> cells, std::uint8_t attribute);

}  // namespace zcg
