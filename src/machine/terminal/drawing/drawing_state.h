#pragma once
#include <string>

#include "machine/terminal/cells/cell_grid.h"
#include "machine/terminal/cells/screen_state.h"

// The pop-up is drawn over the application's screen in the terminal's state
// the application left, so the terminal is brought into one in which the
// renderer's bytes mean what they mean, and given back afterwards exactly as
// the application had it: what it writes next lands as it would have
// without the pop-up. Neither ever saves or restores the cursor (DECSC,
// DECRC, CSI s, CSI u): the application's saved cursor must survive.
namespace zcg::terminal {

// Before the first frame of a wake: insert, origin and left/right margin
// modes off, reverse screen mode off, G0 ASCII and shifted into GL, and autowrap off, always, so
// that a character the terminal measures wider than the renderer does cannot scroll the screen.
// Only what the application changed is sent, but for autowrap. The scrolling region stays: with
// origin mode off it moves no CUP, and the renderer never scrolls. The cursor is left to the
// renderer.
std::string EnterDrawing(const ScreenState& app);

// After the give-back's cells: the margins and origin mode (which home the
// cursor), reverse screen mode, autowrap, the cursor with its pending wrap, insert mode, G0 and
// the shift, the pen, the cursor's visibility and, if the renderer changed
// it, its style. `grid` is the application's screen, which a pending wrap
// is set up again from by writing the cell before it once more.
std::string LeaveDrawing(const ScreenState& app, const CellGrid& grid, bool cursorStyleChanged);

}  // namespace zcg::terminal
