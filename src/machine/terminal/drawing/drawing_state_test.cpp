#include "machine/terminal/drawing/drawing_state.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/terminal/cells/cell_grid.h"
#include "machine/terminal/drawing/cell_bytes.h"
#include "machine/terminal/drawing/renderer.h"
#include "machine/terminal/drawing/testing/shown_terminal.h"

namespace zcg::terminal {
namespace {

constexpr int kTerminalRows = 30;
constexpr int kTerminalColumns = 100;

// DECSC and DECRC, which only the application may send.
const std::string kSaveCursor{'\x1b', '7'};
const std::string kRestoreCursor{'\x1b', '8'};

std::string At(int row1, int column1) {
  return "\x1b[" + std::to_string(row1) + ";" + std::to_string(column1) + "H";
}

// The application's screen under every row of the table: text in colours
// on every row, an erased stretch in blue, and wide characters that the
// window's edges cut at either placement below (its left edge at column 10
// or 20, its right one at 89).
std::string ApplicationScreen() {
  std::string bytes;
  for (int row = 0; row < kTerminalRows; ++row) {
    bytes += At(row + 1, 1) + "\x1b[3" + std::to_string(row % 8) + "m";
    for (int column = 0; column < 95; ++column)
      bytes += static_cast<char>('A' + (row + column) % 26);
  }
  bytes += "\x1b[44m" + At(12, 30) + "\x1b[20X";
  bytes += "\x1b[m\x1b[1m" + At(7, 10) + "中" + At(8, 90) + "文" + At(9, 20) + "字";
  bytes += At(10, 10) + "\x1b[45m字" + At(10, 90) + "字";
  return bytes + "\x1b[m\x1b[H";
}

void Put(Frame& frame, int row, int column, std::u32string_view text, CellStyle style) {
  for (const char32_t c : text) frame.cells[CellIndex(row, column++)] = DisplayCell{{c}, 1, style};
}

// The pop-up as two frames: every cell drawn, the edges and a wide
// character at the right one among them, a cursor in a style of its own;
// then a box in the middle over erased cells, a row erased to its end, and
// the cursor hidden.
std::vector<Frame> PopUp() {
  CellStyle box;
  box.foreground = Colour::Indexed(14);
  box.background = Colour::Indexed(4);
  Frame full;
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column)
      full.cells[CellIndex(row, column)] =
          DisplayCell{{static_cast<char32_t>(U'a' + (row + column) % 26)}, 1, box};
  for (int row : {0, 12, 24}) {
    full.cells[CellIndex(row, 78)] = DisplayCell{{U'中'}, 2, box};
    full.cells[CellIndex(row, 79)] = DisplayCell{{}, 0, box};
  }
  full.cursor = {12, 40, true, CursorStyle{CursorShapeKind::kBar, false}};

