#include "machine/terminal/drawing/renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "machine/terminal/cells/cell_grid.h"
#include "machine/terminal/cells/dos_cells.h"
#include "machine/terminal/cells/screen_state.h"
#include "machine/terminal/drawing/testing/shown_terminal.h"
#include "machine/terminal/testing/terminal_model.h"

namespace zcg::terminal {
namespace {

// An adapter's cell memory written by hand, code page 437 bytes and their
// attributes, so that a frame is read from it the way the terminal machine
// reads what a program left on its screen.
class CellMemory {
 public:
  CellMemory() {
    for (std::size_t i = 0; i < kScreenBytes; i += 2) {
      memory_[i] = ' ';
      memory_[i + 1] = 0x07;
    }
  }

  void Write(int row0, int column0, std::string_view bytes, std::uint8_t attribute) {
    for (const char byte : bytes) {
      const std::size_t at = 2 * static_cast<std::size_t>(CellIndex(row0, column0++));
      memory_[at] = static_cast<std::uint8_t>(byte);
      memory_[at + 1] = attribute;
    }
  }

  Frame ToFrame() const {
    Frame frame;
    for (int i = 0; i < kCells; ++i)
      frame.cells[i] = DisplayCellOf(DosCell{memory_[2 * i], memory_[2 * i + 1]});
    return frame;
  }

