/*
 * Checks what a terminal cell reads as in adapter memory and what an adapter cell shows as on a
 * terminal. The first test concentrates on the character byte, with the default colours throughout
 * except for one concealed cell; the second goes the other way and then returns only the
 * attribute.
 */
#include "machine/terminal/cells/dos_cells.h"

#include <gtest/gtest.h>

namespace zcg::terminal {
namespace {

// A cell in the default style; it sets no right half after a wide character, so the caller builds
// that separately.
DisplayCell Character(char32_t c, std::uint8_t width = 1) {
  DisplayCell cell;
  cell.chars[0] = c;
  cell.width = width;
  return cell;
}

TEST(DosCells, HostedCharactersBecomeCodePage437) {
  DisplayCell accented = Character(U'e');
  accented.chars[1] = U'\x0301';  // a combining acute accent
  // Its first character is 0, as in an empty cell, so only the width of 0 makes it read as ' '
  // rather than `kEmpty`.
  DisplayCell rightHalf = Character(0, 0);
  DisplayCell concealed = Character(U'p');
  concealed.style.conceal = true;
  DisplayCell concealedWide = Character(U'中', 2);
  concealedWide.style.conceal = true;
  DisplayCell faintOverlined = Character(U'A');
  faintOverlined.style.faint = faintOverlined.style.overline = true;
  struct Row {
    const char* label;
    DisplayCell cell;
    std::uint8_t character;
  };
  const Row rows[] = {
      {"letter", Character(U'A'), 'A'},
      {"written blank", Character(U' '), ' '},
      {"empty cell", DisplayCell{}, kEmpty},
      {"a umlaut", Character(U'ä'), 0x84},
      {"box corner", Character(U'┌'), 0xDA},
      {"full block", Character(U'█'), 0xDB},
      {"smiley", Character(U'☺'), 0x01},
      {"house", Character(U'⌂'), 0x7F},
      {"no-break space", Character(U'\x00A0'), 0xFF},
      {"combining mark dropped", accented, 'e'},
      {"euro sign lacks a code", Character(U'€'), kStandIn},
      {"wide character", Character(U'中', 2), kStandIn},
      {"its right half", rightHalf, ' '},
      {"concealed: a blank, the glyph hidden", concealed, ' '},
      {"a concealed wide character", concealedWide, ' '},
      {"faint and overlined: as they are", faintOverlined, 'A'},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(DosCellOf(row.cell).character, row.character);
    // The same for every row: conceal, faint and overline must leave no trace in the attribute.
    EXPECT_EQ(DosCellOf(row.cell).attribute, 0x07);
  }
  concealed.style.foreground = Colour::Indexed(1);
  concealed.style.background = Colour::Indexed(4);
  // ANSI red 1 is DOS 4 and ANSI blue 4 is DOS 1, which gives 0x14.
  EXPECT_EQ(DosCellOf(concealed), (DosCell{' ', 0x14})) << "in its colours";
}

TEST(DosCells, CodePage437CellsShowTheirGlyphsInTheirColours) {
  struct Row {
    DosCell cell;
    char32_t glyph;
  };
  const Row rows[] = {
      {{0x00, 0x07}, U' '}, {{0xFF, 0x07}, U' '}, {{0x07, 0x1E}, U'•'},
      {{0x0D, 0x1E}, U'♪'}, {{0xC4, 0x1E}, U'─'}, {{'Q', 0x71}, U'Q'},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(int{row.cell.character});
    const DisplayCell shown = DisplayCellOf(row.cell);
    EXPECT_EQ(shown.chars[0], row.glyph);
    EXPECT_EQ(shown.width, 1);
    // Only the attribute is compared: 0x00 and 0xFF both show as U' ', so the glyph no longer
    // tells which byte it came from.
    EXPECT_EQ(DosCellOf(shown).attribute, row.cell.attribute);
  }
}

}  // namespace
}  // namespace zcg::terminal
