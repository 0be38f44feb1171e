#pragma once
#include <cstddef>
#include <span>
#include <vector>

#include "machine/terminal/cells/display_cell.h"

// A whole terminal's cells at whatever size it has, and the 80 x 25 window
// the program's screen is taken out of it by.
namespace zcg::terminal {

// Row-major, rows * columns cells; each row keeps the invariant of
// DisplayCell.
struct CellGrid {
  int rows = 0;
  int columns = 0;
  std::vector<DisplayCell> cells;

  CellGrid() = default;
  CellGrid(int rowCount, int columnCount);
  DisplayCell& At(int row, int column) { return cells[Index(row, column)]; }
  const DisplayCell& At(int row, int column) const { return cells[Index(row, column)]; }
  std::span<DisplayCell> Row(int row) { return {cells.data() + Index(row, 0), Width()}; }
  std::span<const DisplayCell> Row(int row) const {
    return {cells.data() + Index(row, 0), Width()};
  }
  friend bool operator==(const CellGrid&, const CellGrid&) = default;

 private:
  std::size_t Width() const { return static_cast<std::size_t>(columns); }
  std::size_t Index(int row, int column) const {
    return static_cast<std::size_t>(row) * Width() + static_cast<std::size_t>(column);
  }
};

// One row of a window: `out.size()` cells of `row` from its column `left` on
// (which may be negative); cells beyond the row are blanks. A wide character
// the window's edge cuts in two leaves a blank in its colours in the half
// inside, so that the window keeps the invariant of DisplayCell and a
// terminal draws nothing after it a column off.
void CopyWindowRow(std::span<const DisplayCell> row, int left, std::span<DisplayCell> out);

// The 80 x 25 window of `grid` whose top left cell is the grid's (`top`,
// `left`), either of which may be negative; cells outside the grid are
// blanks.
void CopyWindow(const CellGrid& grid, int top, int left, DisplayCells& window);

}  // namespace zcg::terminal
