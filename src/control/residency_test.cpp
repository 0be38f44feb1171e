#include <algorithm>

#include "control/zcg_program.h"
#include "machine/virtual/testing/test_support.h"
#include "state/globals.h"

namespace zcg::vpc {
namespace {

constexpr char kSwapFile[] = "C:\\ZNX~~SWP.TMP";

void Quit(VirtualPc& pc) {
  pc.Press(keys::kUp);  // from ASCII Chart up to Quit
  pc.Press(keys::kEnter);
}

bool Contains(const std::vector<std::uint8_t>& haystack, const std::string& needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
         haystack.end();
}

// The application's screen at the wake goes to the medium with the rest of
// the program, and leaves live memory until the next wake.
TEST(Residency, SwapsTheProgramToAHiddenFileWithoutExpandedMemory) {
  VirtualPc pc;
  pc.Then([&] { pc.cells[2 * 80 * 9] = '@'; });  // the application writes on row 10
  pc.PressAltP();
  Quit(pc);
  pc.Then([&] {
    ASSERT_TRUE(pc.HiddenFileExists(kSwapFile));
    const auto& bytes = pc.files.at(kSwapFile).bytes;
    EXPECT_GT(bytes.size(), kScreenBytes);
    EXPECT_TRUE(Contains(bytes, std::string(reinterpret_cast<const char*>(pc.cells.data()), 400)));
    EXPECT_TRUE(screenSnapshot.empty());
    EXPECT_TRUE(swapFileName.empty());
    EXPECT_EQ(pc.residentBytes, 4624u);
  });
  pc.PressAltP();
  pc.Then([&] {
    EXPECT_EQ(screenSnapshot.size(), kScreenBytes);
    EXPECT_EQ(screenSnapshot[2 * 80 * 9], '@');
    EXPECT_EQ(swapFileName, kSwapFile);
  });
  Quit(pc);
  RunZcg(pc.Ports());
  EXPECT_EQ(pc.wakes, 2);
  EXPECT_TRUE(pc.files.empty()) << "the file goes with the program";
}

TEST(Residency, PrefersExpandedMemoryThatGrantsEnoughPages) {
  struct Row {
    const char* label;
    std::optional<ExpandedMemoryVersion> manager;
    int freePages;
    bool usesExpandedMemory;
  };
  const Row rows[] = {
      {"version 3.2, enough pages", ExpandedMemoryVersion{3, 2}, 8, true},
      {"version 3.0, exactly enough", ExpandedMemoryVersion{3, 0}, 3, true},
      {"version 4.0, too few pages", ExpandedMemoryVersion{4, 0}, 2, false},
      {"version 2.9", ExpandedMemoryVersion{2, 9}, 64, false},
      {"no manager", std::nullopt, 0, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    VirtualPc pc;  // a program of 40 KiB needs three pages
    pc.expandedMemory = row.manager;
    pc.expandedPages = InMemoryExpandedMemory(row.freePages);
    pc.PressAltP();
    Quit(pc);
    pc.Then([&] {
      EXPECT_EQ(pc.expandedPages.Allocations(), row.usesExpandedMemory ? 1u : 0u);
      EXPECT_EQ(pc.HiddenFileExists(kSwapFile), !row.usesExpandedMemory);
      EXPECT_TRUE(screenSnapshot.empty());
    });
    pc.PressAltP();
    Quit(pc);
    RunZcg(pc.Ports());
    EXPECT_EQ(pc.wakes, 2);
    EXPECT_EQ(pc.expandedPages.Allocations(), 0u);
    EXPECT_EQ(pc.expandedPages.FreePages(), row.freePages);
    EXPECT_TRUE(pc.files.empty());
  }
}

// Deactivated while its state lies in expanded memory, the program gives
// the pages back as it unloads, whichever sleep put the state there.
TEST(Residency, DeactivationFreesTheExpandedMemoryPages) {
  for (const int quits : {0, 2}) {
    SCOPED_TRACE(testing::Message() << quits << " quits before");
    VirtualPc pc;
    pc.expandedMemory = ExpandedMemoryVersion{4, 0};
    pc.expandedPages = InMemoryExpandedMemory(16);
    for (int quit = 0; quit < quits; ++quit) {
      pc.PressAltP();
      Quit(pc);
    }
    pc.Then([&] {
      EXPECT_EQ(pc.expandedPages.Allocations(), 1u);
      EXPECT_EQ(pc.expandedPages.FreePages(), 13);
      EXPECT_FALSE(pc.HiddenFileExists(kSwapFile));
    });
    pc.PressAltP();
    pc.Press(keys::Char('q'));
    RunZcg(pc.Ports());
    EXPECT_EQ(pc.wakes, quits + 1);
    EXPECT_EQ(pc.residency, Residency::kUnloaded);
    EXPECT_EQ(pc.expandedPages.Allocations(), 0u);
    EXPECT_EQ(pc.expandedPages.FreePages(), 16);
    EXPECT_TRUE(pc.files.empty());
  }
}

// A medium that fails while the program sleeps would cost the program, not
// the application: the service says so, gives up its hot key and medium and
// lets the application run on.
TEST(Residency, AFailingMediumLeavesTheApplicationRunning) {
  struct Row {
    const char* label;
    bool expandedMemory;
    std::function<void(VirtualPc&)> fault;
    int wakes;
  };
  const Row rows[] = {
      {"file write at a later sleep", false,
       [](VirtualPc& pc) { pc.fileFaults.writeFailsAfter = 0; }, 1},
      {"file read at a wake", false, [](VirtualPc& pc) { pc.fileFaults.readFails = true; }, 2},
      {"file gives back other bytes", false,
       [](VirtualPc& pc) { pc.fileFaults.readCorrupts = true; }, 2},
      {"expanded memory write", true, [](VirtualPc& pc) { pc.expandedFaults.writeFailsAfter = 0; },
       1},
      {"expanded memory read", true, [](VirtualPc& pc) { pc.expandedFaults.readFails = true; }, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    VirtualPc pc;
    if (row.expandedMemory) {
      pc.expandedMemory = ExpandedMemoryVersion{4, 0};
      pc.expandedPages = InMemoryExpandedMemory(16);
    }
    pc.PressAltP();
    pc.Then([&] { row.fault(pc); });  // while the menu is up
    Quit(pc);
    std::array<std::uint8_t, kScreenBytes> cells{};
    CursorPosition cursor;
    CursorShape shape;
    pc.Then([&] {
      FillApplicationScreen(pc);
      pc.cursor = {7, 9};
      pc.shape = {0, 7, false};
      cells = pc.cells;
      cursor = pc.cursor;
      shape = pc.shape;
    });
    pc.PressAltP();  // the service is inert by now, or the wake fails
    pc.PressAltP();
    pc.Press(keys::kP);
    RunZcg(pc.Ports());
    EXPECT_EQ(pc.standardError, "TSR Error: HALT");
    EXPECT_EQ(pc.residency, Residency::kInert);
    EXPECT_EQ(pc.wakes, row.wakes);
    EXPECT_TRUE(pc.files.empty());
    EXPECT_EQ(pc.expandedPages.Allocations(), 0u);
    const std::vector<Keystroke> reached(pc.applicationKeys.end() - 2, pc.applicationKeys.end());
    EXPECT_EQ(reached, (std::vector<Keystroke>{keys::kAltP, keys::kP}));
    EXPECT_EQ(pc.cells, cells) << "the application's screen is left alone";
    EXPECT_EQ(pc.cursor, cursor);
    EXPECT_EQ(pc.shape, shape);
  }
}

// A press while DOS is inside a call waits for it to finish, a second at most.
TEST(Residency, WaitsForDosToBeFreeBeforeWaking) {
  struct Row {
    int busyTicks;
    bool wakes;
  };
  for (const Row& row : {Row{0, true}, Row{10, true}, Row{18, true}, Row{19, false}}) {
    SCOPED_TRACE(row.busyTicks);
    VirtualPc pc;
    pc.DosBusyFor(row.busyTicks);
    pc.PressAltP();
    pc.Wait(60);
    if (row.wakes) Quit(pc);
    RunZcg(pc.Ports());
    EXPECT_EQ(pc.wakes, row.wakes ? 1 : 0);
    EXPECT_TRUE(pc.applicationKeys.empty()) << "a press that lapses is still taken";
    if (row.wakes) {
      EXPECT_EQ(pc.lastWakeTick, row.busyTicks);
    }
  }
}

}  // namespace
}  // namespace zcg::vpc
