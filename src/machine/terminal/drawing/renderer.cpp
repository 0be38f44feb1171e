#include "machine/terminal/drawing/renderer.h"

#include <algorithm>

#include "machine/terminal/cells/sgr.h"
#include "machine/terminal/drawing/cell_bytes.h"

namespace zcg::terminal {
namespace {

constexpr int kLongestReprint = 3;  // cells reprinted rather than skipped over

bool IsEmpty(const DisplayCell& cell) { return cell.width == 1 && cell.chars[0] == 0; }

// An erase gives the cells the pen's colours and underline, but not its
// faint, conceal or overline: a blank that holds one of those, as the
// application's screen may, is written as a space instead, or its overline
// would be lost.
bool Erasable(const DisplayCell& cell) {
  return IsEmpty(cell) && !cell.style.faint && !cell.style.conceal && !cell.style.overline;
}

// A cell that prints as one byte in the current pen can stand in for a move.
bool ReprintsAsOneByte(const DisplayCell& cell) {
  return cell.width == 1 && cell.chars[0] != 0 && cell.chars[0] < 0x80 && cell.chars[1] == 0;
}

}  // namespace

void Renderer::Begin(const DisplayCells& atWake, int top, int left, const ScreenState& app) {
  top_ = top;
  left_ = left;
  rows_ = app.rows;
  columns_ = app.columns;
  shown_.sent.resize(kCells);
  std::copy_n(atWake.begin(), std::min(atWake.size(), shown_.sent.size()), shown_.sent.begin());
  shown_.leftEdgeDrawn.fill(false);
  shown_.rightEdgeDrawn.fill(false);
  shown_.region = ScrollRegion{app.top, app.bottom};
  shown_.pen.reset();
  // Leaving origin mode homes the cursor, and so may leaving the left and
  // right margins on some terminals; from a pending wrap, where a move
  // starts differs between terminals.
  if (app.origin || app.leftRightMarginMode || app.pendingWrap) {
    shown_.at.reset();
  } else {
    shown_.at = Position{app.cursorRow, app.cursorColumn};
  }
  cursorVisible_ = app.cursorVisible;
  style_ = app.cursorStyle;
  styleChanged_ = false;
  sizedLines_.clear();
  linesSingle_ = false;
  for (const SizedLine& line : app.sizedLines) {
    const int row = line.row - top_;
    if (row < 0 || row >= VisibleRows()) continue;
    sizedLines_.push_back(line);
    std::fill_n(shown_.sent.begin() + CellIndex(row, 0), kColumns, std::nullopt);
  }
}

void Renderer::Forget(int top, int left, int terminalRows, int terminalColumns) {
  top_ = top;
  left_ = left;
  rows_ = terminalRows;
  columns_ = terminalColumns;
  shown_.sent.assign(kCells, std::nullopt);
  // Terminals differ in what a resize does to the region: xterm resets it,
  // others keep or trim it.
  shown_.region.reset();
  shown_.at.reset();
}

void Renderer::ForgetCursor() { shown_.at.reset(); }

void Renderer::LetGo() { std::vector<std::optional<DisplayCell>>().swap(shown_.sent); }

std::string Renderer::Park(Position inWindow) {
  if (cursorVisible_ || inWindow.row >= VisibleRows() || inWindow.column >= VisibleColumns())
    return {};
  const Position to{top_ + inWindow.row, left_ + inWindow.column};
  if (shown_.at == to) return {};
  std::string out = CursorMove(shown_.at, to, shown_.region);
  shown_.at = to;
  return out;
}

std::string Renderer::Render(const Frame& wanted) {
  std::string out = SingleWidthLines();
  DrawCells(out, wanted.cells, shown_);
  PlaceCursor(out, wanted.cursor);
  return out;
}

std::string Renderer::GiveBack(const CellGrid& grid) { return GiveBackOver(grid, shown_); }

// Nothing of what was sent is trusted: every cell is drawn, from no known
// pen or position, and every cut character at the edges mended.
std::string Renderer::GiveBackInFull(const CellGrid& grid) const {
  Shown nothing;
  std::fill(nothing.sent.begin(), nothing.sent.end(), std::nullopt);
  nothing.region.reset();
  return GiveBackOver(grid, nothing);
}

std::string Renderer::GiveBackOver(const CellGrid& grid, Shown& shown) const {
  DisplayCells originals;
  CopyWindow(grid, top_, left_, originals);
  std::string out;
  shown.givingBack = true;
  DrawCells(out, originals, shown);
  const int columns = std::min(grid.columns, columns_);
  for (int row = 0; row < VisibleRows() && top_ + row < grid.rows; ++row) {
    const int gridRow = top_ + row;
    if (shown.leftEdgeDrawn[row] && left_ > 0 && left_ < columns &&
        grid.At(gridRow, left_).width == 0) {
      MendCutCharacter(out, grid, gridRow, left_ - 1, shown);
      shown.sent[CellIndex(row, 0)] = grid.At(gridRow, left_);
      shown.leftEdgeDrawn[row] = false;
    }
    const int last = left_ + kColumns - 1;
    if (shown.rightEdgeDrawn[row] && last + 1 < columns && grid.At(gridRow, last).width == 2) {
      MendCutCharacter(out, grid, gridRow, last, shown);
      shown.sent[CellIndex(row, kColumns - 1)] = grid.At(gridRow, last);
      shown.rightEdgeDrawn[row] = false;
    }
  }
  shown.givingBack = false;
  SizeLinesBack(out, shown);
  return out;
}

// DECSWL keeps a row's cells and shows them all, at single width.
std::string Renderer::SingleWidthLines() {
  std::string out;
  if (linesSingle_) return out;
  linesSingle_ = true;
  for (const SizedLine& line : sizedLines_) {
    const Position to{line.row, 0};
    out += CursorMove(shown_.at, to, shown_.region);
    out += "\x1b#5";
    shown_.at = to;
  }
  return out;
}

// Each row is made double again with the plain pen, since the terminal
// erases the half of it that no longer shows, and libvterm does with the
// pen; the cursor may have been brought into the half that shows.
void Renderer::SizeLinesBack(std::string& out, Shown& shown) const {
  if (sizedLines_.empty()) return;
  if (shown.pen != CellStyle{}) out += "\x1b[m";
  shown.pen = CellStyle{};
  for (const SizedLine& line : sizedLines_) {
    const Position to{line.row, 0};
    out += CursorMove(shown.at, to, shown.region);
    shown.at = to;
    out += line.size == SizedLine::kDoubleWidth ? "\x1b#6"
           : line.size == SizedLine::kDoubleTop ? "\x1b#3"
                                                : "\x1b#4";
  }
  shown.at.reset();
}

void Renderer::DrawCells(std::string& out, const DisplayCells& wanted, Shown& shown) const {
  const int rows = VisibleRows();
  const int columns = VisibleColumns();
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const int i = CellIndex(row, column);
      if (wanted[i] == shown.sent[i]) continue;
      if (Erasable(wanted[i])) {
        column += EraseRun(out, wanted, row, column, shown) - 1;
      } else {
        DrawCell(out, wanted, row, column, shown);
      }
    }
  }
}

