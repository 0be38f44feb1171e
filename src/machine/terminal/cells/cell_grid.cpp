/*
 * Cuts a fixed-size window out of a grid of any size, row by row, with default cells wherever the
 * window reaches outside.
 */
#include "machine/terminal/cells/cell_grid.h"

#include <algorithm>

namespace zcg::terminal {
namespace {

// Leaves the style alone, so half of a cut character keeps its colours.
void Blank(DisplayCell& cell) {
  cell.chars = {};
  cell.width = 1;
}

}  // namespace

CellGrid::CellGrid(int rowCount, int columnCount)
    : rows(rowCount),
      columns(columnCount),
      cells(static_cast<std::size_t>(rowCount) * static_cast<std::size_t>(columnCount)) {}

void CopyWindowRow(std::span<const DisplayCell> row, int left, std::span<DisplayCell> out) {
  const auto width = static_cast<int>(row.size());
  const auto count = static_cast<int>(out.size());
  for (int i = 0; i < count; ++i) {
    const int column = left + i;
    out[static_cast<std::size_t>(i)] =
        column >= 0 && column < width ? row[static_cast<std::size_t>(column)] : DisplayCell{};
  }
  // front and back are undefined on an empty span.
  if (count == 0) return;
  // A right half in the first column has lost its left half, and a left half in the last column
  // has lost its right; inner pairs are copied whole.
  if (out.front().width == 0) Blank(out.front());
  if (out.back().width == 2) Blank(out.back());
}

void CopyWindow(const CellGrid& grid, int top, int left, DisplayCells& window) {
  window.resize(kCells);
  for (int row = 0; row < kRows; ++row) {
    const std::span<DisplayCell> out(&window[static_cast<std::size_t>(CellIndex(row, 0))],
                                     static_cast<std::size_t>(kColumns));
    const int from = top + row;
    if (from >= 0 && from < grid.rows)
      CopyWindowRow(grid.Row(from), left, out);
    else
      std::fill(out.begin(), out.end(), DisplayCell{});
  }
}

}  // namespace zcg::terminal
