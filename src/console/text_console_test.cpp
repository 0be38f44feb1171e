/*
 * Checks the text console against a virtual machine that serves as both its display and its
 * keyboard. Expectations are read from two sides: what the console reports, and the characters,
 * attributes, cursor and shape the machine ends up with. Input tests queue keys, waits and checks
 * on the machine first and then make the call that consumes them, so a queued check can look at
 * the screen in the middle of a LineInput. Tables whose rows need an untouched screen build a
 * machine and console for each row and reset the console before use.
 */
#include "console/text_console.h"

#include <gtest/gtest.h>

#include "console/run_error.h"
#include "machine/virtual/testing/test_support.h"

namespace zcg {
namespace {

using vpc::VirtualPc;
namespace keys = vpc::keys;

class TextConsoleTest : public testing::Test {
 protected:
  // The reset gives each test the machine's own screen size and cursor and leaves the cursor shape
  // hidden, which some tests rely on.
  TextConsoleTest() { console.ResetConsole(); }

  // Gives all 80 characters with trailing blanks, so comparisons with it must spell out the blanks
  // too.
  std::string Row(int row) const {
    std::string text;
    for (int column = 1; column <= kColumns; ++column)
      text.push_back(static_cast<char>(pc.CharAt(row, column)));
    return text;
  }
  // The first `count` characters of a row, for rows that matter.
  std::string RowStart(int row, int count) const { return Row(row).substr(0, count); }

