/*
 * Checks when a filled screen shows the hosted cells and when it shows the program's own bytes.
 * Each test fills a ProgramScreen from the same hosted picture, disturbs it by raw writes, drawn
 * marks or scrolls, and compares the composed cells or the changes with that picture. The hosted
 * colours and wide characters do not survive the trip through two bytes, so a match proves that
 * the original itself was shown.
 */
#include "machine/terminal/drawing/program_screen.h"

#include <gtest/gtest.h>

namespace zcg::terminal {
namespace {

DisplayCell Shown(char32_t c, Colour foreground, std::uint8_t width = 1) {
  DisplayCell cell;
  cell.chars[0] = c;
  cell.width = width;
  cell.style.foreground = foreground;
  return cell;
}

// A hosted screen whose row r starts with a letter in an RGB grey no
// attribute can hold, then a wide character.
DisplayCells HostedScreenOfRows() {
  DisplayCells cells(kCells);
  for (int row = 0; row < kRows; ++row) {
    // Row 3 starts with 'd' in (200, 200, 203), so a row that ends up in the wrong place is told
    // apart by letter and colour.
    cells[CellIndex(row, 0)] =
        Shown(U'a' + row, Colour::Rgb(200, 200, static_cast<std::uint8_t>(200 + row)));
    cells[CellIndex(row, 1)] = Shown(U'中', {}, 2);
    // The right half needs width 0, or KeepsOriginal would not accept the pair.
    cells[CellIndex(row, 2)] = Shown(0, {}, 0);
  }
  return cells;
}

// Goes through Memory() without MarkDrawn, as a program's direct writes do, so only the byte
// comparison can notice it.
void Write(ProgramScreen& screen, int index, DosCell cell) {
  screen.Memory()[2 * index] = cell.character;
  screen.Memory()[2 * index + 1] = cell.attribute;
}

TEST(ProgramScreen, ShowsTheOriginalWhereTheMemoryStillHoldsWhatTheWakePutThere) {
  const DisplayCells hosted = HostedScreenOfRows();
  ProgramScreen screen;
  screen.TakeFrom(hosted);
  EXPECT_EQ(screen.At(CellIndex(0, 0)), (DosCell{'a', 0x07}));
  EXPECT_EQ(screen.At(CellIndex(0, 1)), (DosCell{kStandIn, 0x07}));

  DisplayCells shown;
  screen.Compose(shown);
  EXPECT_EQ(shown, hosted);
  EXPECT_TRUE(screen.ChangesAgainst(hosted).empty());

  // The program draws over the first letter and over half of row 2's wide
  // character, then writes row 1's letter back as it found it.
  Write(screen, CellIndex(0, 0), {'X', 0x1E});
  // Column 2 is the right half of the character that starts in column 1. The left half's bytes
  // stay untouched, yet it loses its original too.
  Write(screen, CellIndex(1, 2), {'|', 0x1E});
  screen.Compose(shown);
  EXPECT_EQ(shown[CellIndex(0, 0)], DisplayCellOf(DosCell{'X', 0x1E}));
  EXPECT_EQ(shown[CellIndex(1, 1)], DisplayCellOf(DosCell{kStandIn, 0x07}))
      << "half a wide character cannot be shown as it was";
  EXPECT_EQ(shown[CellIndex(1, 2)], DisplayCellOf(DosCell{'|', 0x1E}));
  EXPECT_EQ(shown[CellIndex(2, 1)], hosted[CellIndex(2, 1)]);

  // No mark was set, so restoring the two bytes is enough to bring back the grey letter.
  Write(screen, CellIndex(0, 0), {'a', 0x07});
  screen.Compose(shown);
  EXPECT_EQ(shown[CellIndex(0, 0)], hosted[CellIndex(0, 0)]);
}

TEST(ProgramScreen, CellsTheConsoleDrewShowWhatItDrewUntilCopiedBack) {
  const DisplayCells hosted = HostedScreenOfRows();
  ProgramScreen screen;
  screen.TakeFrom(hosted);
  // Drawing the very bytes the original reads as still shows the drawing.
  screen.MarkDrawn(CellIndex(3, 0), 1);
  DisplayCells shown;
  screen.Compose(shown);
  EXPECT_EQ(shown[CellIndex(3, 0)], DisplayCellOf(DosCell{'d', 0x07}));
  // The memory never changed here, so lifting the marks makes every cell match its original again.
  screen.MarkCopied(0, kCells);
  screen.Compose(shown);
  EXPECT_EQ(shown, hosted);
}

TEST(ProgramScreen, OriginalsMoveWithTheirRowsWhenTheScreenScrolls) {
  const DisplayCells hosted = HostedScreenOfRows();
  ProgramScreen screen;
  screen.TakeFrom(hosted);
  screen.ScrollUp(0x07);
  screen.ScrollUp(0x07);
  EXPECT_EQ(screen.Scrolls(), 2);
  DisplayCells shown;
  screen.Compose(shown);
  // After two scrolls row 0 shows hosted row 2, which starts with 'c', and row 22 shows hosted row
  // 24; the last two rows have no originals.
  for (int row = 0; row < kRows - 2; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(shown[CellIndex(row, 0)], hosted[CellIndex(row + 2, 0)]);
    EXPECT_EQ(shown[CellIndex(row, 1)], hosted[CellIndex(row + 2, 1)]);
  }
  EXPECT_EQ(shown[CellIndex(24, 0)], DisplayCellOf(DosCell{' ', 0x07}))
      << "the new row is the program's, in explicit colours";
}

TEST(ProgramScreen, ChangesAreWhatTheHostedScreenLacks) {
  const DisplayCells hosted = HostedScreenOfRows();
  ProgramScreen screen;
  screen.TakeFrom(hosted);
  Write(screen, CellIndex(5, 10), {'Z', 0x07});
  Write(screen, CellIndex(5, 11), {'C', 0x07});
  // Both cells differ from the hosted ones, and row-major order puts column 10 before column 11.
  const std::vector<CellChange> changes = screen.ChangesAgainst(hosted);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].row, 5);
  EXPECT_EQ(changes[0].column, 10);
  EXPECT_EQ(changes[1].cell, (DosCell{'C', 0x07}));
}

}  // namespace
}  // namespace zcg::terminal
