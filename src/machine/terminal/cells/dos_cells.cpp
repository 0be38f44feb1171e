/*
 * Converts cells in both directions, the attribute through the colour mapping and the character
 * through code page 437, looking only at a cell's first code point.
 */
#include "machine/terminal/cells/dos_cells.h"

#include "console/ports/code_page_437.h"
#include "machine/terminal/cells/colour_mapping.h"

namespace zcg::terminal {

DosCell DosCellOf(const DisplayCell& cell) {
  DosCell dos;
  dos.attribute = DosAttributeOf(cell.style);
  if (cell.width == 0) return dos;
  // Tested before conceal, so a concealed cell that was never written still reads as empty.
  if (cell.chars[0] == 0) {
    dos.character = kEmpty;
  } else if (cell.style.conceal) {
    dos.character = ' ';
  } else {
    dos.character = Cp437FromUnicode(cell.chars[0]).value_or(kStandIn);
  }
  return dos;
}

DisplayCell DisplayCellOf(DosCell cell) {
  DisplayCell shown;
  shown.chars[0] = kCp437Glyphs[cell.character];
  shown.style = StyleOfDosAttribute(cell.attribute);
  return shown;
}

}  // namespace zcg::terminal
