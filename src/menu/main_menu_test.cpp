/*
 * Tests MainMenu and CenterText on a virtual PC whose screen is filled with known content. Each
 * menu test queues its checks and keys as a script first, because MainMenu returns only after a
 * key has ended it; the checks run while it waits for the next key. Afterwards the tests compare
 * the choice and the cells, which must equal the copy taken before the menu drew.
 */
#include "menu/main_menu.h"

#include "console/runtime.h"
#include "machine/virtual/testing/test_support.h"
#include "menu/center_text.h"
#include "state/globals.h"
#include "state/screen_snapshot.h"

namespace zcg::vpc {
namespace {

// The menu alone over a known application screen, as the main loop calls it.
class MainMenuTest : public testing::Test {
 protected:
  // The copy is taken as soon as the screen is filled. SaveScreen must come before the first
  // MainMenu, which restores that snapshot and takes none itself, so one snapshot serves every row
  // of the key table.
  MainMenuTest() {
    FillApplicationScreen(pc);
    application = pc.cells;
    ResetConsole();
    SaveScreen();
  }

  VirtualPc pc;
  std::array<std::uint8_t, kScreenBytes> application{};
  GlobalsImage image;
  ProgramRuntime runtime{pc.Ports(), image};
};

// The window with the first item highlighted.
constexpr std::string_view kWindow = R"(
  ┌─────────────┐
  │  Main Menu  │
  ├─────────────┤
  │ ASCII Chart │
  │ Number Conv │
  │ EGA Colors  │
  │ Quit        │
  └─────────────┘
)";

constexpr std::string_view kWindowColors = R"(
  YYYYYYYYYYYYYYY
  YYYYYYYYYYYYYYY
  YYYYYYYYYYYYYYY
  YhhhhhhhhhhhhhY
  YYYYYYYYYYYYYYY
  YYYYYYYYYYYYYYY
  YYYYYYYYYYYYYYY
  YYYYYYYYYYYYYYY
)";

TEST_F(MainMenuTest, DrawsTheWindowAndLinesOverTheApplication) {
  const ExpectedScreen want = ApplicationScreenWith({
      {10, 31, kWindow, kWindowColors},
      {24, 23, " ZCG - Zentrix Coder's Pocket Guide ", "dddddddddddddddddddddddddddddddddddd"},
      {25, 11, " Made by Zentrix Software - ZCG Copyright (C) 2026 Zentrix. ",
       "dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd"},
  });
  pc.Then([&] {
    EXPECT_TRUE(ScreenMatches(pc.ScreenText(), want.text));
    EXPECT_TRUE(ScreenMatches(pc.ColorLayer(StandardLegend()), want.colors));
    // The bottom border is on row 17 and ends with a new line, which leaves the cursor at row 18,
    // column 1.
    EXPECT_EQ((CursorPosition{CursorRow(), CursorColumn()}), (CursorPosition{18, 1}));
  });
  pc.Press(keys::kEnter);
  std::int16_t choice = 1;
  MainMenu(choice);
  EXPECT_EQ(choice, 1);
  EXPECT_EQ(pc.cells, application);
  EXPECT_EQ(pc.Ports().video.CursorAt(), (CursorPosition{18, 1}));
}

// Gives the item that has a highlighted cell, 0 for none and -1 when more than one item has some:
// cells on items 2 and 3 set found to 2, then to -1, where it stays.
int Highlighted(const VirtualPc& pc) {
  int found = 0;
  for (int item = 1; item <= 4; ++item) {
    for (int column = 32; column <= 44; ++column) {
      const std::uint8_t attribute = pc.AttributeAt(12 + item, column);
      if (attribute == 0x71 && found != item) found = found == 0 ? item : -1;
    }
  }
  return found;
}

