#pragma once
#include <vterm.h>

#include "machine/terminal/display_cell.h"

// libvterm's cells in this machine's terms.
namespace zcg::terminal {

Colour ColourOf(const VTermColor& colour, bool background);

// A right half of a wide character has width 0 and no characters.
DisplayCell DisplayCellOf(const VTermScreenCell& cell);

}  // namespace zcg::terminal
