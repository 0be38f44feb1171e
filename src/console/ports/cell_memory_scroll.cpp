/*
 * Scrolls the text screen up one row by moving its character and attribute bytes in place.
 */
#include "console/ports/cell_memory_scroll.h"

#include <algorithm>

namespace zcg {

void ScrollCellMemoryUp(std::span<std::uint8_t, kScreenBytes> cells, std::uint8_t attribute) {
  constexpr std::size_t kRowBytes = 2 * kColumns;
  // Source and destination overlap; a forward copy reads each byte before overwriting it.
  std::copy(cells.begin() + kRowBytes, cells.end(), cells.begin());
  for (std::size_t i = kScreenBytes - kRowBytes; i < kScreenBytes; i += 2) {
    cells[i] = ' ';
    cells[i + 1] = attribute;
  }
}

}  // namespace zcg