// Draws the window's cell at (row, column); a right half is drawn with its
// left.
void Renderer::DrawCell(std::string& out, const DisplayCells& wanted, int row, int column,
                        Shown& shown) const {
  const int i = CellIndex(row, column);
  const DisplayCell& cell = wanted[i];
  if (cell.width == 0 && column > 0 && wanted[i - 1].width == 2) {
    DrawCell(out, wanted, row, column - 1, shown);
    return;
  }
  MoveTo(out, wanted, row, column, shown);
  SetPen(out, cell.style, shown);
  const bool wide = cell.width == 2 && column + 1 < VisibleColumns();
  if (cell.width == 2 && !wide) {
    out += ' ';  // half a wide character does not fit: the edge stays blank
  } else {
    AppendCharacters(out, cell);
  }
  shown.sent[i] = cell;
  if (wide) shown.sent[i + 1] = wanted[i + 1];
  MarkDrawn(row, column, wide ? 2 : 1, shown);
  const int next = left_ + column + (wide ? 2 : 1);
  // A wide character's advance is the terminal's own guess, and the last
  // column leaves the cursor there or past it as the terminal sees fit.
  // After either, the position is not known.
  if (wide || next >= columns_) {
    shown.at.reset();
  } else {
    shown.at = Position{top_ + row, next};
  }
}