 private:
  std::array<std::uint8_t, kScreenBytes> memory_{};
};

// A boxed menu of four 13-column items in yellow on blue, laid out as the
// program's own, with item `chosen` (from 0) in blue on grey, and a title
// line in dark grey below.
Frame MenuWith(int chosen) {
  constexpr std::uint8_t kBox = 0x1E;
  constexpr std::uint8_t kHighlight = 0x71;
  constexpr std::array<std::string_view, 4> kItems = {" ASCII Chart ", " Number Conv ",
                                                      " EGA Colors  ", " Quit        "};
  // One line of the box: its two ends around 13 of one character. Built by
  // appending, since GCC 12 at -O3 warns falsely (-Wrestrict) on "x" + text.
  const auto line = [](char left, char fill, char right) {
    return std::string(1, left).append(13, fill).append(1, right);
  };
  CellMemory memory;
  memory.Write(9, 30, line('\xDA', '\xC4', '\xBF'), kBox);
  memory.Write(10, 30, "\xB3  Main Menu  \xB3", kBox);
  memory.Write(11, 30, line('\xC3', '\xC4', '\xB4'), kBox);
  for (int item = 0; item < 4; ++item) {
    memory.Write(12 + item, 30, line('\xB3', ' ', '\xB3'), kBox);
    memory.Write(12 + item, 31, kItems[item], item == chosen ? kHighlight : kBox);
  }
  memory.Write(16, 30, line('\xC0', '\xC4', '\xD9'), kBox);
  memory.Write(23, 35, "Title line", 0x08);
  return memory.ToFrame();
}

void Put(Frame& frame, int row, int column, std::u32string_view text, CellStyle style = {}) {
  for (const char32_t c : text) {
    DisplayCell& cell = frame.cells[CellIndex(row, column++)];
    cell.chars = {c};
    cell.style = style;
  }
}

void PutWide(Frame& frame, int row, int column, char32_t c) {
  frame.cells[CellIndex(row, column)] = DisplayCell{{c}, 2, {}};
  frame.cells[CellIndex(row, column + 1)] = DisplayCell{{}, 0, {}};
}

Frame FilledWith(char32_t c) {
  Frame frame;
  for (int row = 0; row < kRows; ++row) Put(frame, row, 0, std::u32string(kColumns, c));
  return frame;
}

// An application's screen of that size with `c` in every cell.
std::string Fill(int rows, int columns, char c) {
  std::string bytes;
  for (int row = 0; row < rows; ++row)
    bytes += "\x1b[" + std::to_string(row + 1) + "H" + std::string(columns, c);
  return bytes + "\x1b[H";
}

// A renderer over the blank screen of a terminal the window's size.
void BeginOverBlank(Renderer& renderer) {
  renderer.Begin(DisplayCells(kCells), 0, 0, BlankState(kRows, kColumns));
}

// A renderer over what `terminal` shows, the window's top left at (top, left).
CellGrid BeginOver(Renderer& renderer, const ShownTerminal& terminal, int top, int left) {
  const CellGrid grid = terminal.Grid();
  DisplayCells shown;
  CopyWindow(grid, top, left, shown);
  ScreenState state = BlankState(grid.rows, grid.columns);
  state.cursorRow = terminal.Cursor().row;
  state.cursorColumn = terminal.Cursor().column;
  renderer.Begin(shown, top, left, state);
  return grid;
}

TEST(Renderer, AHighlightMoveSendsOnlyTheCellsThatChanged) {
  const Frame before = MenuWith(0);
  const Frame after = MenuWith(1);
  Renderer renderer;
  BeginOverBlank(renderer);
  TerminalModel terminal(kRows, kColumns);
  terminal.Feed(renderer.Render(before));
  terminal.TakeDamage();

  const std::string move = renderer.Render(after);
  terminal.Feed(move);

  std::set<std::pair<int, int>> changed;
  for (int i = 0; i < kCells; ++i)
    if (before.cells[i] != after.cells[i]) changed.insert({i / kColumns, i % kColumns});
  EXPECT_EQ(changed.size(), 2u * 13);  // two item texts, frame untouched
  EXPECT_EQ(terminal.TakeDamage(), changed);
  EXPECT_EQ(terminal.Screen(), after.cells);
  // Two moves, two colour changes, 26 characters.
  EXPECT_LE(move.size(), 60u) << testing::PrintToString(move);
}

TEST(Renderer, TheTerminalShowsEachFrameExactly) {
  CellStyle rgb;
  rgb.foreground = Colour::Rgb(255, 128, 0);
  rgb.background = Colour::Indexed(236);
  rgb.underline = 1;
  CellStyle loud;
  loud.bold = true;
  loud.italic = true;
  loud.reverse = true;
  loud.strike = true;
  loud.foreground = Colour::Indexed(12);
  CellStyle erased;
  erased.background = Colour::Indexed(4);
  CellStyle bold, faint, boldFaint, hidden, overlined;
  bold.bold = boldFaint.bold = true;
  faint.faint = boldFaint.faint = overlined.faint = true;
  hidden.conceal = true;
  hidden.background = Colour::Indexed(1);
  overlined.overline = true;
  struct Row {
    const char* label;
    Frame frame;
  };
  std::vector<Row> rows;
  rows.push_back({"blank", Frame{}});
  rows.push_back({"text in colours", Frame{}});
  Put(rows.back().frame, 0, 0, U"plain ");
  Put(rows.back().frame, 0, 6, U"rgb and 256", rgb);
  Put(rows.back().frame, 24, 70, U"loud end.", loud);
  rows.push_back({"wide characters and marks", Frame{}});
  PutWide(rows.back().frame, 3, 10, U'中');
  PutWide(rows.back().frame, 3, 12, U'文');
  Put(rows.back().frame, 3, 14, U"ok");
  rows.back().frame.cells[CellIndex(4, 0)].chars = {U'e', U'\x0301'};
  rows.push_back({"erased in blue", Frame{}});
  for (int column = 20; column < 60; ++column)
    rows.back().frame.cells[CellIndex(7, column)].style = erased;
  rows.push_back({"last cell of the screen", Frame{}});
  Put(rows.back().frame, 24, 79, U"┘");
  // Bold and faint end together: each change from one to the next.
  rows.push_back({"faint beside bold, concealed and overlined", Frame{}});
  Put(rows.back().frame, 0, 0, U"BF", boldFaint);
  Put(rows.back().frame, 0, 2, U"B", bold);
  Put(rows.back().frame, 0, 3, U"BF", boldFaint);
  Put(rows.back().frame, 0, 5, U"F", faint);
  Put(rows.back().frame, 0, 6, U"B", bold);
  Put(rows.back().frame, 0, 7, U"plain");
  Put(rows.back().frame, 0, 12, U"secret", hidden);
  Put(rows.back().frame, 0, 18, U"over", overlined);

  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    Renderer renderer;
    BeginOverBlank(renderer);
    ShownTerminal terminal(kRows, kColumns);
    // Every frame from every other, so each is reached from a real picture.
    for (const Row& from : rows) {
      terminal.Feed(renderer.Render(from.frame));
      terminal.Feed(renderer.Render(row.frame));
      EXPECT_EQ(terminal.Screen(), row.frame.cells) << "from " << from.label;
    }
    EXPECT_EQ(renderer.Render(row.frame), "") << "nothing changed";
  }
}

TEST(Renderer, PlacesAndStylesTheCursorOnlyWhenItIsShown) {
  Renderer renderer;
  BeginOverBlank(renderer);
  TerminalModel terminal(kRows, kColumns);
  Frame frame;
  frame.cursor = {4, 7, true, std::nullopt};
  terminal.Feed(renderer.Render(frame));
  EXPECT_EQ(terminal.CursorNow(), (TerminalModel::Cursor{4, 7, true}));
  EXPECT_FALSE(renderer.CursorStyleChanged()) << "the terminal's own style is left alone";

  frame.cursor = {9, 2, true, CursorStyle{CursorShapeKind::kBar, false}};
  const std::string styled = renderer.Render(frame);
  EXPECT_NE(styled.find("\x1b[6 q"), std::string::npos) << testing::PrintToString(styled);
  EXPECT_TRUE(renderer.CursorStyleChanged());

  frame.cursor.visible = false;
  terminal.Feed(styled + renderer.Render(frame));
  EXPECT_FALSE(terminal.CursorNow().visible);
  EXPECT_EQ(renderer.Render(frame), "");

  BeginOverBlank(renderer);
  EXPECT_FALSE(renderer.CursorStyleChanged()) << "counted from each wake";
}

// The window stands where it is put, and what of it lies beyond the
// terminal's edge is never drawn; the application's cells around it stay.
TEST(Renderer, DrawsTheWindowAtItsPlaceClippedToTheTerminal) {
  struct Row {
    const char* label;
    int rows, columns, top, left;
  };
  const Row rows[] = {
      {"the terminal's size, at its corner", kRows, kColumns, 0, 0},
      {"inside a larger terminal", 30, 100, 3, 10},
      {"at a larger terminal's bottom right corner", 30, 100, 5, 20},
      {"cut by a smaller terminal", 20, 70, 5, 15},
      {"narrower than the window", 40, 60, 2, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    ShownTerminal terminal(row.rows, row.columns);
    terminal.Feed(Fill(row.rows, row.columns, 'o'));
    Renderer renderer;
    BeginOver(renderer, terminal, row.top, row.left);
    Frame frame = FilledWith(U'x');
    frame.cursor = {kRows - 1, kColumns - 1, true, std::nullopt};
    terminal.Feed(renderer.Render(frame));
    for (int r = 0; r < row.rows; ++r) {
      std::string expected(static_cast<std::size_t>(row.columns), 'o');
      if (r >= row.top && r < row.top + kRows)
        for (int c = row.left; c < std::min(row.columns, row.left + kColumns); ++c)
          expected[static_cast<std::size_t>(c)] = 'x';
      EXPECT_EQ(terminal.RowText(r + 1), expected) << "row " << r;
    }
  }
}

// EL would erase the application's cells right of the window with the
// window's: only where the window ends with the terminal's rows is it the
// shorter ECH.
TEST(Renderer, ErasesToTheRowsEndOnlyWhereTheWindowEndsWithTheTerminal) {
  struct Row {
    const char* label;
    int left;
    bool erasesToEnd;
  };
  const Row rows[] = {
      {"application's cells on the right", 10, false},
      {"window at the right edge", 20, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    ShownTerminal terminal(30, 100);
    terminal.Feed(Fill(30, 100, 'o'));
    Renderer renderer;
    BeginOver(renderer, terminal, 2, row.left);
    Frame frame = FilledWith(U'x');
    for (int column = 40; column < kColumns; ++column)
      frame.cells[CellIndex(6, column)] = DisplayCell{};
    const std::string bytes = renderer.Render(frame);
    terminal.Feed(bytes);
    EXPECT_EQ(bytes.find("\x1b[K") != std::string::npos, row.erasesToEnd)
        << testing::PrintToString(bytes);
    const std::string expected = std::string(static_cast<std::size_t>(row.left), 'o') +
                                 std::string(40, 'x') + std::string(40, ' ') +
                                 std::string(static_cast<std::size_t>(20 - row.left), 'o');
    EXPECT_EQ(terminal.RowText(9), expected.substr(0, expected.find_last_not_of(' ') + 1));
  }
}

// A terminal erases a cell to its colours and underline alone: an
// application's blank that is faint, concealed or overlined is written as
// a space in its style, or its overline would not show.
TEST(Renderer, BlanksKeepWhatAnEraseWouldDrop) {
  CellStyle faint, hidden, overlined, underlined;
  faint.faint = true;
  hidden.conceal = true;
  hidden.background = Colour::Indexed(1);
  overlined.overline = true;
  overlined.foreground = Colour::Indexed(3);
  underlined.underline = 1;
  const std::pair<const char*, CellStyle> rows[] = {{"faint", faint},
                                                    {"concealed", hidden},
                                                    {"overlined", overlined},
                                                    {"underlined", underlined}};
  for (const auto& [label, style] : rows) {
    SCOPED_TRACE(label);
    ShownTerminal terminal(kRows, kColumns);
    terminal.Feed(Fill(kRows, kColumns, 'o'));
    Renderer renderer;
    BeginOver(renderer, terminal, 0, 0);
    Frame frame = FilledWith(U'x');
    for (int column = 40; column < kColumns; ++column)
      frame.cells[CellIndex(6, column)] = DisplayCell{{}, 1, style};
    terminal.Feed(renderer.Render(frame));
    for (int column = 40; column < kColumns; ++column) {
      const DisplayCell shown = terminal.Screen()[CellIndex(6, column)];
      EXPECT_TRUE(shown.chars[0] == 0 || shown.chars[0] == U' ') << column;
      EXPECT_EQ(shown.style, style) << column;
    }
  }
}

// Drawing over half of a wide character the window's edge cuts takes the
// half outside with it; the give-back writes the character whole again,
// and leaves alone what drawing never touched.
TEST(Renderer, TheGiveBackMendsWideCharactersTheWindowsEdgesCut) {
  const std::string application =
      Fill(30, 100, 'o') + "\x1b[4;10H\x1b[31m中\x1b[5;90H\x1b[44m文\x1b[6;10H字\x1b[6;90H字\x1b[m";
  struct Row {
    const char* label;
    int firstColumn, lastColumn;  // of the window's, drawn over on every row
  };
  const Row rows[] = {
      {"both edges drawn over", 0, kColumns - 1},
      {"the left edge drawn over", 0, 0},
      {"the right edge drawn over", kColumns - 1, kColumns - 1},
      {"inside only", 1, kColumns - 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    ShownTerminal terminal(30, 100);
    terminal.Feed(application);
    Renderer renderer;
    const CellGrid before = BeginOver(renderer, terminal, 0, 10);
    Frame frame;
    CopyWindow(before, 0, 10, frame.cells);
    for (int r = 0; r < kRows; ++r)
      for (int c = row.firstColumn; c <= row.lastColumn; ++c)
        frame.cells[CellIndex(r, c)] = DisplayCell{{U'x'}, 1, {}};
    terminal.Feed(renderer.Render(frame));
    const std::string back = renderer.GiveBack(before);
    terminal.Feed(back);
    EXPECT_EQ(terminal.Grid(), before);
    // Only what was cut and drawn over is mended.
    EXPECT_EQ(back.find("中") != std::string::npos, row.firstColumn == 0);
    EXPECT_EQ(back.find("文") != std::string::npos, row.lastColumn == kColumns - 1);
  }
}

TEST(Renderer, OnceTheWindowIsForgottenDrawsEveryCell) {
  ShownTerminal terminal(30, 100);
  terminal.Feed(Fill(30, 100, 'o'));
  Renderer renderer;
  BeginOver(renderer, terminal, 3, 10);
  const Frame frame = MenuWith(2);
  terminal.Feed(renderer.Render(frame));
  // Whatever a resize made of the window (terminals reflow, trim or keep it),
  // the renderer knows none of it.
  terminal.Feed("\x1b[14;16r" + Fill(30, 100, '?'));
  renderer.Forget(3, 10, 30, 100);
  terminal.Feed(renderer.Render(frame));
  DisplayCells window;
  CopyWindow(terminal.Grid(), 3, 10, window);
  EXPECT_EQ(window, frame.cells);
}

// What a signal writes mid-frame trusts nothing the renderer sent: over a
// window a cut frame left in any state (here: another pen, another region,
// the cursor anywhere, the cells overwritten), it brings back every cell and
// the wide characters the window's edges cut, and leaves the renderer's own
// view of the terminal as it was.
TEST(Renderer, TheGiveBackInFullBringsBackTheWindowWhateverItShows) {
  const std::string application =
      Fill(30, 100, 'o') + "\x1b[4;10H\x1b[31m中\x1b[5;90H\x1b[44m文\x1b[m";
  ShownTerminal terminal(30, 100);
  terminal.Feed(application);
  Renderer renderer;
  const CellGrid before = BeginOver(renderer, terminal, 0, 10);
  const Frame frame = MenuWith(2);
  terminal.Feed(renderer.Render(frame));
  const std::string whole = renderer.GiveBackInFull(before);
  terminal.Feed("\x1b[35;42m\x1b[7;7H" + Fill(30, 100, '?') + "\x1b[3;20r\x1b[9;3H\x1b[1;33m");
  terminal.Feed(whole);
  DisplayCells window;
  CopyWindow(terminal.Grid(), 0, 10, window);
  DisplayCells wanted;
  CopyWindow(before, 0, 10, wanted);
  EXPECT_EQ(window, wanted);
  EXPECT_EQ(terminal.Grid().At(3, 9).chars[0], U'中') << "the cut character, mended";
  EXPECT_EQ(renderer.Render(frame), "") << "the renderer still knows its frame is shown";
}

// A row of double width shows only the first half of the window's cells on
// it, and the rest would pile up in its last column: the window makes each
// such row single-width for its frames, and makes it as it was once its
// cells are back.
TEST(Renderer, DrawsRowsOfDoubleSizeSingleWidthAndPutsThemBack) {
  ShownTerminal terminal(30, 100);
  terminal.Feed(Fill(30, 100, 'o') + "\x1b[5H\x1b#6\x1b[7H\x1b#3\x1b[8H\x1b#4\x1b[H");
  Renderer renderer;
  const CellGrid before = terminal.Grid();
  DisplayCells shown;
  CopyWindow(before, 2, 10, shown);
  ScreenState state = BlankState(30, 100);
  state.sizedLines = {{4}, {6, SizedLine::kDoubleTop}, {7, SizedLine::kDoubleBottom}, {29}};
  renderer.Begin(shown, 2, 10, state);
  const std::string frame = renderer.Render(MenuWith(2));
  const std::size_t firstCell = frame.find("\x1b[3;11H");
  EXPECT_EQ(std::count(frame.begin(), frame.begin() + firstCell, '#'), 3)
      << "the rows in the window alone, before any cell";
  terminal.Feed(frame);
  const std::string back = renderer.GiveBack(before);
  EXPECT_TRUE(back.ends_with("\x1b#6\n\n\x1b#3\n\x1b#4")) << testing::PrintToString(back);
  terminal.Feed(back);
  const CellGrid after = terminal.Grid();
  for (int row = 0; row < 30; ++row)
    for (int column = 0; column < 100; ++column)
      ASSERT_EQ(after.At(row, column), before.At(row, column)) << row << ", " << column;
}

TEST(Renderer, SynchronizesOnlyFramesThatSendSomething) {
  EXPECT_EQ(Synchronized(""), "");
  EXPECT_EQ(Synchronized("x"), "\x1b[?2026hx\x1b[?2026l");
}

}  // namespace
}  // namespace zcg::terminal
