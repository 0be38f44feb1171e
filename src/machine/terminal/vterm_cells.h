#pragma once
#include <vterm.h>

#include <cstddef>
#include <string_view>

#include "machine/terminal/display_cell.h"

// libvterm's cells in this machine's terms.
namespace zcg::terminal {

Colour ColourOf(const VTermColor& colour, bool background);

// A right half of a wide character has width 0 and no characters.
DisplayCell DisplayCellOf(const VTermScreenCell& cell);

// How many bytes at the end of `bytes` begin a UTF-8 character that is not
// complete. libvterm 0.1.4 decodes a character split between two writes as
// one or two replacement characters, the second moving the rest of the line
// a column on, so these bytes must wait for the rest before they are written.
std::size_t IncompleteUtf8Tail(std::string_view bytes);

}  // namespace zcg::terminal
