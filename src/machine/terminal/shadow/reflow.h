#pragma once
#include <vterm.h>

#include <vector>

#include "machine/terminal/shadow/scrollback.h"

// A screen and its scrollback laid out again at another width, as the
// terminals that reflow do it when the width changes: the rows autowrap
// carried a line over are joined into the line, and each line is wrapped
// afresh at the new width. A wide character that no longer fits at a row's
// end starts the next row; at one column, which holds none, it becomes
// U+FFFD.
namespace zcg::terminal {

struct Reflowed {
  std::vector<Scrollback::Line> rows;  // each as wide as the new width
  int firstShown = 0;                  // the screen's top row
  int cursorRow = 0;                   // the cursor, rows counted from the first
  int cursorColumn = 0;
};

struct ReflowInput {
  std::vector<Scrollback::Line> rows;  // the scrollback's lines, then the screen's rows
  int firstShown = 0;                  // the screen's top row
  int cursorRow = 0;                   // the cursor, rows counted from the first
  int cursorColumn = 0;
};

// The screen keeps the line that was at its top at its top, as far as the
// cursor's row stays on it `height` rows high; below that, rows go up into
// the scrollback. Blank rows below the cursor and the last text are left
// out. `blank` fills the new rows' ends.
Reflowed Reflow(ReflowInput input, int columns, int height, const VTermScreenCell& blank);

}  // namespace zcg::terminal
