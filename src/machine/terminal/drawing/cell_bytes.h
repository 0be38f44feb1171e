#pragma once
#include <optional>
#include <string>

#include "machine/terminal/cells/display_cell.h"

// The bytes that write a cell's characters and set the cursor's style, for
// the renderer and for giving the terminal back alike.
namespace zcg::terminal {

// The cell's character and its marks in UTF-8; a blank as a space, and
// kUkSetHash as "#" in the UK set.
void AppendCharacters(std::string& out, const DisplayCell& cell);

// DECSCUSR (xterm); no style asks for the terminal's own.
std::string CursorStyleSequence(const std::optional<CursorStyle>& style);

}  // namespace zcg::terminal
