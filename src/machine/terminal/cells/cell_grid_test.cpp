#include "machine/terminal/cells/cell_grid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/ports/code_page_437.h"

namespace zcg::terminal {
namespace {

constexpr Colour kBlue = Colour::Indexed(4);

// A grid from rows of text; 中 is wide and takes two columns, with a blue
// background so that what is left of one cut in two can be told apart.
CellGrid GridOf(const std::vector<std::u32string>& lines, int columns) {
  CellGrid grid(static_cast<int>(lines.size()), columns);
  for (int row = 0; row < grid.rows; ++row) {
    int column = 0;
    for (char32_t c : lines[static_cast<std::size_t>(row)]) {
      DisplayCell& cell = grid.At(row, column++);
      cell.chars[0] = c;
      if (c != U'中') continue;
      cell.width = 2;
      cell.style.background = kBlue;
      grid.At(row, column).width = 0;
      grid.At(row, column++).style.background = kBlue;
    }
  }
  return grid;
}

// A window's row as text, `count` columns from `from` on: '.' for a blank,
// nothing for a right half.
std::string Text(const DisplayCells& window, int row, int from, int count) {
  std::string text;
  for (int column = from; column < from + count; ++column) {
    const DisplayCell& cell = window[static_cast<std::size_t>(CellIndex(row, column))];
    if (cell.width == 0) continue;
    if (cell.chars[0] == 0)
      text += '.';
    else
      AppendUtf8(text, cell.chars[0]);
  }
  return text;
}

// Each wide character's left half followed by its right half, and no right
// half without one.
bool HalvesPaired(const DisplayCells& window) {
  auto width = [&](int row, int column) {
    return window[static_cast<std::size_t>(CellIndex(row, column))].width;
  };
  for (int row = 0; row < kRows; ++row) {
    if (width(row, 0) == 0) return false;
    for (int column = 0; column < kColumns; ++column) {
      const bool rightHalfNext = column + 1 < kColumns && width(row, column + 1) == 0;
      if ((width(row, column) == 2) != rightHalfNext) return false;
    }
  }
  return true;
}

TEST(CellGrid, AWindowShowsTheGridFromItsOriginWithBlanksBeyond) {
  const CellGrid small = GridOf({U"abcdefgh", U"x中yz中w", U"12345678"}, 8);
  // 中 in the columns 79 and 80, and again in 81 and 82.
  const CellGrid wide =
      GridOf({std::u32string(79, U'-') + U"中中" + std::u32string(17, U'=')}, 100);
  struct Span {
    int from, count;
  };
  struct Row {
    const char* label;
    const CellGrid& grid;
    int top, left;
    Span shown;  // the window's columns compared
    std::vector<std::string> text;
  };
  const Row rows[] = {
      {"at the top left",
       small,
       0,
       0,
       {0, 10},
       {"abcdefgh..", "x中yz中w..", "12345678..", ".........."}},
      {"inside, its left edge through a wide character",
       small,
       1,
       2,
       {0, 10},
       {".yz中w....", "345678....", ".........."}},
      {"above and left of the grid",
       small,
       -1,
       -2,
       {0, 10},
       {"..........", "..abcdefgh", "..x中yz中w", "..12345678", ".........."}},
      {"its right edge through a wide character", small, 1, -74, {74, 6}, {"x中yz."}},
      {"past the grid's right and bottom edges",
       small,
       2,
       6,
       {0, 10},
       {"78........", ".........."}},
      {"wholly outside", small, 3, 0, {0, 10}, {".........."}},
      {"a wide grid, cut on the right", wide, 0, 0, {76, 4}, {"---."}},
      {"a wide grid, a wide character in the last columns", wide, 0, 1, {76, 4}, {"--中"}},
      {"a wide grid, cut on the right again", wide, 0, 2, {76, 4}, {"-中."}},
      {"a wide grid, cut on the left", wide, 0, 80, {0, 4}, {".中="}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    DisplayCells window;
    CopyWindow(row.grid, row.top, row.left, window);
    ASSERT_EQ(window.size(), static_cast<std::size_t>(kCells));
    for (std::size_t line = 0; line < row.text.size(); ++line)
      EXPECT_EQ(Text(window, static_cast<int>(line), row.shown.from, row.shown.count),
                row.text[line])
          << "row " << line;
    EXPECT_TRUE(HalvesPaired(window));
  }
}

TEST(CellGrid, WhatIsLeftOfACutWideCharacterKeepsItsColours) {
  const CellGrid grid = GridOf({U"中中"}, 4);
  DisplayCells window;
  CopyWindow(grid, 0, 1, window);
  EXPECT_EQ(window[0].chars[0], U'\0');
  EXPECT_EQ(window[0].width, 1);
  EXPECT_EQ(window[0].style.background, kBlue);
  EXPECT_EQ(window[1].width, 2);
  EXPECT_EQ(window[3].style.background, Colour{}) << "past the grid: a plain blank";
}

}  // namespace
}  // namespace zcg::terminal
