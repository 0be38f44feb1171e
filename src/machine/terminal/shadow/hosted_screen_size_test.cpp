#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/terminal/shadow/hosted_screen.h"

// The hosted screen at sizes other than the program's 80 x 25.
namespace zcg::terminal {
namespace {

struct Size {
  int rows, columns;
};

// Rows and columns are 0-based in these tests but 1-based in the sequence, hence the added ones:
// At(35, 0) gives row 36, column 1.
std::string At(int row, int column) {
  return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

// The line break goes before every number but the first, so none follows the last one. Numbered(0,
// 9) therefore fills ten rows exactly, without scrolling, and leaves the cursor just after the 9.
std::string Numbered(int from, int to) {
  std::string lines;
  for (int n = from; n <= to; ++n) lines += (n > from ? "\r\n" : "") + std::to_string(n);
  return lines;
}

// The screen's rows as text, blanks at their ends left off.
std::vector<std::string> Text(const HostedScreen& screen) {
  CellGrid grid;
  screen.ReadCells(grid);
  std::vector<std::string> rows;
  for (int row = 0; row < grid.rows; ++row) {
    std::string text;
    for (const DisplayCell& cell : grid.Row(row))
      text += cell.chars[0] == 0 ? ' ' : static_cast<char>(cell.chars[0]);
    // On a blank row find_last_not_of returns npos, which wraps to 0 when one is added, so the
    // whole text is erased and the row reads as an empty string.
    rows.push_back(text.erase(text.find_last_not_of(' ') + 1));
  }
  return rows;
}

char CharAt(const HostedScreen& screen, int row, int column) {
  return static_cast<char>(screen.Cell(row, column).chars[0]);
}

TEST(HostedScreenSize, TextReachesTheCornersWrapsAndScrollsAtTheScreensOwnSize) {
  const Size sizes[] = {{40, 120}, {10, 20}, {25, 80}, {3, 200}, {60, 7}};
  for (const auto& [rows, columns] : sizes) {
    SCOPED_TRACE(std::to_string(rows) + " x " + std::to_string(columns));
    HostedScreen corners(rows, columns);
    EXPECT_EQ(corners.Rows(), rows);
    EXPECT_EQ(corners.Columns(), columns);
    // The D goes in last, in the bottom right corner. It must not scroll the screen, or the A and
    // B written in the top row would be gone.
    corners.Feed("A" + At(0, columns - 1) + "B" + At(rows - 1, 0) + "C" +
                 At(rows - 1, columns - 1) + "D");
    CellGrid grid;
    corners.ReadCells(grid);
    ASSERT_EQ(grid.rows, rows);
    ASSERT_EQ(grid.columns, columns);
    EXPECT_EQ(grid.At(0, 0).chars[0], U'A');
    EXPECT_EQ(grid.At(0, columns - 1).chars[0], U'B');
    EXPECT_EQ(grid.At(rows - 1, 0).chars[0], U'C');
    EXPECT_EQ(grid.At(rows - 1, columns - 1).chars[0], U'D');
    EXPECT_EQ(corners.Cursor().row, rows - 1);
    EXPECT_EQ(corners.Cursor().column, columns - 1) << "a wrap pending, not taken";

    HostedScreen wraps(rows, columns);
    // One character more than the width would be enough to wrap. The second one shows that writing
    // goes on normally from there, with the cursor in column 2.
    wraps.Feed(std::string(static_cast<std::size_t>(columns), 'a') + "bc");
    EXPECT_EQ(CharAt(wraps, 0, columns - 1), 'a');
    EXPECT_EQ(CharAt(wraps, 1, 0), 'b');
    EXPECT_EQ(wraps.Cursor(), (HostedCursor{1, 2, true, std::nullopt}));

    HostedScreen scrolls(rows, columns);
    // Counting from 0 gives one line more than there are rows, so the screen scrolls exactly once:
    // with 40 rows the lines are 0 to 40 and 1 to 40 stay.
    scrolls.Feed(Numbered(0, rows));
    EXPECT_EQ(Text(scrolls).front(), "1") << "line 0 scrolled away";
    EXPECT_EQ(Text(scrolls).back(), std::to_string(rows));
    EXPECT_EQ(scrolls.Cursor().row, rows - 1);
  }
}

TEST(HostedScreenSize, AResizeKeepsWhatFits) {
  const struct Row {
    const char* label;
    Size from;
    std::string output;
    Size to;
    std::vector<std::string> text;
    HostedCursor cursor;
  } rows[] = {
      {"smaller, the cursor high up",
       {10, 20},
       "the top line\r\nthe second\r\n",
       {4, 8},
       {"the top", "the seco", "", ""},
       {2, 0, true, std::nullopt}},
      {"fewer rows than the cursor's: the top ones scroll away",
       {10, 20},
       Numbered(0, 9),
       {4, 20},
       {"6", "7", "8", "9"},
       {3, 1, true, std::nullopt}},
      {"blank rows below the cursor go first",
       {10, 20},
       Numbered(0, 5),
       {4, 20},
       {"2", "3", "4", "5"},
       {3, 1, true, std::nullopt}},
      {"larger", {3, 5}, "ab\r\ncd", {5, 8}, {"ab", "cd", "", "", ""}, {1, 2, true, std::nullopt}},
      {"the cursor above rows that hold text, fewer rows: it stays on the screen",
       {25, 20},
       Numbered(1, 20) + "\x1b[H",
       {14, 20},
       {"7", "8", "9", "10", "11", "12", "13", "14", "15", "16", "17", "18", "19", "20"},
       {0, 0, true, std::nullopt}},
      {"the alternate screen loses its bottom rows",
       {6, 5},
       Numbered(0, 5) + "\x1b[?1049h\x1b[H" + Numbered(10, 15),
       {3, 5},
       {"10", "11", "12"},
       {2, 2, true, std::nullopt}},
      {"a wide character the new width cuts in two",
       {2, 20},
       "abc\u4e2d",
       {2, 4},
       {"abc", ""},
       {0, 3, true, std::nullopt}},
      {"a cursor past the new width stays in the last column",
       {2, 20},
       "0123456789",
       {2, 4},
       {"0123", ""},
       {0, 3, true, std::nullopt}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    HostedScreen screen(row.from.rows, row.from.columns);
    screen.Feed(row.output);
    screen.Resize(row.to.rows, row.to.columns);
    EXPECT_EQ(screen.Rows(), row.to.rows);
    EXPECT_EQ(screen.Columns(), row.to.columns);
    EXPECT_EQ(Text(screen), row.text);
    EXPECT_EQ(screen.Cursor(), row.cursor);
  }
}

// Every sequence that writes on the cursor's row is safe after a resize
// that pushed rows off above the cursor, and writes from the top row.
TEST(HostedScreenSize, WritingOnTheCursorsRowIsSafeAfterAShrinkPushedRowsOff) {
  for (const char* write : {"\x1b[K", "\x1b[J", "\x1b[1J", "\x1b[5X", "\x1b#6y", "\x1b[4hab",
                            "\x1b[2@", "\x1b[P", "\x1b[L", "\x1b[M", "x"}) {
    SCOPED_TRACE(testing::PrintToString(write));
    HostedScreen screen(25, 20);
    screen.Feed(Numbered(1, 20) + "\x1b[H");
    screen.Resize(14, 20);
    screen.Feed(write);
    EXPECT_EQ(screen.Cursor().row, 0);
    EXPECT_EQ(Text(screen).size(), 14u);
    EXPECT_NE(Text(screen).front(), "7") << "the top row is written";
  }
}

// Growing pulls back what scrolled away once the screen is told that its
// terminal does; a shift does what a terminal's resize did beyond the
// screen's own, either way.
TEST(HostedScreenSize, GrowingPullsLinesBackWhenToldAndAShiftMovesTheRows) {
  using Text_ = std::vector<std::string>;
  const struct Row {
    const char* label;
    bool pullsBack;
    Size from;
    std::string output;
    int toRows;
    int shift;
    Text_ text;
    int cursorRow;
  } rows[] = {
      {"not told", false, {4, 20}, Numbered(0, 5), 7, 0, {"2", "3", "4", "5", "", "", ""}, 3},
      {"told", true, {4, 20}, Numbered(0, 5), 7, 0, {"0", "1", "2", "3", "4", "5", ""}, 5},
      {"told, after the scrollback was erased (as clear does)",
       true,
       {4, 20},
       Numbered(0, 5) + "\x1b[H\x1b[2J\x1b[3Jtop",
       7,
       0,
       {"top", "", "", "", "", "", ""},
       0},
      {"taller than all there was",
       true,
       {3, 20},
       Numbered(0, 3),
       6,
       0,
       {"0", "1", "2", "3", "", ""},
       3},
      {"not told, then shifted down",
       false,
       {4, 20},
       Numbered(0, 5),
       7,
       2,
       {"0", "1", "2", "3", "4", "5", ""},
       5},
      {"a shift past the scrollback",
       false,
       {4, 20},
       Numbered(0, 5),
       7,
       5,
       {"0", "1", "2", "3", "4", "5", ""},
       5},
      {"told, then shifted up",
       true,
       {4, 20},
       Numbered(0, 5),
       7,
       -2,
       {"2", "3", "4", "5", "", "", ""},
       3},
      {"shifted up under a scrolling region",
       true,
       {4, 20},
       Numbered(0, 5) + "\x1b[2;3r\x1b[4;2H",
       7,
       -1,
       {"1", "2", "3", "4", "5", "", ""},
       4},
      {"shifted on the alternate screen: nothing moves",
       false,
       {4, 20},
       "\x1b[?1049h" + Numbered(0, 2),
       4,
       -1,
       {"0", "1", "2", ""},
       2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    HostedScreen screen(row.from.rows, row.from.columns);
    screen.PullBack(row.pullsBack);
    screen.Feed(row.output);
    screen.Resize(row.toRows, row.from.columns);
    screen.Shift(row.shift);
    EXPECT_EQ(Text(screen), row.text);
    EXPECT_EQ(screen.Cursor().row, row.cursorRow);
  }
}

// A scrolling region or side margins that a smaller size leaves with
// nothing between them are reset, as terminals reset them at a resize:
// what scrolls after it scrolls the whole screen.
TEST(HostedScreenSize, MarginsTheNewSizeCutsOffAreReset) {
  for (const std::string margins : {"\x1b[15;18r", "\x1b[?69h\x1b[15;18s"}) {
    SCOPED_TRACE(testing::PrintToString(margins));
    HostedScreen screen(20, 20);
    screen.Feed(Numbered(0, 19) + margins + At(17, 16));
    screen.Resize(10, 12);
    screen.Feed("\x1b[9;1H\n\n\x1b[2S\x1b[2T\x1b[2L\x1b[2Mz");
    EXPECT_EQ(screen.Cursor(), (HostedCursor{9, 1, true, std::nullopt}));
    EXPECT_EQ(Text(screen).back(), "z");
  }
}

// A row of double width or height one column wide would hold no cell; on
// such a screen the row keeps its size, and writing on it is safe. One made
// double on a wider screen is made single by the resize to one column, in
// origin mode too, and the cursor goes back where it stood.
TEST(HostedScreenSize, ARowOfDoubleSizeIsSafeOnAScreenOneColumnWide) {
  for (const char* size : {"\x1b#6", "\x1b#3", "\x1b#4"}) {
    SCOPED_TRACE(testing::PrintToString(size));
    HostedScreen screen(6, 20);
    screen.Resize(6, 1);
    screen.Feed(std::string(size) + "\x1b[K\x1b[4hy\x1b[X\x1b[P");
    EXPECT_EQ(screen.Cursor().row, 0);
    EXPECT_EQ(Text(screen).front(), "");
    for (const char* origin : {"", "\x1b[2;5r\x1b[?6h"}) {
      HostedScreen before(6, 20);
      before.Feed(std::string(origin) + At(2, 0) + size + At(1, 0) + size + "\x1b[2;3H");
      before.Resize(6, 1);
      EXPECT_EQ(before.Cursor().row, *origin ? 2 : 1);
      before.Feed("\x1b[?6l" + At(1, 0) + "\x1b[4hy\x1b[4l" + At(2, 0) + "z");
      EXPECT_EQ(Text(before)[1], "y");
      EXPECT_EQ(Text(before)[2], "z");
    }
  }
}

// A resize or a shift writes sequences of the shadow's own into libvterm,
// which would end whatever the application's output stood inside, where
// the output reads on inside it: the bytes after it, taken for text, would
// reach libvterm unmended (a wide character on a screen one column wide).
// The output goes on inside its escape or control sequence as the terminal
// reads it; the rest of a string is left out, as the terminal shows none.
TEST(HostedScreenSize, AResizeInsideASequenceLeavesItToGoOnOneColumnWide) {
  struct Row {
    const char* label;
    std::string before;
    std::string after;
    char32_t shown;
    bool shifts;
  };
  const std::string wide = "\xe4\xb8\xad";
  const Row rows[] = {
      {"an escape and bytes past 0x7F it ignores", "\x1b\xc6\xff", wide + "xy", U'y', false},
      {"an escape's intermediate", "\x1b(", "0q", U'\u2500', false},
      {"a long control sequence", "\x1b[" + std::string(300, '?'), wide, U'\xFFFD', false},
      {"a title being set", "\x1b]0;t", wide + "\x07y", U'y', false},
      {"an escape inside a string", "\x1b]0;t\x1b", "P" + wide + "\x1b\\y", U'y', false},
      {"a device control string held back", "\x1bP" + wide, wide + "\x1b\\y", U'y', false},
      {"an escape, before a shift", "\x1b\xc6", wide + "xy", U'y', true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    for (const bool skip : {false, true}) {
      HostedScreen screen(4, row.shifts ? 1 : 4, skip);
      screen.Feed(Numbered(1, 4) + At(0, 0) + row.before);
      if (row.shifts)
        screen.Shift(-1);
      else
        screen.Resize(2, 1);  // the cursor is put back on the screen
      screen.Feed("\r" + row.after);
      const HostedCursor cursor = screen.Cursor();
      EXPECT_EQ(screen.Cell(cursor.row, 0).chars[0], row.shown);
      EXPECT_EQ(screen.Cell(cursor.row, 0).width, 1);
      EXPECT_TRUE(screen.State().betweenSequences);
    }
  }
}

// A cursor saved on a larger screen comes back on the smaller one, at its
// nearest place, and what is written or inserted there stays on the screen.
TEST(HostedScreenSize, ACursorSavedBeforeAShrinkIsRestoredOnTheScreen) {
  struct Row {
    const char* save;
    const char* restore;
  };
  const Row rows[] = {{"\x1b"
                       "7",
                       "\x1b"
                       "8"},
                      {"\x1b[?1048h", "\x1b[?1048l"},
                      {"\x1b[?1049h", "\x1b[?1049l"}};
  for (const auto& [save, restore] : rows) {
    SCOPED_TRACE(testing::PrintToString(restore));
    for (const int columns : {1, 3}) {
      HostedScreen screen(10, 10);
      screen.Feed("\x1b[4h" + At(8, 7) + save);
      screen.Resize(3, columns);
      screen.Feed(std::string(restore) + "y");
      EXPECT_EQ(screen.Cursor().row, 2);
      EXPECT_EQ(CharAt(screen, 2, columns - 1), 'y');
    }
  }
}

// Lines pushed out by shrinking come back, as they were, by growing again.
TEST(HostedScreenSize, ShrinkingAndGrowingBackGivesBackTheScreen) {
  HostedScreen screen(10, 20);
  screen.PullBack(true);
  screen.Feed("\x1b[31mred\x1b[m\r\n" + Numbered(1, 9));
  std::vector<std::string> before = Text(screen);
  const DisplayCell red = screen.Cell(0, 0);
  for (const Size size : {Size{4, 20}, Size{7, 20}, Size{2, 20}}) {
    screen.Resize(size.rows, size.columns);
    screen.Resize(10, 20);
    EXPECT_EQ(Text(screen), before);
    EXPECT_EQ(screen.Cell(0, 0), red);
    EXPECT_EQ(screen.Cursor(), (HostedCursor{9, 1, true, std::nullopt}));
  }
}

// Text written after a resize wraps and scrolls at the new size.
TEST(HostedScreenSize, OutputAfterAResizeFollowsTheNewSize) {
  HostedScreen screen(4, 10);
  screen.Feed("one");
  screen.Resize(3, 5);
  // On three rows of five columns, abcdefg takes two rows, so the line feed before "last" scrolls
  // "one" away.
  screen.Feed("\r\nabcdefg\r\nlast");
  EXPECT_EQ(Text(screen), (std::vector<std::string>{"abcde", "fg", "last"}));
  screen.Resize(4, 12);
  // With the four letters already there the line is 13 characters long: twelve fit and the e wraps
  // onto the row the resize added, so nothing scrolls.
  screen.Feed(" and more");
  EXPECT_EQ(Text(screen), (std::vector<std::string>{"abcde", "fg", "last and mor", "e"}));
}

// Lines from 40 characters long down to one: a line written over one longer
// leaves the longer one's end showing.
std::string Shortening() {
  // These letters land wherever the caller left the cursor, before a line feed moves it. The lines
  // after them come ten to a length, from 1 + 399 / 10 = 40 characters down to 1.
  std::string lines = "xyz";
  for (int n = 0; n < 400; ++n)
    lines += "\r\n" + std::string(static_cast<std::size_t>(1 + (399 - n) / 10),
                                  static_cast<char>('a' + n % 26));
  return lines + "\x1b[7m end";
}

// The skip leaves text out by the screen's height and only while the
// scrolling region is the whole screen, as libvterm bounds the region to the
// size; a stale size in either leaves out text that still shows, around a
// region the cursor is outside of, or on rows the old size did not have.
TEST(HostedScreenSize, TheSkipFollowsTheSize) {
  // `before` is written at the first size and `after` at the last. In the region bounded by
  // shrinking, rows 0 to 14 become 0 to 9 at ten rows; growing to fifteen leaves rows below the
  // region, and At(12, 0) puts the cursor on one of them.
  const struct Row {
    const char* label;
    Size from;
    std::string before;
    std::vector<Size> sizes;  // resized to, in turn
    std::string after;
  } rows[] = {
      {"more rows", {10, 20}, Numbered(0, 30), {{40, 20}}, ""},
      {"fewer rows", {40, 20}, Numbered(0, 60), {{10, 20}}, ""},
      {"a region set after growing", {25, 80}, "", {{40, 80}}, "\x1b[1;30r" + At(35, 0)},
      {"a region bounded by shrinking, then grown past",
       {20, 20},
       "\x1b[1;15r",
       {{10, 20}, {15, 20}},
       At(12, 0)},
      {"side margins set after widening",
       {10, 20},
       "",
       {{10, 30}},
       "\x1b[?69h\x1b[1;25s" + At(5, 27)},
      {"side margins bounded by narrowing, then widened past",
       {10, 30},
       "\x1b[?69h\x1b[1;25s",
       {{10, 20}, {10, 25}},
       At(5, 22)},
      {"a new width", {10, 40}, std::string(35, 'w'), {{10, 13}}, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    HostedScreen fast(row.from.rows, row.from.columns, true);
    HostedScreen full(row.from.rows, row.from.columns, false);
    for (HostedScreen* screen : {&fast, &full}) {
      screen->Feed(row.before);
      for (const Size& size : row.sizes) screen->Resize(size.rows, size.columns);
      screen->Feed(row.after + Shortening());
    }
    CellGrid a, b;
    fast.ReadCells(a);
    full.ReadCells(b);
    EXPECT_TRUE(a == b);
    EXPECT_EQ(fast.Cursor(), full.Cursor());
  }
}

}  // namespace
}  // namespace zcg::terminal
