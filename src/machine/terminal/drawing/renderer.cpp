#include "machine/terminal/drawing/renderer.h"

#include <algorithm>

#include "console/ports/code_page_437.h"
#include "machine/terminal/cells/sgr.h"

namespace zcg::terminal {
namespace {

constexpr int kLongestReprint = 3;  // cells reprinted rather than skipped over

bool IsEmpty(const DisplayCell& cell) { return cell.width == 1 && cell.chars[0] == 0; }

// A cell that prints as one byte in the current pen can stand in for a move.
bool ReprintsAsOneByte(const DisplayCell& cell) {
  return cell.width == 1 && cell.chars[0] != 0 && cell.chars[0] < 0x80 && cell.chars[1] == 0;
}

void AppendCharacters(std::string& out, const DisplayCell& cell) {
  if (cell.chars[0] == 0) out += ' ';
  for (const char32_t c : cell.chars) {
    if (c == 0) break;
    AppendUtf8(out, c);
  }
}

// DECSCUSR (xterm): 1/2 block, 3/4 underline, 5/6 bar; odd numbers blink.
std::string CursorStyleSequence(const std::optional<CursorStyle>& style) {
  if (!style) return "\x1b[0 q";
  const int base = style->shape == CursorShapeKind::kBlock       ? 1
                   : style->shape == CursorShapeKind::kUnderline ? 3
                                                                 : 5;
  return "\x1b[" + std::to_string(base + (style->blinking ? 0 : 1)) + " q";
}

}  // namespace

void Renderer::Reset(int terminalRows, int terminalColumns) {
  rows_ = terminalRows;
  columns_ = terminalColumns;
  clearPending_ = true;
  pen_.reset();
  at_.reset();
}

void Renderer::TerminalGivenBack() {
  cursorVisible_ = true;
  style_.reset();
}

std::string Renderer::Render(const Frame& wanted) {
  std::string out;
  if (clearPending_) Clear(out);
  const int rows = std::min(kRows, rows_);
  const int columns = std::min(kColumns, columns_);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const int i = CellIndex(row, column);
      if (wanted.cells[i] == sent_[i]) continue;
      if (IsEmpty(wanted.cells[i])) {
        column += EraseRun(out, wanted, row, column) - 1;
      } else {
        DrawCell(out, wanted, row, column);
      }
    }
  }
  PlaceCursor(out, wanted.cursor);
  return out;
}

void Renderer::Clear(std::string& out) {
  out += "\x1b[m\x1b[H\x1b[2J";
  pen_ = CellStyle{};
  at_ = Position{0, 0};
  std::fill(sent_.begin(), sent_.end(), DisplayCell{});
  clearPending_ = false;
}

// Draws the cell at (row, column); a right half is drawn with its left.
void Renderer::DrawCell(std::string& out, const Frame& wanted, int row, int column) {
  const int i = CellIndex(row, column);
  const DisplayCell& cell = wanted.cells[i];
  if (cell.width == 0 && column > 0 && wanted.cells[i - 1].width == 2) {
    DrawCell(out, wanted, row, column - 1);
    return;
  }
  MoveTo(out, wanted, {row, column});
  SetPen(out, cell.style);
  const bool wide = cell.width == 2 && column + 1 < std::min(kColumns, columns_);
  if (cell.width == 2 && !wide) {
    out += ' ';  // half a wide character does not fit: the edge stays blank
  } else {
    AppendCharacters(out, cell);
  }
  sent_[i] = cell;
  if (wide) sent_[i + 1] = wanted.cells[i + 1];
  const int next = column + (wide ? 2 : 1);
  // A wide character's advance is the terminal's own guess; the last column
  // leaves a pending wrap. After either, the position is not known.
  if (wide || next >= columns_) {
    at_.reset();
  } else {
    at_ = Position{row, next};
  }
}

// Cells nothing was written to are erased (ECH, ECMA-48 8.3.38), not
// filled with blanks, so the terminal holds them as empty as the hosted
// screen does; the cursor stays. Gives the number of cells erased.
int Renderer::EraseRun(std::string& out, const Frame& wanted, int row, int column) {
  const int start = CellIndex(row, column);
  const CellStyle& style = wanted.cells[start].style;
  int count = 0;
  for (int c = column; c < std::min(kColumns, columns_); ++c) {
    const int i = CellIndex(row, c);
    if (!IsEmpty(wanted.cells[i]) || wanted.cells[i].style != style || wanted.cells[i] == sent_[i])
      break;
    sent_[i] = wanted.cells[i];
    ++count;
  }
  MoveTo(out, wanted, {row, column});
  SetPen(out, style);
  // To the end of the screen's row in the default colours, EL (8.3.41) does
  // the same: nothing lies to the right of the 80 columns.
  if (column + count == kColumns && style == CellStyle{}) {
    out += "\x1b[K";
  } else {
    out += "\x1b[" + (count == 1 ? std::string() : std::to_string(count)) + "X";
  }
  return count;
}

void Renderer::MoveTo(std::string& out, const Frame& wanted, Position to) {
  if (at_ == to) return;
  if (ReprintGap(out, wanted, to)) return;
  out += CursorMove(at_, to);
  at_ = to;
}

// A short run of unchanged cells in the current pen between the cursor and
// `to` costs fewer bytes printed again than skipped.
bool Renderer::ReprintGap(std::string& out, const Frame& wanted, Position to) {
  if (!at_ || !pen_ || at_->row != to.row || to.column <= at_->column ||
      to.column - at_->column > kLongestReprint)
    return false;
  for (int column = at_->column; column < to.column; ++column) {
    const DisplayCell& cell = wanted.cells[CellIndex(to.row, column)];
    if (!ReprintsAsOneByte(cell) || cell.style != *pen_ || cell != sent_[CellIndex(to.row, column)])
      return false;
  }
  for (int column = at_->column; column < to.column; ++column)
    AppendCharacters(out, wanted.cells[CellIndex(to.row, column)]);
  at_ = to;
  return true;
}

void Renderer::SetPen(std::string& out, const CellStyle& style) {
  out += pen_ ? SgrChange(*pen_, style) : SgrFromReset(style);
  pen_ = style;
}

void Renderer::PlaceCursor(std::string& out, const TerminalCursor& cursor) {
  const bool onScreen =
      cursor.row < std::min(kRows, rows_) && cursor.column < std::min(kColumns, columns_);
  if (cursor.visible && onScreen) {
    const Position to{cursor.row, cursor.column};
    if (at_ != to) out += CursorMove(at_, to);
    at_ = to;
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

std::string Synchronized(const std::string& frame) {
  if (frame.empty()) return frame;
  return "\x1b[?2026h" + frame + "\x1b[?2026l";
}

}  // namespace zcg::terminal
