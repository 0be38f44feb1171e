#include "machine/terminal/shadow/reflow.h"

#include <algorithm>
#include <cstddef>

namespace zcg::terminal {
namespace {

bool Blank(const VTermScreenCell& cell) { return cell.chars[0] == 0 || cell.chars[0] == ' '; }

// What a line's end may lose: blanks that show nothing but the background a
// new row starts with.
bool Empty(const VTermScreenCell& cell) {
  return cell.chars[0] == 0 && VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) && !cell.attrs.reverse;
}

bool Used(const Scrollback::Line& row) {
  return row.continues || std::any_of(row.cells.begin(), row.cells.end(),
                                      [](const VTermScreenCell& cell) { return !Empty(cell); });
}

// One line as autowrap wrote it, and where in it the places kept are.
struct Line {
  std::vector<VTermScreenCell> cells;
  int firstRow = 0;  // of the input
};

// The rows of the input joined into lines. A continued row whose last cell
// is a blank before a wide character on the next row gave that cell up to
// the wrap: it is not part of the text.
std::vector<Line> Join(const std::vector<Scrollback::Line>& rows, int count) {
  std::vector<Line> lines;
  bool open = false;
  for (int index = 0; index < count; ++index) {
    const Scrollback::Line& row = rows[static_cast<std::size_t>(index)];
    if (!open) lines.push_back({{}, index});
    std::vector<VTermScreenCell>& cells = lines.back().cells;
    cells.insert(cells.end(), row.cells.begin(), row.cells.end());
    const bool next = row.continues && index + 1 < count;
    if (next && !cells.empty() && Blank(cells.back()) &&
        !rows[static_cast<std::size_t>(index) + 1].cells.empty() &&
        rows[static_cast<std::size_t>(index) + 1].cells.front().width == 2)
      cells.pop_back();
    open = next;
    if (!open)
      while (!cells.empty() && Empty(cells.back())) cells.pop_back();
  }
  return lines;
}

// Where a cell of the input lies in its line.
struct Place {
  int line = 0;
  int offset = 0;
};

Place PlaceOf(const std::vector<Scrollback::Line>& rows, const std::vector<Line>& lines, int row,
              int column) {
  int line = 0;
  while (line + 1 < static_cast<int>(lines.size()) &&
         lines[static_cast<std::size_t>(line) + 1].firstRow <= row)
    ++line;
  int offset = column;
  for (int before = lines[static_cast<std::size_t>(line)].firstRow; before < row; ++before)
    offset += static_cast<int>(rows[static_cast<std::size_t>(before)].cells.size());
  return {line, offset};
}

// A line wrapped at `columns`: the row and column each of its cells takes.
struct Wrapped {
  std::vector<Scrollback::Line> rows;
  std::vector<int> rowOf;  // by cell
  std::vector<int> columnOf;
};

// One column holds no wide character: it becomes U+FFFD, as the mends give
// libvterm one written there, and its right half goes with it.
Wrapped Wrap(const std::vector<VTermScreenCell>& cells, int columns, const VTermScreenCell& blank) {
  Wrapped wrapped;
  wrapped.rows.push_back({});
  wrapped.rowOf.resize(cells.size());
  wrapped.columnOf.resize(cells.size());
  for (std::size_t i = 0; i < cells.size();) {
    const bool wide = cells[i].width == 2 && i + 1 < cells.size();
    const int width = wide ? 2 : 1;
    std::vector<VTermScreenCell>* row = &wrapped.rows.back().cells;
    if (static_cast<int>(row->size()) + std::min(width, columns) > columns) {
      row->resize(static_cast<std::size_t>(columns), blank);
      wrapped.rows.back().continues = true;
      wrapped.rows.push_back({});
      row = &wrapped.rows.back().cells;
    }
    const int column = static_cast<int>(row->size());
    for (int part = 0; part < width; ++part) {
      wrapped.rowOf[i + static_cast<std::size_t>(part)] = static_cast<int>(wrapped.rows.size()) - 1;
      wrapped.columnOf[i + static_cast<std::size_t>(part)] = std::min(column + part, columns - 1);
      if (part < columns) row->push_back(cells[i + static_cast<std::size_t>(part)]);
    }
    if (wide && columns == 1) {
      row->back().chars[0] = 0xFFFD;
      row->back().chars[1] = 0;
      row->back().width = 1;
    }
    i += static_cast<std::size_t>(width);
  }
  return wrapped;
}

}  // namespace

Reflowed Reflow(ReflowInput input, int columns, int height, const VTermScreenCell& blank) {
  columns = std::max(columns, 1);
  height = std::max(height, 1);
  std::vector<Scrollback::Line>& rows = input.rows;
  int count = static_cast<int>(rows.size());
  while (count > input.cursorRow + 1 && !Used(rows[static_cast<std::size_t>(count) - 1])) --count;
  if (count == 0) return {};
  const std::vector<Line> lines = Join(rows, count);
  const Place top = PlaceOf(rows, lines, std::min(input.firstShown, count - 1), 0);
  const Place cursor = PlaceOf(rows, lines, input.cursorRow, input.cursorColumn);

  Reflowed out;
  for (int index = 0; index < static_cast<int>(lines.size()); ++index) {
    const Line& line = lines[static_cast<std::size_t>(index)];
    Wrapped wrapped = Wrap(line.cells, columns, blank);
    const int first = static_cast<int>(out.rows.size());
    if (index == top.line)
      out.firstShown = first + (top.offset < static_cast<int>(line.cells.size())
                                    ? wrapped.rowOf[static_cast<std::size_t>(top.offset)]
                                    : static_cast<int>(wrapped.rows.size()) - 1);
    // Past the text the cursor keeps its distance from the text's end.
    if (index == cursor.line) {
      const int length = static_cast<int>(line.cells.size());
      int row = static_cast<int>(wrapped.rows.size()) - 1;
      int column = static_cast<int>(wrapped.rows.back().cells.size()) + cursor.offset - length;
      if (cursor.offset < length) {
        row = wrapped.rowOf[static_cast<std::size_t>(cursor.offset)];
        column = wrapped.columnOf[static_cast<std::size_t>(cursor.offset)];
      }
      out.cursorRow = first + row;
      out.cursorColumn = std::clamp(column, 0, columns - 1);
    }
    for (Scrollback::Line& row : wrapped.rows) {
      row.cells.resize(static_cast<std::size_t>(columns), blank);
      out.rows.push_back(std::move(row));
    }
  }
  out.firstShown = std::clamp(out.firstShown, out.cursorRow - height + 1, out.cursorRow);
  return out;
}

}  // namespace zcg::terminal
