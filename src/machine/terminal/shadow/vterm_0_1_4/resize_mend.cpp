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
