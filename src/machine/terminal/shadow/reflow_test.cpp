/*
 * Feeds terminal output to a HostedScreen, resizes it, and compares the rows shown, the cursor
 * and, in the first test's cases, the number of scrollback lines with what is expected. Rows turns
 * the cells into text that also shows where autowrap carried a row on, so a joined line and two
 * separate ones can't pass for each other. The tests cover lines laid out afresh, screens whose
 * rows stay as they were, and lines pulled back from the scrollback after a reflow.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/terminal/shadow/hosted_screen.h"

// The hosted screen laid out again at a new width, as the terminals that
// reflow lay out theirs.
namespace zcg::terminal {
namespace {

// The screen's rows as text, blanks at their ends left off; a wide
// character shows as W, and a row autowrap carried on ends in '\'.
std::vector<std::string> Rows(const HostedScreen& screen) {
  CellGrid grid;
  screen.ReadCells(grid);
  std::vector<std::string> rows;
  for (int row = 0; row < grid.rows; ++row) {
    std::string text;
    for (const DisplayCell& cell : grid.Row(row)) {
      // The right half of a wide character has no text of its own; skipping it makes the character
      // a single W.
      if (cell.width == 0) continue;
      // U+FFFD is above 0x7f too, so the replacement a one-column screen gets also shows as W.
      text += cell.chars[0] == 0     ? ' '
              : cell.chars[0] > 0x7f ? 'W'
                                     : static_cast<char>(cell.chars[0]);
    }
    // On a blank row the search returns npos, and npos + 1 wraps round to 0, so the whole text is
    // erased.
    text.erase(text.find_last_not_of(' ') + 1);
    // Added after the trimming, so that a blank row that continues is not empty and is kept by the
    // loop below.
    if (screen.Continues(row)) text += '\\';
    rows.push_back(text);
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

struct Case {
  const char* label;
  int rows, columns;
  const char* output;
  int newColumns;
  std::vector<std::string> expected;
  // Both count from 0 on the resized screen. The column may lie past the trimmed text: after "$ "
  // it is 2.
  int cursorRow, cursorColumn;
  std::size_t scrollback;
  int newRows = 0;  // 0: as many as before
};

TEST(Reflow, AWidthChangeJoinsAndWrapsLinesAgainAroundTheCursor) {
  // Full rows alone must not be joined: "0123456789" followed by a new line or a cursor move stays
  // apart, while the same ten characters carried on by autowrap are joined.
  const Case cases[] = {
      {"widening joins a wrapped line",
       5,
       10,
       "0123456789abcde\r\n$ ",
       20,
       {"0123456789abcde", "$"},
       1,
       2,
       0},
      {"narrowing wraps a line",
       5,
       20,
       "0123456789abcde\r\n$ ",
       10,
       {"0123456789\\", "abcde", "$"},
       2,
       2,
       0},
      {"a full row ended by a new line stays a line of its own",
       5,
       10,
       "0123456789\r\nxy",
       20,
       {"0123456789", "xy"},
       1,
       2,
       0},
      {"a cursor moved to the next row's start is no wrap",
       5,
       10,
       "0123456789\x1b[2;1Hab",
       20,
       {"0123456789", "ab"},
       1,
       2,
       0},
      {"colours changed across the wrap keep it",
       5,
       10,
       "\x1b[31m01234\x1b[32m56789abc\x1b[m",
       20,
       {"0123456789abc"},
       0,
       13,
       0},
      {"a wrap at the bottom that scrolled, the top line kept at the top",
       3,
       10,
       "a\r\nb\r\n0123456789abc",
       20,
       {"b", "0123456789abc"},
       1,
       13,
       1},
      {"a scrolled-away line that wrapped onto the screen is joined",
       3,
       10,
       "0123456789abc\r\nd\r\ne",
       20,
       {"0123456789abc", "d", "e"},
       2,
       1,
       0},
      {"narrowing pushes the top rows out to keep the cursor on the screen",
       3,
       10,
       "0123456789\r\nabcdefghij\r\n$",
       5,
       {"abcde\\", "fghij", "$"},
       2,
       1,
       2},
      {"a wide character that no longer fits starts the next row",
       5,
       10,
       "abcdefgh\xe7\x95\x8cz",
       9,
       {"abcdefgh\\", "Wz"},
       1,
       3,
       0},
      {"one column holds no wide character: it becomes U+FFFD",
       5,
       6,
       "a\xe7\x95\x8cz",
       1,
       {"a\\", "W\\", "z"},
       2,
       0,
       0},
      {"an erase to the row's end takes the wrap away",
       5,
       10,
       "0123456789abc\x1b[1;5H\x1b[K\x1b[3;1H",
       20,
       {"0123", "abc"},
       2,
       0,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    HostedScreen screen(c.rows, c.columns, false);
    screen.Reflows(true);
    screen.Feed(c.output);
    screen.Resize(c.newRows ? c.newRows : c.rows, c.newColumns);
    EXPECT_EQ(Rows(screen), c.expected);
    EXPECT_EQ(screen.Cursor().row, c.cursorRow);
    // A cursor in a joined line moves along by the rows before it: column 3 after "abc" becomes 10
    // + 3 = 13.
    EXPECT_EQ(screen.Cursor().column, c.cursorColumn);
    EXPECT_EQ(screen.ScrollbackLines(), c.scrollback);
    CellGrid grid;
    screen.ReadCells(grid);
    // This matters most at one column, where a wide character left in place would have width 2.
    for (const DisplayCell& cell : grid.cells) EXPECT_LE(cell.width, c.newColumns);
  }
}

TEST(Reflow, TheScreenIsOnlyCutAndPaddedWhereNothingReflows) {
  const struct Row {
    const char* label;
    bool reflows;
    const char* output;
    std::vector<std::string> expected;
  } rows[] = {
      {"a terminal that does not reflow",
       false,
       "0123456789abcde\r\n$ ",
       {"0123456789\\", "abcde", "$"}},
      {"the alternate screen",
       true,
       "\x1b[?1049h0123456789abcde\r\n$ ",
       {"0123456789", "abcde", "$"}},
      {"a scrolling region",
       true,
       "\x1b[1;4r0123456789abcde\r\n$ ",
       {"0123456789\\", "abcde", "$"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    HostedScreen screen(5, 10, false);
    screen.Reflows(row.reflows);
    screen.Feed(row.output);
    screen.Resize(5, 20);
    EXPECT_EQ(Rows(screen), row.expected);
    // A reflow would have joined the first two rows and put the cursor on row 1, as the first test
    // expects for the same output.
    EXPECT_EQ(screen.Cursor().row, 2);
  }
}

TEST(Reflow, TheLinesPulledBackAfterAReflowAreTheReflowedOnes) {
  HostedScreen screen(3, 10, false);
  screen.Reflows(true);
  screen.PullBack(true);
  screen.Feed("0123456789abcdefghij\r\nk\r\nl\r\nm");
  // The 20 characters fill two rows of 10, so five rows were written on a screen of three and both
  // halves of the long line have scrolled off.
  ASSERT_EQ(screen.ScrollbackLines(), 2u);
  screen.Resize(3, 20);
  // Width and height change in separate steps, so the taller screen draws on a scrollback already
  // reflowed: one line of 20 columns comes back above k, l and m, which moves the cursor from row
  // 2 to row 3.
  screen.Resize(6, 20);
  EXPECT_EQ(Rows(screen), (std::vector<std::string>{"0123456789abcdefghij", "k", "l", "m"}));
  EXPECT_EQ(screen.Cursor().row, 3);
  EXPECT_EQ(screen.Cursor().column, 1);
}

}  // namespace
}  // namespace zcg::terminal
