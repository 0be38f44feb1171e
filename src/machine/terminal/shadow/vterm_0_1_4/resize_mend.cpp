#include "machine/terminal/shadow/vterm_0_1_4/resize_mend.h"

#include <algorithm>

namespace zcg::terminal {

// DECSTBM and DECSLRM without parameters; CSI s is DECSLRM only while the
// margins' mode is on.
std::string MarginsReset(const MarginsAfterResize& margins, int rows, int columns) {
  std::string bytes;
  if (margins.top > std::min(margins.bottom, rows - 1)) bytes += "\x1b[r";
  if (margins.leftRightMarginMode && margins.left > std::min(margins.right, columns - 1))
    bytes += "\x1b[s";
  return bytes;
}

// Origin mode is left for a moment, which homes the cursor, so that every
// row can be reached.
std::string RowsMadeSingle(VTerm* vt, bool origin) {
  int rows = 0, columns = 0;
  vterm_get_size(vt, &rows, &columns);
  if (columns != 1) return {};
  VTermState* state = vterm_obtain_state(vt);
  std::string bytes;
  for (int row = 0; row < rows; ++row) {
    const VTermLineInfo* line = vterm_state_get_lineinfo(state, row);
    if (line->doublewidth || line->doubleheight)
      bytes += "\x1b[" + std::to_string(row + 1) + "H\x1b#5";
  }
  if (origin && !bytes.empty()) bytes = "\x1b[?6l" + bytes + "\x1b[?6h";
  return bytes;
}

std::string CursorBackOnScreen(const CursorAfterResize& cursor) {
  const bool onScreen = cursor.row >= 0 && cursor.row < cursor.rows && cursor.column >= 0 &&
                        cursor.column < cursor.columns;
  return onScreen ? std::string() : CursorOnScreen(cursor);
}

std::string CursorOnScreen(const CursorAfterResize& cursor) {
  const int row = std::clamp(cursor.row, 0, cursor.rows - 1);
  const int column = std::clamp(cursor.column, 0, cursor.columns - 1);
  const int rowFrom = cursor.origin ? std::max(row - cursor.top, 0) : row;
  return "\x1b[" + std::to_string(rowFrom + 1) + ";" + std::to_string(column + 1) + "H";
}

}  // namespace zcg::terminal