  Frame menu = full;
  for (int row = 8; row < 17; ++row)
    for (int column = 25; column < 55; ++column) menu.cells[CellIndex(row, column)] = {};
  Put(menu, 10, 30, U"│ Main Menu │", box);
  for (int column = 50; column < kColumns; ++column) menu.cells[CellIndex(20, column)] = {};
  menu.cursor.visible = false;
  return {full, menu};
}

// What the application left, on the screen above, is given back so exactly
// that what it writes next lands as it would have without the pop-up: one
// terminal sees the pop-up drawn and given back between the application's
// bytes, the other never does, and both end alike.
TEST(DrawingState, WhatTheApplicationWritesNextLandsAsWithoutThePopUp) {
  CellStyle green;
  green.foreground = Colour::Indexed(2);
  CellStyle hiddenInColours;
  hiddenInColours.conceal = true;
  hiddenInColours.foreground = Colour::Indexed(1);
  hiddenInColours.background = Colour::Indexed(5);
  CellStyle loud;
  loud.bold = true;
  loud.faint = true;
  loud.overline = true;
  loud.foreground = Colour::Rgb(10, 20, 30);
  loud.background = Colour::Indexed(200);
  CellStyle concealed;
  concealed.conceal = true;
  concealed.background = Colour::Indexed(4);

  struct Row {
    const char* label;
    std::string bytes;
    std::function<void(ScreenState&)> state;  // beyond the cursor, as the shadow reads it
  };
  const auto margins = [](ScreenState& s) {
    s.leftRightMarginMode = true;
    s.left = 9;
    s.right = 59;
  };
  const auto region = [](ScreenState& s) {
    s.top = 4;
    s.bottom = 19;
  };
  const std::vector<Row> rows = {
      {"a prompt", At(15, 20) + "prompt$ ", [](ScreenState&) {}},
      {"origin mode in a region", "\x1b[5;20r\x1b[?6h\x1b[3;4Hab",
       [&](ScreenState& s) {
         region(s);
         s.origin = true;
       }},
      {"insert mode", At(10, 5) + "\x1b[4h", [](ScreenState& s) { s.insert = true; }},
      {"new-line mode", At(10, 5) + "\x1b[20h", [](ScreenState& s) { s.newLine = true; }},
      {"G0 DEC line drawing", "\x1b(0" + At(11, 1) + "lqqk",
       [](ScreenState& s) { s.charsets[0] = "0"; }},
      {"G1 DEC line drawing shifted in", "\x1b)0\x0e" + At(11, 1) + "lqqk",
       [](ScreenState& s) {
         s.charsets[1] = "0";
         s.gl = 1;
       }},
      {"G3 DEC line drawing by LS3", "\x1b+0\x1bo" + At(11, 1) + "lqqk",
       [](ScreenState& s) {
         s.charsets[3] = "0";
         s.gl = 3;
       }},
      {"autowrap off, at the last column", "\x1b[?7l" + At(20, 1) + std::string(105, 'w'),
       [](ScreenState& s) { s.autowrap = false; }},
      {"left and right margins", "\x1b[?69h\x1b[10;60s\x1b[3;15Hm", margins},
      {"margins on every side, origin mode", "\x1b[5;20r\x1b[?69h\x1b[10;60s\x1b[?6h\x1b[2;3Hq",
       [&](ScreenState& s) {
         region(s);
         margins(s);
         s.origin = true;
       }},
      {"a pending wrap", At(13, 1) + "\x1b[32m" + std::string(100, 'p'),
       [&](ScreenState& s) {
         s.pendingWrap = true;
         s.pen = green;
       }},
      {"a pending wrap after a wide character", At(14, 99) + "中",
       [](ScreenState& s) { s.pendingWrap = true; }},
      {"a pending wrap in origin mode", "\x1b[5;20r\x1b[?6h\x1b[10;1H" + std::string(100, 'o'),
       [&](ScreenState& s) {
         region(s);
         s.origin = true;
         s.pendingWrap = true;
       }},
      {"a pending wrap on a concealed cell", At(17, 100) + "\x1b[8;31;45mz",
       [&](ScreenState& s) {
         s.pendingWrap = true;
         s.pen = hiddenInColours;
       }},
      {"a pending wrap, then insert mode", At(18, 1) + std::string(100, 'i') + "\x1b[4h",
       [](ScreenState& s) {
         s.pendingWrap = true;
         s.insert = true;
       }},
      {"a pen in colours, bold, faint and overlined",
       At(21, 5) + "\x1b[1;2;53;38;2;10;20;30;48;5;200mS", [&](ScreenState& s) { s.pen = loud; }},
      {"a concealed pen", At(22, 5) + "\x1b[8;44mhid", [&](ScreenState& s) { s.pen = concealed; }},
      {"a hidden cursor", At(23, 40) + "\x1b[?25l",
       [](ScreenState& s) { s.cursorVisible = false; }},
      {"a saved cursor", At(22, 33) + "\x1b[33m" + kSaveCursor + At(1, 1) + "\x1b[m",
       [](ScreenState&) {}},
      {"a cursor style", "\x1b[3 q",
       [](ScreenState& s) {
         s.cursorStyle = CursorStyle{CursorShapeKind::kUnderline, true};
       }},
  };
  // Landing on the next row, by a line feed, at a CUP, wrapping or not,
  // and at the saved cursor.
  const std::string next =
      "XYq\r\nZ" + At(3, 5) + "W" + std::string(110, 'a') + kRestoreCursor + "V";
  struct Placement {
    int top, left;
  };
  const std::vector<Placement> placements = {{3, 10}, {5, 20}};

  for (const Placement& placement : placements) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.label) + " under a window at " + std::to_string(placement.top) +
                   ", " + std::to_string(placement.left));
      ShownTerminal withPopUp(kTerminalRows, kTerminalColumns);
      ShownTerminal without(kTerminalRows, kTerminalColumns);
      const std::string application = ApplicationScreen() + row.bytes;
      withPopUp.Feed(application);
      without.Feed(application);

      const CellGrid grid = withPopUp.Grid();
      ScreenState state = BlankState(kTerminalRows, kTerminalColumns);
      state.cursorRow = withPopUp.Cursor().row;
      state.cursorColumn = withPopUp.Cursor().column;
      row.state(state);
      DisplayCells shown;
      CopyWindow(grid, placement.top, placement.left, shown);
      Renderer renderer;
      renderer.Begin(shown, placement.top, placement.left, state);
      withPopUp.Feed(EnterDrawing(state));
      for (const Frame& frame : PopUp()) {
        withPopUp.Feed(renderer.Render(frame));
        DisplayCells seen;
        CopyWindow(withPopUp.Grid(), placement.top, placement.left, seen);
        EXPECT_EQ(seen, frame.cells) << "the pop-up as drawn";
      }
      withPopUp.Feed(renderer.GiveBack(grid));
      const std::string leave = LeaveDrawing(state, grid, renderer.CursorStyleChanged());
      withPopUp.Feed(leave);
      EXPECT_TRUE(leave.ends_with(CursorStyleSequence(state.cursorStyle)))
          << testing::PrintToString(leave);

      EXPECT_EQ(CellsApart(withPopUp.Grid(), grid), "") << "given back";
      EXPECT_EQ(withPopUp.Cursor(), without.Cursor()) << "given back";
      withPopUp.Feed(next);
      without.Feed(next);
      EXPECT_EQ(CellsApart(withPopUp.Grid(), without.Grid()), "") << "written next";
      EXPECT_EQ(withPopUp.Cursor(), without.Cursor()) << "written next";
    }
  }
}

