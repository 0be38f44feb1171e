#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "machine/terminal/cells/cell_grid.h"
#include "machine/terminal/cells/screen_state.h"
#include "machine/terminal/shadow/vterm_0_1_4/vterm_cells.h"
#include "machine/terminal/wire/picture_codec.h"
#include "machine/terminal/testing/terminal_model.h"

// For the drawing tests: a user's terminal at any size that shows all a
// cell's style, with its rows mended as the shadow mends them.
namespace zcg::terminal {

class ShownTerminal {
 public:
  ShownTerminal(int rows, int columns) : model_(rows, columns) {}

  void Feed(std::string_view bytes) { model_.Feed(bytes); }

  // Every cell, each row mended as the shadow mends it: libvterm keeps
  // whatever colours were last in a right half, and the stale half of a
  // wide character written over.
  CellGrid Grid() const {
    CellGrid grid(model_.Rows(), model_.Columns());
    for (int row = 0; row < grid.rows; ++row) {
      for (int column = 0; column < grid.columns; ++column)
        grid.At(row, column) = model_.Cell(row, column);
      MendRow(grid.Row(row));
    }
    return grid;
  }
  // The top left 25 x 80.
  DisplayCells Screen() const { return model_.Screen(); }
  std::string RowText(int row1) const { return model_.RowText(row1); }
  TerminalModel::Cursor Cursor() const { return model_.CursorNow(); }

 private:
  TerminalModel model_;
};

// The first few cells where two grids differ, as "row,column: U+... width
// w fg/bg ..." for each; empty when they are alike, so that a failure names
// the cells rather than two grids' bytes.
inline std::string CellsApart(const CellGrid& got, const CellGrid& wanted) {
  if (got.rows != wanted.rows || got.columns != wanted.columns) return "sizes differ";
  const auto describe = [](const DisplayCell& cell) {
    const CellStyle& s = cell.style;
    return "U+" + std::to_string(static_cast<unsigned>(cell.chars[0])) + " w" +
           std::to_string(cell.width) + " fg" + std::to_string(s.foreground.kind) + "/" +
           std::to_string(s.foreground.index) + " bg" + std::to_string(s.background.kind) + "/" +
           std::to_string(s.background.index) + (s.bold ? " bold" : "") +
           (s.faint ? " faint" : "") + (s.conceal ? " conceal" : "") +
           (s.overline ? " overline" : "");
  };
  std::string out;
  int found = 0;
  for (int row = 0; row < got.rows && found < 8; ++row)
    for (int column = 0; column < got.columns && found < 8; ++column) {
      const DisplayCell& a = got.At(row, column);
      const DisplayCell& b = wanted.At(row, column);
      if (a == b) continue;
      ++found;
      out += std::to_string(row) + "," + std::to_string(column) + ": " + describe(a) + ", not " +
             describe(b) + "\n";
    }
  return out;
}

}  // namespace zcg::terminal
