#pragma once
#include <cstdint>

#include "machine/terminal/cells/display_cell.h"

// Between a terminal's cell and a cell of the adapter's memory: a code
// page 437 character byte and its attribute.
namespace zcg::terminal {

struct DosCell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 0x07;
  friend bool operator==(const DosCell&, const DosCell&) = default;
};

// Shown for a character code page 437 lacks.
inline constexpr std::uint8_t kStandIn = '?';
inline constexpr std::uint8_t kEmpty = 0x00;

// A cell nothing was ever written to (or that was erased) reads as 0x00, a
// blank on the adapter, so that the cell memory keeps it apart from a
// blank the application wrote, as the terminal does.
// The right half of a wide character reads as a blank; combining marks are
// dropped; a base character code page 437 lacks becomes the stand-in. A
// concealed character reads as a blank the application wrote, in its
// colours: what it hid (a password, say) stays hidden from the program too.
// Faint and overline have no place in the attribute.
DosCell DosCellOf(const DisplayCell& cell);

// The cell as the adapter would show it: the byte's glyph (0x00 and 0xFF as
// blanks) in explicit colours.
DisplayCell DisplayCellOf(DosCell cell);

// A change the program made to its screen, which stays on the real one.
struct CellChange {
  int row = 0;
  int column = 0;
  DosCell cell;
};

}  // namespace zcg::terminal
