#pragma once
#include <cstdint>

#include "machine/terminal/cells/display_cell.h"

// Between a terminal's colours and the DOS text attribute. DOS numbers its
// colours blue = 1, red = 4; ANSI numbers them red = 1, blue = 4, so the two
// orders differ by exchanging bits 0 and 2. Colours beyond the sixteen (the
// 256-colour palette as xterm defines it, and RGB) go to the nearest of the
// sixteen: a grey by its lightness, any other colour by its hue.
namespace zcg::terminal {

// For 0-15 in either direction; the bright bit (3) stays where it is.
std::uint8_t DosFromAnsi(std::uint8_t ansi);
std::uint8_t AnsiFromDos(std::uint8_t dos);

// The DOS colour a terminal colour shows as. The default foreground is light
// grey and the default background black, as on a freshly reset display; a
// background is one of the eight the attribute can hold beside blink, a
// bright one its dark counterpart.
std::uint8_t DosForeground(const Colour& colour);
std::uint8_t DosBackground(const Colour& colour);

// The attribute a hosted cell is shown with: bold brightens a dark
// foreground, reverse exchanges the two colours, blink sets bit 7.
std::uint8_t DosAttributeOf(const CellStyle& style);

// The style that shows a DOS attribute on a terminal: always explicit ANSI
// colours, never the terminal's defaults, whose shades nobody can know.
CellStyle StyleOfDosAttribute(std::uint8_t attribute);

}  // namespace zcg::terminal
