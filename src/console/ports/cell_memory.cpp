/*
 * Blanks or scrolls character and attribute pairs in place, both through one loop that needs an
 * even byte count.
 */
#include "console/ports/cell_memory.h"

#include <algorithm>

namespace zcg {
namespace {

void Blank(std::span<std::uint8_t> cells, std::uint8_t attribute) {
  for (std::size_t i = 0; i < cells.size(); i += 2) {
    cells[i] = ' ';
    cells[i + 1] = attribute;
  }
}

}  // namespace

void BlankCellMemory(std::span<std::uint8_t, kScreenBytes> cells, std::uint8_t attribute) {
  Blank(cells, attribute);
}

void ScrollCellMemoryUp(std::span<std::uint8_t, kScreenBytes> cells, std::uint8_t attribute) {
  constexpr std::size_t kRowBytes = 2 * kColumns;
  // The ranges overlap; copying forward is sound because each byte lands 160 below its source,
  // already read.
  std::copy(cells.begin() + kRowBytes, cells.end(), cells.begin());
  Blank(cells.last(kRowBytes), attribute);
}

}  // namespace zcg