// Cells nothing was written to are erased (ECH, ECMA-48 8.3.38), not
// filled with blanks, so the terminal holds them as empty as the
// application's screen does; the cursor stays. Gives the number of cells
// erased.
int Renderer::EraseRun(std::string& out, const DisplayCells& wanted, int row, int column,
                       Shown& shown) const {
  const int start = CellIndex(row, column);
  const CellStyle& style = wanted[start].style;
  const int columns = VisibleColumns();
  int count = 0;
  for (int c = column; c < columns; ++c) {
    const int i = CellIndex(row, c);
    if (!Erasable(wanted[i]) || wanted[i].style != style || wanted[i] == shown.sent[i]) break;
    shown.sent[i] = wanted[i];
    ++count;
  }
  MoveTo(out, wanted, row, column, shown);
  SetPen(out, style, shown);
  MarkDrawn(row, column, count, shown);
  // EL (8.3.41) erases to the end of the terminal's row, so it does the same
  // only where the window ends with the row; elsewhere it would take the
  // application's cells to the right with it.
  const bool toRowEnd = column + count == columns && left_ + columns == columns_;
  if (toRowEnd && style == CellStyle{}) {
    out += "\x1b[K";
  } else {
    out += "\x1b[" + (count == 1 ? std::string() : std::to_string(count)) + "X";
  }
  return count;
}

void Renderer::MarkDrawn(int row, int firstColumn, int count, Shown& shown) {
  if (firstColumn == 0) shown.leftEdgeDrawn[row] = true;
  if (firstColumn + count == kColumns) shown.rightEdgeDrawn[row] = true;
}

// Writes the wide character whose first half is the grid's (row, column)
// whole again, in its own colours.
void Renderer::MendCutCharacter(std::string& out, const CellGrid& grid, int row, int column,
                                Shown& shown) const {
  const Position to{row, column};
  out += CursorMove(shown.at, to, shown.region);
  const DisplayCell& cell = grid.At(row, column);
  SetPen(out, cell.style, shown);
  AppendCharacters(out, cell);
  shown.at.reset();
}

void Renderer::MoveTo(std::string& out, const DisplayCells& wanted, int row, int column,
                      Shown& shown) const {
  const Position to{top_ + row, left_ + column};
  if (shown.at == to) return;
  if (ReprintGap(out, wanted, row, column, shown)) return;
  out += CursorMove(shown.at, to, shown.region);
  shown.at = to;
}

// A short run of unchanged cells in the current pen between the cursor and
// the window's (row, column) costs fewer bytes printed again than skipped.
bool Renderer::ReprintGap(std::string& out, const DisplayCells& wanted, int row, int column,
                          Shown& shown) const {
  if (!shown.at || !shown.pen || shown.at->row != top_ + row) return false;
  const int from = shown.at->column - left_;
  if (from < 0 || column <= from || column - from > kLongestReprint) return false;
  for (int c = from; c < column; ++c) {
    const DisplayCell& cell = wanted[CellIndex(row, c)];
    if (!ReprintsAsOneByte(cell) || cell.style != *shown.pen ||
        cell != shown.sent[CellIndex(row, c)])
      return false;
  }
  for (int c = from; c < column; ++c) AppendCharacters(out, wanted[CellIndex(row, c)]);
  shown.at = Position{top_ + row, left_ + column};
  return true;
}

void Renderer::SetPen(std::string& out, const CellStyle& style, Shown& shown) {
  if (shown.givingBack)
    out += SgrAsWritten(shown.pen, style);
  else
    out += shown.pen ? SgrChange(*shown.pen, style) : SgrFromReset(style);
  shown.pen = style;
}

void Renderer::PlaceCursor(std::string& out, const TerminalCursor& cursor) {
  const bool onScreen = cursor.row < VisibleRows() && cursor.column < VisibleColumns();
  if (cursor.visible && onScreen) {
    const Position to{top_ + cursor.row, left_ + cursor.column};
    if (shown_.at != to) out += CursorMove(shown_.at, to, shown_.region);
    shown_.at = to;
    if (cursor.style != style_) {
      out += CursorStyleSequence(cursor.style);
      style_ = cursor.style;
      styleChanged_ = true;
    }
    if (!cursorVisible_) out += "\x1b[?25h";
    cursorVisible_ = true;
  } else if (cursorVisible_) {
    out += "\x1b[?25l";
    cursorVisible_ = false;
  }
}

int Renderer::VisibleRows() const { return std::clamp(rows_ - top_, 0, kRows); }
int Renderer::VisibleColumns() const { return std::clamp(columns_ - left_, 0, kColumns); }

std::string Synchronized(const std::string& frame) {
  if (frame.empty()) return frame;
  return "\x1b[?2026h" + frame + "\x1b[?2026l";
}

}  // namespace zcg::terminal
