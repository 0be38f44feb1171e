#include "console/runtime.h"
#include "control/zcg_program.h"
#include "machine/virtual/testing/test_support.h"
#include "state/globals.h"

namespace zcg::vpc {
namespace {

constexpr std::uint8_t kHighlight = 0x71;
constexpr CursorPosition kMenuCursor{18, 1};  // below the window, while it waits

// The item highlighted in the open menu, 0 for none.
int HighlightedItem(const VirtualPc& pc) {
  for (int item = 1; item <= 4; ++item)
    if (pc.AttributeAt(12 + item, 32) == kHighlight) return item;
  return 0;
}

void ExpectMenuOn(VirtualPc& pc, int item) {
  pc.Then([&pc, item] {
    EXPECT_EQ(pc.RowText(11).substr(30, 15), "\xB3  Main Menu  \xB3");
    EXPECT_EQ(HighlightedItem(pc), item);
  });
}

void Quit(VirtualPc& pc) {
  pc.Press(keys::kUp);
  pc.Press(keys::kEnter);
}

// Puts a known application screen and cursor up once the program sleeps,
// and remembers them for the test.
struct Application {
  explicit Application(VirtualPc& machine) : pc(machine) {
    pc.Then([this] {
      FillApplicationScreen(pc);
      pc.cursor = {12, 34};
      pc.shape = {0, 13, true};
      cells = pc.cells;
    });
  }
  VirtualPc& pc;
  std::array<std::uint8_t, kScreenBytes> cells{};
};

TEST(MainLoop, WakesOnAltPWhateverElseIsHeldAndOnNothingElse) {
  using namespace shift;
  struct Row {
    const char* label;
    Keystroke key;
    std::uint8_t held;
    bool wakes;
  };
  const Row rows[] = {
      {"Alt+P", keys::kAltP, kAlt, true},
      {"Alt+Shift+P", keys::kAltP, kAlt | kRightShift, true},
      {"Ctrl+Alt+P", keys::kAltP, kAlt | kCtrl, true},
      {"Alt+P with Caps Lock", keys::kAltP, kAlt | kCapsLock, true},
      {"Alt+P with Num Lock", keys::kAltP, kAlt | kNumLock, true},
      {"P alone", keys::kP, 0, false},
      {"Shift+P", keys::kShiftP, kLeftShift, false},
      {"Ctrl+P", keys::kCtrlP, kCtrl, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    VirtualPc pc;
    pc.Press(row.key, row.held);
    if (row.wakes) Quit(pc);
    RunZcg(pc.Ports());
    EXPECT_EQ(pc.wakes, row.wakes ? 1 : 0);
    EXPECT_EQ(pc.applicationKeys,
              row.wakes ? std::vector<Keystroke>{} : std::vector<Keystroke>{row.key});
  }
}

TEST(MainLoop, QuitHandsBackTheScreenAndCursorExactly) {
  VirtualPc pc;
  Application app(pc);
  pc.PressAltP();
  ExpectMenuOn(pc, 1);
  Quit(pc);
  pc.Then([&] {
    EXPECT_EQ(pc.cells, app.cells);
    EXPECT_EQ(pc.cursor, (CursorPosition{12, 34}));
    EXPECT_EQ(pc.shape, (CursorShape{0, 13, true}));
  });
  // The application changes its screen; the next wake snapshots the new one.
  pc.AppPrint(12, 1, "changed", 0x4E);
  pc.Add(script::MoveCursor{{3, 3}});
  pc.Then([&] { app.cells = pc.cells; });
  pc.PressAltP();
  ExpectMenuOn(pc, 1);
  pc.Then([&] { EXPECT_EQ(pc.cursor, kMenuCursor) << "the menu moves the cursor away"; });
  Quit(pc);
  pc.Then([&] {
    EXPECT_EQ(pc.cells, app.cells);
    EXPECT_EQ(pc.cursor, (CursorPosition{3, 3})) << "where the second wake found it";
  });
  RunZcg(pc.Ports());
  EXPECT_EQ(pc.wakes, 2);
  EXPECT_EQ(pc.cells, app.cells);
  EXPECT_EQ(pc.cursor, (CursorPosition{3, 3}));
}

TEST(MainLoop, APageKeepsTheChoiceAndQuitResetsIt) {
  VirtualPc pc;
  pc.PressAltP();
  pc.Press(keys::kDown);
  pc.Press(keys::kEnter);  // Number Conv
  pc.Press(keys::kEnter);  // an empty entry closes the page
  ExpectMenuOn(pc, 2);
  pc.Press(keys::kUp);
  Quit(pc);  // from ASCII Chart
  pc.PressAltP();
  ExpectMenuOn(pc, 1);
  Quit(pc);
  RunZcg(pc.Ports());
  EXPECT_EQ(pc.wakes, 2);
}

TEST(MainLoop, DeactivationIsRefusedOverAProgramStartedLater) {
  for (const bool vectorTaken : {false, true}) {
    SCOPED_TRACE(vectorTaken ? "a vector taken over" : "a program started later");
    VirtualPc pc;
    Application app(pc);
    if (vectorTaken) {
      pc.Add(script::TakeOverVector{});
    } else {
      pc.Add(script::StartProgram{});
    }
    pc.PressAltP();
    pc.Press(keys::Char('q'));
    pc.Then([&] { EXPECT_EQ(menuChoice, 5); });
    ExpectMenuOn(pc, 0);
    pc.Press(keys::kEnter);  // returns 5 again
    ExpectMenuOn(pc, 0);
    pc.Press(keys::kUp);
    ExpectMenuOn(pc, 4);
    pc.Press(keys::kEnter);
    pc.Then([&] { EXPECT_EQ(pc.cells, app.cells); });
    RunZcg(pc.Ports());
    EXPECT_EQ(pc.residency, Residency::kResident);
    EXPECT_EQ(pc.wakes, 1);
  }
}

TEST(MainLoop, DeactivationPrintsTheFarewellBelowThePromptAndUnloads) {
  for (const int promptRow : {7, 25}) {
    SCOPED_TRACE(promptRow);
    VirtualPc pc;
    pc.AppPrint(promptRow, 1, "C:\\>", 0x07);
    pc.Add(script::MoveCursor{{promptRow, 5}});
    pc.PressAltP();
    pc.Press(keys::kPgDn);
    pc.PressAltP();  // reaches the application once the program is gone
    RunZcg(pc.Ports());
    const int prompt = promptRow == 25 ? 22 : promptRow;  // three lines scrolled in
    EXPECT_EQ(pc.RowText(prompt), "C:\\>");
    EXPECT_EQ(pc.RowText(prompt + 1),
              "ZCG - Zentrix Coder's Pocket Guide v1.0, Copyright (C) 2026 Zentrix Software.");
    EXPECT_EQ(pc.RowText(prompt + 2), "Deactivated");
    EXPECT_EQ(pc.AttributeAt(prompt + 2, 1), 0x07);
    EXPECT_EQ(pc.cursor, (CursorPosition{prompt + 3, 1}));
    EXPECT_EQ(pc.residency, Residency::kUnloaded);
    EXPECT_TRUE(pc.files.empty());
    EXPECT_EQ(pc.applicationKeys, std::vector<Keystroke>{keys::kAltP});
  }
}

// An operation given an argument out of its range while the program is
// resident stops it with the report, and it ends as at its normal end.
TEST(MainLoop, ARunErrorWhileResidentIsReportedAndEndsTheProgram) {
  for (const bool startedLater : {false, true}) {
    SCOPED_TRACE(startedLater ? "over a program started later" : "over the command interpreter");
    VirtualPc pc;
    if (startedLater) pc.Add(script::StartProgram{});
    pc.PressAltP();
    pc.Then([] { Locate(26, 1); });  // while the menu waits for a key
    pc.PressAltP();
    RunZcg(pc.Ports());
    EXPECT_EQ(pc.RowText(18), "");
    EXPECT_EQ(pc.RowText(19), "Error 5 at pgm-ctr: 108");
    EXPECT_EQ(pc.AttributeAt(19, 1), 0x07);
    EXPECT_EQ(pc.residency, startedLater ? Residency::kInert : Residency::kUnloaded);
    EXPECT_TRUE(pc.files.empty());
    EXPECT_EQ(pc.applicationKeys, std::vector<Keystroke>{keys::kAltP});
  }
}

// An application may park its cursor off the screen; the program puts it
// back on the nearest cell rather than failing.
TEST(MainLoop, ClampsACursorParkedOffTheScreen) {
  VirtualPc pc;
  pc.Add(script::MoveCursor{{26, 90}});
  pc.PressAltP();
  ExpectMenuOn(pc, 1);
  Quit(pc);
  pc.Then([&] { EXPECT_EQ(pc.cursor, (CursorPosition{25, 80})); });
  pc.PressAltP();
  pc.Press(keys::Char('q'));  // the farewell starts below row 25, column 80
  RunZcg(pc.Ports());
  EXPECT_EQ(pc.wakes, 2);
  EXPECT_EQ(pc.RowText(23),
            "ZCG - Zentrix Coder's Pocket Guide v1.0, Copyright (C) 2026 Zentrix Software.");
  EXPECT_EQ(pc.RowText(24), "Deactivated");
  EXPECT_EQ(pc.cursor, (CursorPosition{25, 1}));
  EXPECT_EQ(pc.residency, Residency::kUnloaded);
}

}  // namespace
}  // namespace zcg::vpc
