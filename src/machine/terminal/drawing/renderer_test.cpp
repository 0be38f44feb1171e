#include "machine/terminal/drawing/renderer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "machine/terminal/cells/dos_cells.h"
#include "machine/terminal/shadow/output_scanner.h"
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

TEST(Renderer, AHighlightMoveSendsOnlyTheCellsThatChanged) {
  const Frame before = MenuWith(0);
  const Frame after = MenuWith(1);
  Renderer renderer;
  renderer.Reset(kRows, kColumns);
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

// The model is libvterm 0.1.4, which drops faint, conceal and overline; the
// scanner that keeps them for the hosted screen keeps them for it too.
class ModelShowingAll {
 public:
  void Feed(std::string_view bytes) {
    std::string kept;
    std::vector<ScanMark> marks;
    scanner_.Scan(bytes, kept, marks);
    model_.Feed(kept);
  }
  DisplayCells Screen() const { return model_.Screen(); }

 private:
  TerminalModel model_{kRows, kColumns};
  OutputScanner scanner_;
};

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
    renderer.Reset(kRows, kColumns);
    ModelShowingAll terminal;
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
  renderer.Reset(kRows, kColumns);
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
}

TEST(Renderer, DrawsNothingBeyondASmallerTerminal) {
  Frame frame;
  for (int row = 0; row < kRows; ++row) Put(frame, row, 0, std::u32string(kColumns, U'x'));
  Renderer renderer;
  renderer.Reset(20, 60);
  TerminalModel terminal(kRows, kColumns);
  terminal.Feed(renderer.Render(frame));
  for (int row = 1; row <= kRows; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(terminal.RowText(row), row <= 20 ? std::string(60, 'x') : "");
  }
}

TEST(Renderer, SynchronizesOnlyFramesThatSendSomething) {
  EXPECT_EQ(Synchronized(""), "");
  EXPECT_EQ(Synchronized("x"), "\x1b[?2026hx\x1b[?2026l");
}

}  // namespace
}  // namespace zcg::terminal
