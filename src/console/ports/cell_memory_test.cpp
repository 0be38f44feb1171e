#include "console/ports/cell_memory.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace zcg {
namespace {

TEST(CellMemory, MovesEveryRowUpAndBlanksTheLastInTheAttribute) {
  // Each cell holds its row number and its column, so a cell that moves to
  // the wrong place shows where it came from.
  std::array<std::uint8_t, kScreenBytes> cells{};
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column) {
      const std::size_t at = 2 * static_cast<std::size_t>(row * kColumns + column);
      cells[at] = static_cast<std::uint8_t>(row);
      cells[at + 1] = static_cast<std::uint8_t>(column);
    }
  ScrollCellMemoryUp(cells, 0x1F);
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column) {
      SCOPED_TRACE(testing::Message() << "row " << row + 1 << ", column " << column + 1);
      const std::size_t at = 2 * static_cast<std::size_t>(row * kColumns + column);
      const bool last = row == kRows - 1;
      EXPECT_EQ(cells[at], last ? ' ' : row + 1);
      EXPECT_EQ(cells[at + 1], last ? 0x1F : column);
    }
}

}  // namespace
}  // namespace zcg
