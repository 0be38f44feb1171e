#include "machine/terminal/left_text.h"

#include <gtest/gtest.h>

#include <string>

#include "machine/terminal/testing/terminal_model.h"

namespace zcg::terminal {
namespace {

// What the console does to the program's screen for one line of text at
// the cursor: the characters, then a new line, scrolling at the bottom.
void PrintLine(ProgramScreen& program, CursorPosition& cursor, const std::string& text) {
  for (const char c : text) {
    const auto offset = 2 * static_cast<std::size_t>(CellIndex(cursor.row - 1, cursor.column - 1));
    program.Memory()[offset] = static_cast<std::uint8_t>(c);
    program.Memory()[offset + 1] = 0x07;
    ++cursor.column;
  }
  cursor.column = 1;
  if (cursor.row == kRows) {
    program.ScrollUp(0x07);
  } else {
    ++cursor.row;
  }
}

struct Case {
  const char* label;
  int terminalRows;
  int promptRow;                   // 0-based, where "$ " stands with the cursor after it
  std::vector<std::string> lines;  // printed from a new line below the prompt
  std::vector<std::pair<int, std::string>> rowsAfter;  // 1-based rows of the terminal
  TerminalModel::Cursor cursorAfter;
};

// The farewell goes below the prompt: the terminal scrolls only when the
// prompt was on its own last row, whatever the window's rows did.
TEST(TextLeftBy, WritesWhatTheProgramLeftFromTheCursorAndScrollsOnlyAtTheTerminalsEnd) {
  const Case cases[] = {
      {"below a prompt at the top",
       25,
       0,
       {"bye", "now"},
       {{1, "$"}, {2, "bye"}, {3, "now"}},
       {3, 0, true}},
      {"a prompt on the last row scrolls",
       25,
       24,
       {"bye", "now"},
       {{18, "row 21"}, {21, "row 24"}, {22, "$"}, {23, "bye"}, {24, "now"}},
       {24, 0, true}},
      {"the window's last row, with rows below it on the terminal",
       40,
       24,
       {"bye", "now"},
       {{24, "row 24"}, {25, "$"}, {26, "bye"}, {27, "now"}},
       {27, 0, true}},
      {"nothing printed", 25, 10, {}, {{11, "$"}}, {10, 2, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TerminalModel terminal(c.terminalRows, kColumns);
    for (int row = 0; row < c.promptRow; ++row)
      terminal.Feed("row " + std::to_string(row + 1) + "\r\n");
    terminal.Feed("$ ");
    DisplayCells window(kCells);
    for (int row = 0; row < kRows; ++row)
      for (int column = 0; column < kColumns; ++column)
        window[static_cast<std::size_t>(CellIndex(row, column))] = terminal.Cell(row, column);
    ProgramScreen program;
    program.TakeFrom(window);
    const CursorPosition wake{c.promptRow + 1, 3};
    CursorPosition cursor = wake;
    if (!c.lines.empty()) PrintLine(program, cursor, "");
    for (const std::string& line : c.lines) PrintLine(program, cursor, line);

    terminal.Feed(TextLeftBy(program, window, wake, cursor));
    for (const auto& [row, text] : c.rowsAfter) EXPECT_EQ(terminal.RowText(row), text) << row;
    EXPECT_EQ(terminal.CursorNow(), c.cursorAfter);
  }
}

// On a light background the program's texts must look as any program's
// output does, and copying them from the screen must give their text: real
// blanks between the words, the terminal's default colours, and the
// application's cells beside them stepped over, not rewritten.
TEST(TextLeftBy, WritesPlainTextWithRealBlanksInTheDefaultColours) {
  struct Row {
    const char* label;
    std::string before;  // the terminal's row 1 at the wake; the cursor after it
    std::string line;    // printed from a new line
    std::string bytes;   // what goes to the terminal
  };
  const Row rows[] = {
      {"words", "$ ", "Error 5 at pgm-ctr: 12", "\r\n\x1b[mError 5 at pgm-ctr: 12\r\n\x1b[m"},
      {"an indented line", "$ ", "   Deactivated", "\r\n\x1b[m   Deactivated\r\n\x1b[m"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    TerminalModel terminal(kRows, kColumns);
    terminal.Feed(r.before);
    DisplayCells window(kCells);
    for (int row = 0; row < kRows; ++row)
      for (int column = 0; column < kColumns; ++column)
        window[static_cast<std::size_t>(CellIndex(row, column))] = terminal.Cell(row, column);
    ProgramScreen program;
    program.TakeFrom(window);
    const CursorPosition wake{1, static_cast<int>(r.before.size()) + 1};
    CursorPosition cursor = wake;
    PrintLine(program, cursor, "");
    PrintLine(program, cursor, r.line);
    EXPECT_EQ(TextLeftBy(program, window, wake, cursor), r.bytes);
  }
}

}  // namespace
}  // namespace zcg::terminal
