#pragma once
#include <string>

#include "machine/terminal/one_shot/page_picture.h"

// A page's picture as lines of text for a terminal or a pipe: each
// character byte as its code page 437 glyph in UTF-8, and, when asked for,
// each attribute as SGR in the explicit colours the pop-up draws it in.
namespace zcg::terminal {

// The smallest block of rows and columns that holds every cell the page
// changed on the cleared screen (a blank in light grey on black), one line
// a row, each ending in a line feed; a row's blanks in the cleared colours
// at its end are left out, so that the line ends where its text does. With
// colour, every line starts from the terminal's plain style and goes back
// to it (SGR 0) before its line feed, so that no colour runs on past it.
// The same cells always give the same bytes; a picture of nothing gives
// none.
std::string PrintedPage(const CellBytes& cells, bool colour);

}  // namespace zcg::terminal