TEST_F(MainMenuTest, MovesTheHighlightAndEndsOnEnterOrQ) {
  struct Row {
    const char* label;
    std::int16_t entry;
    std::vector<Keystroke> typed;  // Enter follows unless the keys end the menu
    std::int16_t choice;
  };
  // Left, Left, Right from 2 goes 1, 4, 1, so that row crosses the wrap both ways.
  const Row rows[] = {
      {"Up wraps from 1 to 4", 1, {keys::kUp}, 4},
      {"Down wraps from 4 to 1", 4, {keys::kDown}, 1},
      {"Left and Right", 2, {keys::kLeft, keys::kLeft, keys::kRight}, 1},
      {"the cursor block's Up", 3, {keys::kGreyUp}, 2},
      {"letters H and k move up", 3, {keys::Char('H'), keys::Char('k')}, 1},
      {"letters p and M move down", 1, {keys::Char('p'), keys::Char('M')}, 3},
      {"Alt+F1 and Alt+F4 move up", 3, {keys::kAltF1, keys::kAltF4}, 1},
      {"Alt+F9 and Alt+F6 move down", 1, {keys::kAltF9, keys::kAltF6}, 3},
      {"unlisted keys change nothing", 2, {keys::Char('x'), keys::kF2, keys::Char(' ')}, 2},
      {"no highlight: Enter keeps 5", 5, {}, 5},
      {"no highlight: Up gives 4", 5, {keys::kUp}, 4},
      {"no highlight: Down gives 1", 5, {keys::kDown}, 1},
      {"q ends with 5", 2, {keys::Char('q')}, 5},
      {"Q ends with 5", 1, {keys::Char('Q')}, 5},
      {"PgDn ends with 5", 3, {keys::kPgDn}, 5},
      {"the cursor block's PgDn", 3, {keys::kGreyPgDn}, 5},
      {"Alt+F10 ends with 5", 4, {keys::kAltF10}, 5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    SetColor(7, 0);  // as the ASCII chart leaves it
    for (const Keystroke key : row.typed) pc.Press(key);
    // A row whose own keys end the menu gets no Enter: it would stay in the script, and the check
    // for an empty script would fail.
    if (row.choice != 5 || row.typed.empty()) {
      pc.Then([&] { EXPECT_EQ(Highlighted(pc), row.choice == 5 ? 0 : row.choice); });
      pc.Press(keys::kEnter);
    }
    std::int16_t choice = row.entry;
    MainMenu(choice);
    EXPECT_EQ(choice, row.choice);
    EXPECT_EQ(pc.cells, application);
    // Whatever is drawn next starts from the menu's yellow on blue.
    EXPECT_EQ(runtime.Console().CurrentColor(), 0x1E);
    EXPECT_TRUE(pc.script.empty()) << "the menu read keys it should have left";
    pc.script.clear();
  }
}

TEST_F(MainMenuTest, CentersTextHalvesToTheEvenColumn) {
  // Length 21 gives 30.5 and 23 gives 29.5; both land on 30, which rounding halves always up or
  // always down would not do.
  const std::pair<int, int> rows[] = {{20, 31}, {21, 30}, {23, 30}, {24, 29}, {36, 23}, {60, 11}};
  for (const auto& [length, column] : rows) {
    SCOPED_TRACE(length);
    CenterText(5, Text(static_cast<std::size_t>(length), '*'));
    // Two bytes a cell, the character first: for column 31 the cell to its left is at 2 * (320 +
    // 29) = 698.
    EXPECT_EQ(pc.CharAt(5, column - 1), application[2 * (80 * 4 + column - 2)]);
    EXPECT_EQ(pc.CharAt(5, column), '*');
    EXPECT_EQ(pc.CharAt(5, column + length - 1), '*');
    pc.cells = application;
  }
  CenterText(25, Text(60, '*'));  // the credit line's length scrolls nothing
  const auto row24 = pc.cells.begin() + 2 * 80 * 23;
  EXPECT_TRUE(std::equal(row24, row24 + 160, application.begin() + 2 * 80 * 23));
}

}  // namespace
}  // namespace zcg::vpc