  // The machine is declared before the console, which holds references to it as both ports and so
  // must be built after it and destroyed before it.
  VirtualPc pc;
  TextConsole console{pc, pc};
};

TEST_F(TextConsoleTest, KeepsAFittingTextOnOneLine) {
  struct Row {
    const char* label;
    int column;
    std::size_t length;
    CursorPosition firstCell;
    CursorPosition after;
  };
  // The last cell needed is column + length - 1: 84 for 15 at column 70, 80 for 11. The 81
  // characters exceed a row, so 11 go in row 5 and 70 in row 6, leaving the cursor at column 71.
  const Row rows[] = {
      {"15 at column 70 moves to the next row", 70, 15, {6, 1}, {6, 16}},
      {"11 at column 70 fits exactly", 70, 11, {5, 70}, {6, 1}},
      {"81 characters start in place and wrap", 70, 81, {5, 70}, {6, 71}},
      {"80 characters at column 1", 1, 80, {5, 1}, {6, 1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    VirtualPc fresh;
    TextConsole con(fresh, fresh);
    con.ResetConsole();
    con.Locate(5, row.column);
    con.PrintText(Text(row.length, 'x'));
    EXPECT_EQ(fresh.CharAt(row.firstCell.row, row.firstCell.column), 'x');
    EXPECT_EQ((CursorPosition{con.CursorRow(), con.CursorColumn()}), row.after);
    // When the text moved down as a whole, the cell where it would have started must still be
    // blank.
    if (row.firstCell.row == 6) {
      EXPECT_EQ(fresh.CharAt(5, row.column), ' ');
    }
  }
}

TEST_F(TextConsoleTest, ShowsControlCodesAsGlyphsInOneCellEach) {
  console.Locate(3, 10);
  for (const int code : {7, 10, 13, 8, 9, 0, 255}) console.PrintText(Chr(code));
  // Nine blanks stand before column 10, then one cell for each of the seven codes. The explicit
  // length keeps the NUL from ending the expected text early.
  EXPECT_EQ(RowStart(3, 16), Text(9, ' ') + Text("\x07\x0a\x0d\x08\x09\x00\xff", 7));
  EXPECT_EQ(console.CursorRow(), 3);
  EXPECT_EQ(console.CursorColumn(), 17);
}

TEST_F(TextConsoleTest, ATextEndingInTheLastCellScrollsOnlyAtTheNextOutput) {
  console.Locate(1, 1);
  console.PrintText("top");
  console.Locate(25, 71);
  console.PrintText("0123456789");
  EXPECT_EQ(RowStart(1, 3), "top");
  // The console already reports row 25, column 1, although the scroll has not happened and the
  // first row is still in place.
  EXPECT_EQ(console.CursorRow(), 25);
  EXPECT_EQ(console.CursorColumn(), 1);
  EXPECT_EQ(pc.cursor, (CursorPosition{25, 1}));

  console.PrintText("");  // the empty text keeps the wrap pending
  EXPECT_EQ(RowStart(1, 3), "top");

  console.PrintText("next");
  EXPECT_EQ(Row(24).substr(70), "0123456789");
  EXPECT_EQ(RowStart(25, 4), "next");
  EXPECT_EQ(RowStart(1, 3), "   ");
}

TEST_F(TextConsoleTest, ScrollsWithinALongTextAtTheBottomRow) {
  console.Locate(25, 75);
  console.PrintText(Text(90, 'z'));  // longer than a row: printed in place, scrolling twice
  // Six bytes fill columns 75 to 80, the next 80 fill a whole row and the last 4 start a third,
  // hence two scrolls and a cursor at column 5.
  EXPECT_EQ(Row(23), Text(74, ' ') + Text(6, 'z'));
  EXPECT_EQ(Row(24), Text(80, 'z'));
  EXPECT_EQ(Row(25), Text(4, 'z') + Text(76, ' '));
  EXPECT_EQ(console.CursorColumn(), 5);
  EXPECT_FALSE(console.WrapPending());
}

TEST_F(TextConsoleTest, NewLineAfterAFullRowLeavesOneEmptyRowOnEveryRow) {
  for (const int row : {10, 25}) {
    SCOPED_TRACE(row);
    VirtualPc fresh;
    TextConsole con(fresh, fresh);
    con.ResetConsole();
    con.Locate(row, 1);
    con.PrintText(Text(80, '#'));
    con.NewLine();
    // From row 25 the text is scrolled up twice, once for the pending wrap and once for the new
    // line, and ends in row 23. From row 10 nothing scrolls.
    const int textRow = row == 25 ? 23 : row;
    EXPECT_EQ(fresh.CharAt(textRow, 80), '#');
    EXPECT_EQ(fresh.CharAt(textRow + 1, 1), ' ');
    EXPECT_EQ(con.CursorRow(), textRow + 2);
    EXPECT_EQ(con.CursorColumn(), 1);
  }
}

TEST_F(TextConsoleTest, ScrollingBringsInABlankRowInTheCurrentColour) {
  console.SetColor(15, 4);
  console.Locate(25, 1);
  console.NewLine();
  // White on red is 16 * 4 + 15 = 4Fh; the reset colour would have left 07h here.
  EXPECT_EQ(pc.AttributeAt(25, 40), 0x4F);
  EXPECT_EQ(pc.CharAt(25, 40), ' ');
}

TEST_F(TextConsoleTest, SetColorBuildsTheAttributeOrStops) {
  struct Row {
    int foreground, background;
    int attribute;  // -1: error 5
  };
  // 14 on 9 must equal 14 on 1, since background 9 folds onto 1. 31 on 15 gives 16 * 7 + 15 + 80h
  // = FFh. The refused rows lie one step outside each end of both ranges.
  const Row rows[] = {
      {14, 1, 0x1E}, {1, 7, 0x71}, {14, 9, 0x1E}, {20, 1, 0x94}, {31, 15, 0xFF},
      {0, 0, 0x00},  {32, 0, -1},  {-1, 0, -1},   {7, 16, -1},   {7, -1, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.foreground << " on " << row.background);
    const int error = vpc::RunErrorOf([&] { console.SetColor(row.foreground, row.background); });
    if (row.attribute < 0) {
      EXPECT_EQ(error, 5);
    } else {
      EXPECT_EQ(error, 0);
      EXPECT_EQ(console.CurrentColor(), row.attribute);
    }
  }
}

TEST_F(TextConsoleTest, LocateStopsOutsideTheScreen) {
  for (const CursorPosition at :
       {CursorPosition{26, 1}, CursorPosition{1, 81}, CursorPosition{0, 1}, CursorPosition{1, 0}}) {
    SCOPED_TRACE(testing::Message() << at.row << "," << at.column);
    EXPECT_EQ(vpc::RunErrorOf([&] { console.Locate(at.row, at.column); }), 5);
  }
  // The far corner itself is accepted, so the limits are inclusive.
  EXPECT_EQ(vpc::RunErrorOf([&] { console.Locate(25, 80); }), 0);
}

// The cell memory stays 25 rows of 80 cells whatever the display reports:
// a larger display gets no more, a smaller one bounds the text cursor, its
// wraps and its scrolls.
TEST_F(TextConsoleTest, KeepsToTheScreenTheDisplayReportsAtTheReset) {
  struct Row {
    const char* label;
    ScreenSize reported;
    ScreenSize used;
  };
  const Row rows[] = {
      {"25 x 80", {25, 80}, {25, 80}},
      {"24 x 40", {24, 40}, {24, 40}},
      {"50 x 132", {50, 132}, {25, 80}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    VirtualPc fresh;
    // Marks the characters of row 25. On the 24-row screen a scroll brings them up into row 24,
    // where the console has to blank them.
    for (std::size_t cell = 24 * kColumns; cell < 25 * kColumns; ++cell)
      fresh.cells[2 * cell] = '#';  // the application's, below a shorter screen
    // Has to be set before the reset, the only point at which the console asks for the size.
    fresh.screenSize = row.reported;
    TextConsole con(fresh, fresh);
    con.ResetConsole();
    const int last = row.used.rows;
    const int width = row.used.columns;
    EXPECT_EQ(vpc::RunErrorOf([&] { con.Locate(last, width); }), 0);
    EXPECT_EQ(vpc::RunErrorOf([&] { con.Locate(last + 1, 1); }), 5);
    EXPECT_EQ(vpc::RunErrorOf([&] { con.Locate(1, width + 1); }), 5);

    con.Locate(last - 1, 1);
    con.PrintText(Text(static_cast<std::size_t>(width) + 1, 'x'));  // wraps at the right edge
    EXPECT_EQ((CursorPosition{con.CursorRow(), con.CursorColumn()}), (CursorPosition{last, 2}));
    // From column 2 these end exactly at the right edge, 2 + 39 - 1 = 40 on the narrow screen, so
    // the text stays on its row and leaves a wrap pending.
    con.PrintText(Text(static_cast<std::size_t>(width) - 1, 'y'));  // fills the last cell
    EXPECT_TRUE(con.WrapPending());
    EXPECT_EQ(fresh.cursor, (CursorPosition{last, 1}));
    con.PrintText("z");  // scrolls, and the new last row is blank
    const auto columns = static_cast<std::size_t>(width);
    EXPECT_EQ(fresh.RowText(last - 2), Text(columns, 'x'));
    EXPECT_EQ(fresh.RowText(last - 1), Text("x").append(columns - 1, 'y'));
    // On the 24-row screen this also shows that none of the '#' marks scrolled up from row 25
    // remain beside the new text.
    EXPECT_EQ(fresh.RowText(last), "z");

    fresh.screenSize = {};
    con.ResetConsole();
    EXPECT_EQ(vpc::RunErrorOf([&] { con.Locate(25, 80); }), 0) << "the next reset looks again";
  }
}

TEST_F(TextConsoleTest, ClearScreenBlanksInTheCurrentColourAndHomesTheCursor) {
  // Starts from a filled screen, as a fresh one could pass without being cleared.
  vpc::FillApplicationScreen(pc);
  console.SetColor(2, 1);
  console.Locate(7, 7);
  console.ClearScreen();
  for (int row = 1; row <= kRows; ++row) EXPECT_EQ(Row(row), Text(80, ' '));
  EXPECT_EQ(pc.AttributeAt(25, 80), 0x12);
  EXPECT_EQ((CursorPosition{console.CursorRow(), console.CursorColumn()}), (CursorPosition{1, 1}));
}

TEST_F(TextConsoleTest, PrintNumberWritesSignDigitsAndABlank) {
  const std::pair<long, Text> rows[] = {{0, " 0 "}, {15, " 15 "}, {65535, " 65535 "}, {-3, "-3 "}};
  for (const auto& [value, text] : rows) {
    SCOPED_TRACE(value);
    console.Locate(2, 1);
    // The dots show where the number stops: the cell after its trailing blank must still hold one.
    console.PrintText(Text(10, '.'));
    console.Locate(2, 1);
    console.PrintNumber(value);
    EXPECT_EQ(RowStart(2, text.size() + 1), text + ".");
  }
  console.Locate(2, 76);
  console.PrintNumber(65535);  // seven cells do not fit at column 76
  EXPECT_EQ(RowStart(3, 7), " 65535 ");
}

TEST_F(TextConsoleTest, KeyReadsReportExtendedKeysByScanCode) {
  struct Row {
    const char* label;
    Keystroke key;
    Text keyString;
    char readKeysByte;
  };
  // The two Up keys differ in the character they report but must read alike. The alpha row has the
  // same E0h as the cursor block key, and only its scan code 0 makes it a plain character.
  const Row rows[] = {
      {"Up on the numeric pad", keys::kUp, Text("\0H", 2), '\0'},
      {"Up on the cursor block", keys::kGreyUp, Text("\0H", 2), '\0'},
      {"alpha typed on the keypad", {0xE0, 0x00}, Text("\xE0"), '\xE0'},
      {"a letter", keys::Char('q'), "q", 'q'},
      {"Enter", keys::kEnter, "\r", '\r'},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    pc.keyBuffer = {row.key};
    EXPECT_EQ(console.KeyWaiting(), -1);
    EXPECT_EQ(console.InKey(), row.keyString);
    pc.Wait(1);  // a poll that finds nothing gives the processor away once
    EXPECT_EQ(console.KeyWaiting(), 0);
    // The key is put back because InKey took it, whereas KeyWaiting had left it in the buffer.
    pc.keyBuffer = {row.key};
    EXPECT_EQ(console.ReadKeys(1), Text(1, row.readKeysByte));
    EXPECT_TRUE(pc.keyBuffer.empty());
  }
}

TEST_F(TextConsoleTest, ReadKeysWaitsForAsManyKeysAsAsked) {
  pc.Press(keys::Char('a'));
  pc.Wait(3);
  pc.Press(keys::kF2);
  pc.Press(keys::Char('b'));
  // Asking for no keys must take none, so 'a' is still there for the next call. That call waits
  // through the pause until F2 arrives, and 'b' is left for InKey.
  EXPECT_EQ(console.ReadKeys(0), "");
  EXPECT_EQ(console.ReadKeys(2), Text("a\0", 2));
  EXPECT_EQ(console.InKey(), "b");
  EXPECT_EQ(vpc::RunErrorOf([&] { console.ReadKeys(-1); }), 5);
  // Unlike LineInput, ReadKeys does not show the cursor while it waits.
  EXPECT_FALSE(pc.shape.visible);
}

TEST_F(TextConsoleTest, LineInputEditsAndReturnsTheLine) {
  using K = std::vector<Keystroke>;
  const auto chars = [](std::string_view text) {
    K typed;
    for (char c : text) typed.push_back(keys::Char(c));
    return typed;
  };
  const auto join = [](std::initializer_list<K> parts) {
    K all;
    for (const K& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  struct Row {
    const char* label;
    K typed;
    Text result;
    Text echo;  // row 5 from column 10 after the Enter
  };
  // Erased characters must vanish from the screen as well as from the result, so the echo is
  // padded with blanks. Backspace on an empty line must not move the cursor, or the 7 would land
  // left of column 10.
  const Row rows[] = {
      {"Backspace", join({chars("12"), {keys::kBackspace}, chars("3")}), "13", "13  "},
      {"Left arrow, both blocks", join({chars("12"), {keys::kLeft}, chars("3"), {keys::kGreyLeft}}),
       "1", "1   "},
      {"Esc clears and input goes on", join({chars("12"), {keys::kEscape}, chars("9")}), "9",
       "9   "},
      {"Backspace on an empty line", join({{keys::kBackspace}, chars("7")}), "7", "7   "},
      {"another extended key is a NUL", join({chars("a"), {keys::kF2}, chars("b")}),
       Text("a\0b", 3), Text("a\0b ", 4)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    VirtualPc fresh;
    TextConsole con(fresh, fresh);
    con.ResetConsole();
    for (const Keystroke key : row.typed) fresh.Press(key);
    fresh.Press(keys::kEnter);
    con.Locate(5, 10);
    EXPECT_EQ(con.LineInput(), row.result);
    std::string echo;
    // Four cells cover the longest echo and at least one cell after it.
    for (int column = 10; column < 14; ++column)
      echo.push_back(static_cast<char>(fresh.CharAt(5, column)));
    EXPECT_EQ(echo, row.echo);
    EXPECT_EQ((CursorPosition{con.CursorRow(), con.CursorColumn()}), (CursorPosition{6, 1}));
    EXPECT_FALSE(fresh.shape.visible);
  }
}

TEST_F(TextConsoleTest, LineInputBacksUpFromColumnOneToTheRowAbove) {
  // Input starts at row 4, column 80: 'x' takes that cell and the cursor wraps, so 'y' lands in
  // row 5, column 1. The first Backspace blanks 'y' there, the second goes back over the row edge
  // to 'x'.
  pc.Press(keys::Char('x'));
  pc.Press(keys::Char('y'));
  pc.Then([&] { EXPECT_EQ((CursorPosition{pc.cursor}), (CursorPosition{5, 2})); });
  pc.Press(keys::kBackspace);
  pc.Then([&] {
    EXPECT_EQ(pc.CharAt(5, 1), ' ');
    EXPECT_EQ(pc.CharAt(4, 80), 'x');
    EXPECT_EQ(pc.cursor, (CursorPosition{5, 1}));
  });
  pc.Press(keys::kBackspace);
  pc.Then([&] {
    EXPECT_EQ(pc.CharAt(4, 80), ' ');
    EXPECT_EQ(pc.cursor, (CursorPosition{4, 80}));
    EXPECT_TRUE(pc.shape.visible);
  });
  pc.Press(keys::kEnter);
  console.Locate(4, 80);
  EXPECT_EQ(console.LineInput(), "");
}

TEST_F(TextConsoleTest, LineInputTakesAt255Characters) {
  // The 256th key finds the line full and is dropped. Backspace then removes the 255th character
  // and '!' takes its place; had the extra key been stored, the line would end up one longer.
  for (int i = 0; i < 256; ++i) pc.Press(keys::Char(static_cast<char>('a' + i % 26)));
  pc.Press(keys::kBackspace);
  pc.Press(keys::Char('!'));
  pc.Press(keys::kEnter);
  console.Locate(1, 1);
  const Text line = console.LineInput();
  ASSERT_EQ(line.size(), 255u);
  EXPECT_EQ(line.back(), '!');
  EXPECT_EQ(pc.CharAt(4, 15), '!');  // 255 cells from row 1, column 1
  EXPECT_EQ(pc.CharAt(4, 16), ' ');
}

TEST_F(TextConsoleTest, ScreenBufferCopiesBlocksAndChecksBounds) {
  vpc::FillApplicationScreen(pc);
  const Text all = console.ReadScreenBuffer(0, 4000);
  ASSERT_EQ(all.size(), 4000u);
  EXPECT_EQ(all.substr(0, 6), Text("r\x3Fo\x3Fw\x3F"));
  // Offset 3998 is the last cell, so these two bytes are its character and its attribute.
  console.WriteScreenBuffer(3998, "Z\x1E");
  EXPECT_EQ(pc.CharAt(25, 80), 'Z');
  EXPECT_EQ(pc.AttributeAt(25, 80), 0x1E);
  // Both calls run one byte past the end: 3999 + 2 and 1 + 4000 are each 4001.
  EXPECT_EQ(vpc::RunErrorOf([&] { console.WriteScreenBuffer(3999, "ab"); }), 5);
  EXPECT_EQ(vpc::RunErrorOf([&] { console.ReadScreenBuffer(1, 4000); }), 5);
}

TEST_F(TextConsoleTest, ResetTakesTheDisplayAndHandBackRestoresIt) {
  pc.cursor = {26, 1};  // parked below the screen
  pc.shape = {0, 13, true};
  // A colour other than the default, so that the check for 07h proves the reset set it.
  console.SetColor(14, 1);
  console.ResetConsole();
  // The reset keeps the parked row as it is; only output pulls it onto the screen.
  EXPECT_EQ(console.CursorRow(), 26);
  EXPECT_EQ(console.CurrentColor(), 0x07);
  EXPECT_FALSE(pc.shape.visible);
  console.NewLine();  // output from off the screen lands on it
  EXPECT_EQ(console.CursorRow(), 25);
  console.Locate(3, 4);
  console.HandBackCursor();
  EXPECT_EQ(pc.cursor, (CursorPosition{3, 4}));
  EXPECT_EQ(pc.shape, (CursorShape{0, 13, true}));
}

}  // namespace
}  // namespace zcg
