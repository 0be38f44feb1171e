#pragma once
#include <string>

#include "console/ports/video_port.h"
#include "machine/terminal/cells/display_cell.h"
#include "machine/terminal/drawing/program_screen.h"

// What the program leaves on its screen when it sleeps or ends (the banner,
// the farewell, a run-error report) stays on the user's screen: it is
// written as plain text, real blanks and line feeds from the real cursor, in
// the terminal's default colours, so that it wraps, scrolls and copies as any
// program's output does, and the terminal scrolls only when the text goes
// past its last row.
namespace zcg::terminal {

// The bytes that write what `program` holds beyond `atWake` (the window's
// cells when the program's screen was filled) from the real cursor, which
// stands where the program's cursor stood then (`wakeCursor`), and leave the
// cursor where the program's is now (`cursor`) with the pen reset. Both are
// the program's, 1-based in the window. Empty when the program left nothing.
std::string TextLeftBy(const ProgramScreen& program, const DisplayCells& atWake,
                       CursorPosition wakeCursor, CursorPosition cursor);

}  // namespace zcg::terminal
