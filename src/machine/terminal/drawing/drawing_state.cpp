#include "machine/terminal/drawing/drawing_state.h"

#include <algorithm>

#include "machine/terminal/cells/sgr.h"
#include "machine/terminal/drawing/cell_bytes.h"
#include "machine/terminal/drawing/cursor_moves.h"

namespace zcg::terminal {
namespace {

// CUP to the terminal's (row, column), which origin mode counts from the
// margins' corner.
std::string CursorTo(const ScreenState& app, int row, int column) {
  if (app.origin) {
    row -= app.top;
    if (app.leftRightMarginMode) column -= app.left;
  }
  return CursorMove(std::nullopt, {std::max(row, 0), std::max(column, 0)});
}

// With a pending wrap the cursor stands on the last column with the next
// character due on the next row; no sequence sets that, but writing the
// character that ends there again does. The edge is the right margin when
// the cursor is inside the margins, else the screen's; on a row of double
// size, the middle of the screen.
std::string CursorBack(const ScreenState& app, const CellGrid& grid) {
  const int row = app.cursorRow;
  int edge = app.leftRightMarginMode && app.cursorColumn <= app.right ? app.right : app.columns - 1;
  // A row of double size ends halfway, margins or not.
  for (const SizedLine& line : app.sizedLines)
    if (line.row == row) edge = app.columns / 2 - 1;
  if (!app.pendingWrap || row < 0 || row >= grid.rows || edge < 0 || edge >= grid.columns)
    return CursorTo(app, row, app.cursorColumn);
  int start = edge;
  if (start > 0 && grid.At(row, start).width == 0) --start;
  const DisplayCell& cell = grid.At(row, start);
  std::string out = CursorTo(app, row, start);
  out += SgrAsWritten(std::nullopt, cell.style);
  AppendCharacters(out, cell);
  return out;
}

}  // namespace

std::string EnterDrawing(const ScreenState& app) {
  std::string out;
  if (app.insert) out += "\x1b[4l";
  if (app.newLine) out += "\x1b[20l";  // the renderer moves down by line feeds
  if (app.origin) out += "\x1b[?6l";
  if (app.reverseScreen) out += "\x1b[?5l";
  out += "\x1b[?7l";
  if (app.leftRightMarginMode) out += "\x1b[?69l";
  if (app.charsets[0] != "B") out += "\x1b(B";
  if (app.gl != 0) out += '\x0f';  // SI
  return out;
}

std::string LeaveDrawing(const ScreenState& app, const CellGrid& grid, bool cursorStyleChanged) {
  std::string out;
  if (app.leftRightMarginMode) {
    // Leaving the mode reset the margins to the screen's edges.
    out += "\x1b[?69h";
    if (app.left != 0 || app.right != app.columns - 1)
      out += "\x1b[" + std::to_string(app.left + 1) + ";" + std::to_string(app.right + 1) + "s";
  }
  if (app.origin) out += "\x1b[?6h";
  if (app.reverseScreen) out += "\x1b[?5h";
  if (app.autowrap) out += "\x1b[?7h";
  // While G0 is still ASCII and insert mode off, so the cell rewritten for
  // a pending wrap comes out as it was.
  out += CursorBack(app, grid);
  if (app.insert) out += "\x1b[4h";
  if (app.newLine) out += "\x1b[20h";
  if (app.charsets[0] != "B") out += "\x1b(" + app.charsets[0];
  switch (app.gl) {
    case 1:
      out += '\x0e';  // SO
      break;
    case 2:
      out += "\x1bn";  // LS2
      break;
    case 3:
      out += "\x1bo";  // LS3
      break;
    default:
      break;
  }
  out += SgrAsWritten(std::nullopt, app.pen);
  out += app.cursorVisible ? "\x1b[?25h" : "\x1b[?25l";
  if (cursorStyleChanged) out += CursorStyleSequence(app.cursorStyle);
  return out;
}

}  // namespace zcg::terminal
