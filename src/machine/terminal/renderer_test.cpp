/*
 * Checks what Renderer sends by feeding it to a TerminalModel and comparing the resulting screen,
 * damage and cursor with the frame asked for. Renderer sends differences from the frame before, so
 * each test calls Reset first and the model must get the output in order, or the two pictures
 * drift apart. The frames come from the real menu run on a virtual PC, or are built cell by cell
 * with Put and PutWide.
 */
#include "machine/terminal/renderer.h"

#include <gtest/gtest.h>

#include "console/runtime.h"
#include "control/state/globals.h"
#include "control/state/screen_snapshot.h"
#include "machine/terminal/dos_cells.h"
#include "machine/terminal/testing/terminal_model.h"
#include "machine/virtual/virtual_pc.h"
#include "menu/main_menu.h"

namespace zcg::terminal {
namespace {

Frame FrameOfCells(const std::array<std::uint8_t, kScreenBytes>& memory) {
  Frame frame;
  // Each cell takes two neighbouring bytes: cell 81 is read from bytes 162 and 163.
  for (int i = 0; i < kCells; ++i)
    frame.cells[i] = DisplayCellOf(DosCell{memory[2 * i], memory[2 * i + 1]});
  return frame;
}

// The program's own menu over a blank screen, once as it opens and once
// after the Down arrow.
std::pair<Frame, Frame> MenuBeforeAndAfterDown() {
  vpc::VirtualPc pc;
  GlobalsImage image;
  ProgramRuntime runtime(pc.Ports(), image);
  ResetConsole();
  SaveScreen();
  std::pair<Frame, Frame> frames;
  // The steps are laid down before MainMenu is called, in the order they should happen: picture,
  // Down, picture, Enter. The lambdas write into `frames` by reference, so it must outlive that
  // call.
  pc.Then([&] { frames.first = FrameOfCells(pc.cells); });
  pc.Press(vpc::keys::kDown);
  pc.Then([&] { frames.second = FrameOfCells(pc.cells); });
  pc.Press(vpc::keys::kEnter);
  std::int16_t choice = 1;
  MainMenu(choice);
  return frames;
}

// Gives each code point a cell of its own, so it suits neither wide characters nor combining
// marks.
void Put(Frame& frame, int row, int column, std::u32string_view text, CellStyle style = {}) {
  for (const char32_t c : text) {
    DisplayCell& cell = frame.cells[CellIndex(row, column++)];
    cell.chars = {c};
    cell.style = style;
  }
}

// A wide character is a pair: the left cell holds it with width 2, the right one is empty with
// width 0. Both must be set, since the screen is compared cell by cell.
void PutWide(Frame& frame, int row, int column, char32_t c) {
  frame.cells[CellIndex(row, column)] = DisplayCell{{c}, 2, {}};
  frame.cells[CellIndex(row, column + 1)] = DisplayCell{{}, 0, {}};
}

TEST(Renderer, AHighlightMoveSendsOnlyTheCellsThatChanged) {
  const auto [before, after] = MenuBeforeAndAfterDown();
  Renderer renderer;
  renderer.Reset(kRows, kColumns);
  TerminalModel terminal(kRows, kColumns);
  terminal.Feed(renderer.Render(before));
  // Drops the damage of the first full picture, so that the set taken later holds the move's
  // alone.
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
  // A base letter and its combining accent share one cell.
  rows.back().frame.cells[CellIndex(4, 0)].chars = {U'e', U'\x0301'};
  rows.push_back({"erased in blue", Frame{}});
  // These cells get a background but no text, which must survive as a coloured blank.
  for (int column = 20; column < 60; ++column)
    rows.back().frame.cells[CellIndex(7, column)].style = erased;
  rows.push_back({"last cell of the screen", Frame{}});
  Put(rows.back().frame, 24, 79, U"┘");

  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    Renderer renderer;
    renderer.Reset(kRows, kColumns);
    TerminalModel terminal(kRows, kColumns);
    // Every frame from every other, so each is reached from a real picture.
    for (const Row& from : rows) {
      // One renderer and one model last through the whole inner loop, so the way back from `row`
      // to the next `from` is drawn as well. Five frames give 25 pairs, five of them from a frame
      // to itself.
      terminal.Feed(renderer.Render(from.frame));
      terminal.Feed(renderer.Render(row.frame));
      EXPECT_EQ(terminal.Screen(), row.frame.cells) << "from " << from.label;
    }
    EXPECT_EQ(renderer.Render(row.frame), "") << "nothing changed";
  }
}

TEST(Renderer, PlacesAndStylesTheCursorOnlyWhenItIsShown) {
  Renderer renderer;
  renderer.Reset(kRows, kColumns);
  TerminalModel terminal(kRows, kColumns);
  Frame frame;
  frame.cursor = {4, 7, true, std::nullopt};
  terminal.Feed(renderer.Render(frame));
  EXPECT_EQ(terminal.CursorNow(), (TerminalModel::Cursor{4, 7, true}));
  EXPECT_FALSE(renderer.CursorStyleChanged()) << "the terminal's own style is left alone";

  frame.cursor = {9, 2, true, CursorStyle{CursorShapeKind::kBar, false}};
  const std::string styled = renderer.Render(frame);
  // In this sequence 5 is a blinking bar and 6 a steady one, so `blinking` being false must give
  // 6.
  EXPECT_NE(styled.find("\x1b[6 q"), std::string::npos) << testing::PrintToString(styled);
  EXPECT_TRUE(renderer.CursorStyleChanged());

  frame.cursor.visible = false;
  // `styled` has not been fed yet; it goes first, since the second output builds on it.
  terminal.Feed(styled + renderer.Render(frame));
  EXPECT_FALSE(terminal.CursorNow().visible);
  EXPECT_EQ(renderer.Render(frame), "");
}

TEST(Renderer, DrawsNothingBeyondASmallerTerminal) {
  Frame frame;
  for (int row = 0; row < kRows; ++row) Put(frame, row, 0, std::u32string(kColumns, U'x'));
  Renderer renderer;
  renderer.Reset(20, 60);
  // The model is larger than the size given to Reset, so output past row 20 or column 60 would
  // show up instead of being cut off.
  TerminalModel terminal(kRows, kColumns);
  terminal.Feed(renderer.Render(frame));
  for (int row = 1; row <= kRows; ++row) {
    SCOPED_TRACE(row);
    // RowText is asked from 1 while Put counts from 0: row 20 must hold 60 characters and row 21
    // none.
    EXPECT_EQ(terminal.RowText(row), row <= 20 ? std::string(60, 'x') : "");
  }
}

TEST(Renderer, SynchronizesOnlyFramesThatSendSomething) {
  EXPECT_EQ(Synchronized(""), "");
  EXPECT_EQ(Synchronized("x"), "\x1b[?2026hx\x1b[?2026l");
}

}  // namespace
}  // namespace zcg::terminal