// libvterm 0.1.4 wraps at the screen's edge only, not at a right margin,
// so the model above cannot show a pending wrap there; the bytes must.
TEST(DrawingState, LeavesAPendingWrapAtTheRightMarginInOriginMode) {
  ScreenState state = BlankState(kTerminalRows, kTerminalColumns);
  state.top = 4;
  state.bottom = 19;
  state.leftRightMarginMode = true;
  state.left = 9;
  state.right = 59;
  state.origin = true;
  state.cursorRow = 15;
  state.cursorColumn = 59;
  state.pendingWrap = true;
  state.gl = 2;
  CellGrid grid(kTerminalRows, kTerminalColumns);
  CellStyle green;
  green.foreground = Colour::Indexed(2);
  grid.At(15, 59) = DisplayCell{{U'r'}, 1, green};
  EXPECT_EQ(
      LeaveDrawing(state, grid, true),
      "\x1b[?69h\x1b[10;60s\x1b[?6h\x1b[?7h\x1b[12;51H\x1b[m\x1b[32mr\x1bn\x1b[m\x1b[?25h\x1b[0 q");
}

// Only what the application changed is undone before drawing, but for
// autowrap.
TEST(DrawingState, EntersWithOnlyTheChangesNeeded) {
  struct Row {
    const char* label;
    std::function<void(ScreenState&)> state;
    std::string_view bytes;
  };
  const std::vector<Row> rows = {
      {"as a terminal starts", [](ScreenState&) {}, "\x1b[?7l"},
      {"autowrap already off", [](ScreenState& s) { s.autowrap = false; }, "\x1b[?7l"},
      {"everything changed",
       [](ScreenState& s) {
         s.insert = s.origin = s.leftRightMarginMode = true;
         s.charsets[0] = "0";
         s.gl = 2;
       },
       "\x1b[4l\x1b[?6l\x1b[?7l\x1b[?69l\x1b(B\x0f"},
      {"another set designated, not shifted in", [](ScreenState& s) { s.charsets[1] = "0"; },
       "\x1b[?7l"},
      {"reverse screen mode", [](ScreenState& s) { s.reverseScreen = true; }, "\x1b[?5l\x1b[?7l"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    ScreenState state = BlankState(kTerminalRows, kTerminalColumns);
    row.state(state);
    EXPECT_EQ(EnterDrawing(state), row.bytes);
  }
}

}  // namespace
}  // namespace zcg::terminal
