/*
 * Runs the whole program on a virtual PC and checks what its start-up leaves on the screen, in
 * residency and on disk. Each test first sets up the machine and queues its key presses and Then
 * steps, because RunZcg plays them all before it returns. A check inside Then sees the program
 * asleep and resident, while a check after RunZcg sees what remains at the end. Tests with several
 * cases build a fresh VirtualPc for each row, so no fault carries over.
 */
#include <functional>

#include "control/zcg_program.h"
#include "machine/virtual/testing/test_support.h"

namespace zcg::vpc {
namespace {

TEST(StartUp, RefusesAnUnsuitableMachineWithOneMessage) {
  using Setup = std::function<void(VirtualPc&)>;
  const Setup oldDos = [](VirtualPc& pc) { pc.dosVersion = {1, 10}; };
  // One less than the program needs is the largest amount refused, since Refusal compares with a
  // plain less-than.
  const Setup noRoom = [](VirtualPc& pc) { pc.freeMemory = pc.programSize - 1; };
  const Setup no8087 = [](VirtualPc& pc) { pc.coprocessor = Coprocessor::kNone; };
  const Setup only287 = [](VirtualPc& pc) { pc.coprocessor = Coprocessor::k80287; };
  struct Row {
    const char* label;
    std::vector<Setup> faults;
    std::string message;
  };
  // Rows with two faults pin the order of the checks. The setup without a coprocessor is applied
  // before the one with old DOS, yet the DOS message must win, so the order comes from Refusal and
  // not from the setup.
  const Row rows[] = {
      {"DOS 1.10", {oldDos}, "No DOS 2.0+"},
      {"too little memory", {noRoom}, "Program too big"},
      {"no coprocessor", {no8087}, "No 8087"},
      {"an 80287", {only287}, "No 80386+"},
      {"old DOS and no coprocessor", {no8087, oldDos}, "No DOS 2.0+"},
      {"no memory and an 80287", {only287, noRoom}, "Program too big"},
      {"an 8087 is as bad as none",
       {[](VirtualPc& pc) { pc.coprocessor = Coprocessor::k8087; }},
       "No 80386+"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    VirtualPc pc;
    pc.cursor = {4, 7};
    for (const Setup& fault : row.faults) fault(pc);
    EXPECT_EQ(RunZcg(pc.Ports()), 0);
    // The message starts at the cursor, column 7, hence six blanks before it. No new line follows,
    // so "No DOS 2.0+" with its 11 characters leaves the cursor in column 18 of the same row.
    EXPECT_EQ(pc.RowText(4), std::string(6, ' ') + row.message);
    for (int r = 1; r <= kRows; ++r) {
      if (r == 4) continue;
      EXPECT_EQ(pc.RowText(r), "") << "row " << r;
    }
    EXPECT_EQ(pc.cursor, (CursorPosition{4, 7 + static_cast<int>(row.message.size())}));
    EXPECT_EQ(pc.residency, Residency::kNotResident);
    EXPECT_TRUE(pc.files.empty());
  }
}

TEST(StartUp, RefusesASecondCopyAndChangesNothingElse) {
  VirtualPc pc;
  pc.copyAlreadyResident = true;
  EXPECT_EQ(RunZcg(pc.Ports()), 0);
  EXPECT_EQ(pc.RowText(1), "ZCG is already resident");
  EXPECT_EQ(pc.RowText(2), "");
  EXPECT_EQ(pc.residency, Residency::kNotResident);
  EXPECT_TRUE(pc.files.empty());
}

TEST(StartUp, PrintsTheBannerAtTheCursorAndLeavesTheCursorBelowIt) {
  VirtualPc pc;
  pc.cells[0] = 'C';  // the command line that started the program
  pc.cursor = {2, 1};
  pc.shape = {6, 7, true};
  pc.Then([&] {
    EXPECT_EQ(pc.residency, Residency::kResident);
    // From row 2 the three banner lines fill rows 2 to 4 and the empty line takes row 5, which
    // leaves the cursor at the start of row 6.
    EXPECT_EQ(pc.cursor, (CursorPosition{6, 1}));
    EXPECT_EQ(pc.shape, (CursorShape{6, 7, true}));
  });
  RunZcg(pc.Ports());
  EXPECT_TRUE(ScreenMatches(pc.ScreenText(), R"(
    C
    ZCG - Zentrix Coder's Pocket Guide v1.0
    ZCG Copyright (C) 2026 Zentrix Software.
    <ALT>+<P> activates ZCG
    ~
    ~
    ~
    ~
    ~
    ~
    ~
    ~
    ~
    ~
    ~
    ~
    ~
    ~
    ~
    ~
    ~
    ~
    ~
    ~
    ~
  )"));
  EXPECT_EQ(pc.AttributeAt(3, 10), 0x07);
}

// The key registered is the one the banner names: Alt+P compared on Alt
// alone by default, or the one a machine's user chose.
TEST(StartUp, RegistersTheHotKeyItsBannerNames) {
  struct Row {
    const char* label;
    HotKeyChoice choice;
    const char* hint;
    HotKey registered;
  };
  // The third byte of a choice lists the shift bits to ignore, and the registered key holds the
  // bits that are compared. For Ctrl+Alt+Z, 0x73 leaves out bits 2 and 3, so 0x0C is compared, the
  // same value as the wanted state.
  const Row rows[] = {
      {"the default", {}, "<ALT>+<P> activates ZCG", {0x19, shift::kAlt, shift::kAlt}},
      {"Ctrl+Alt+Z",
       {{'\x0C', '\x2C', '\x73'}, "<CTRL>+<ALT>+<Z>"},
       "<CTRL>+<ALT>+<Z> activates ZCG",
       {0x2C, shift::kCtrl | shift::kAlt, shift::kCtrl | shift::kAlt}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    VirtualPc pc;
    pc.Then([&] { EXPECT_EQ(pc.watchedHotKey, std::optional<HotKey>(row.registered)); });
    RunZcg(pc.Ports(), row.choice);
    EXPECT_EQ(pc.RowText(3), row.hint);
  }
}

// The swap file lies in the root of the drive that is current at start.
TEST(StartUp, NamesTheSwapFileAfterTheCurrentDrive) {
  // Only the drive letter and colon of the directory are used: "D:\\WORK\\SRC" is cut to "D:"
  // before the name in the root is added.
  const std::pair<std::string, std::string> rows[] = {
      {"D:\\WORK\\SRC", "D:\\ZNX~~SWP.TMP"},
      {"C:\\", "C:\\ZNX~~SWP.TMP"},
  };
  for (const auto& [directory, swapFile] : rows) {
    SCOPED_TRACE(directory);
    VirtualPc pc;
    pc.currentDirectory = directory;
    pc.Then([&, file = swapFile] { EXPECT_TRUE(pc.HiddenFileExists(file)); });
    RunZcg(pc.Ports());
    EXPECT_TRUE(pc.files.empty());
  }
}

// Each way the first sleep can fail reports its error below the banner and
// leaves nothing resident and no file behind.
TEST(StartUp, ReportsWhyItCannotGoResident) {
  using Setup = std::function<void(VirtualPc&)>;
  struct Row {
    const char* label;
    Setup fault;
    std::string report;
  };
  // Every report names 104, the step of the first sleep. That holds for the malformed name too:
  // "1:" passes the naming step unchecked and fails only when Sleep uses the name.
  const Row rows[] = {
      {"the swap file cannot be created", [](VirtualPc& pc) { pc.fileFaults.failCreate = true; },
       "Error 5 at pgm-ctr: 104"},
      {"the swap file fills up", [](VirtualPc& pc) { pc.fileFaults.writeFailsAfter = 10; },
       "Error 5 at pgm-ctr: 104"},
      {"DOS's busy flags are not found", [](VirtualPc& pc) { pc.busyFlagsFound = false; },
       "Error 5 at pgm-ctr: 104"},
      {"files are open", [](VirtualPc& pc) { pc.openFiles = 2; }, "Error 55 at pgm-ctr: 104"},
      {"a malformed swap file name", [](VirtualPc& pc) { pc.currentDirectory = "1:\\"; },
       "Error 64 at pgm-ctr: 104"},
      {"a large mouse state", [](VirtualPc& pc) { pc.mouseStateSize = 769; },
       "Error 209 at pgm-ctr: 104"},
      {"expanded memory that cannot take the image",
       [](VirtualPc& pc) {
         // Sixteen free pages are enough for the image, so expanded memory is chosen. When its
         // write then fails, the program reports the error and does not turn to the swap file.
         pc.expandedMemory = ExpandedMemoryVersion{4, 0};
         pc.expandedPages = InMemoryExpandedMemory(16);
         pc.expandedFaults.writeFailsAfter = 0;
       },
       "Error 5 at pgm-ctr: 104"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    VirtualPc pc;
    row.fault(pc);
    EXPECT_EQ(RunZcg(pc.Ports()), 0);
    EXPECT_EQ(pc.RowText(3), "<ALT>+<P> activates ZCG");
    // The banner leaves the cursor on row 5, and ReportRunError starts a new line before it
    // prints, so row 5 stays blank and the report is on row 6.
    EXPECT_EQ(pc.RowText(5), "");
    EXPECT_EQ(pc.RowText(6), row.report);
    EXPECT_EQ(pc.AttributeAt(6, 1), 0x07);
    EXPECT_EQ(pc.residency, Residency::kNotResident);
    EXPECT_TRUE(pc.files.empty());
    EXPECT_EQ(pc.expandedPages.Allocations(), 0u);
  }
}

// Right at the limit the program goes resident and wakes as at any other.
TEST(StartUp, AcceptsAMouseStateOfExactlyTheLimit) {
  VirtualPc pc;
  pc.mouseStateSize = 768;
  pc.Then([&] { EXPECT_EQ(pc.residency, Residency::kResident); });
  pc.PressAltP();
  pc.Press(keys::kUp);
  pc.Press(keys::kEnter);  // Quit
  EXPECT_EQ(RunZcg(pc.Ports()), 0);
  EXPECT_EQ(pc.wakes, 1);
  EXPECT_EQ(pc.residency, Residency::kResident);
  // Quit puts the application's screen back before it sleeps, so the banner shows again where the
  // menu was.
  EXPECT_EQ(pc.RowText(3), "<ALT>+<P> activates ZCG");
  EXPECT_EQ(pc.RowText(6), "") << "where a run error would be reported";
  EXPECT_TRUE(pc.standardError.empty());
}

}  // namespace
}  // namespace zcg::vpc
