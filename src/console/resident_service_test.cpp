/*
 * Runs the resident service on a virtual PC, with a tiny program image in place of a real program.
 * A test sets the hot key, scripts the keys and shift changes the application will meet, and then
 * calls Sleep, which returns at a wake or throws. Afterwards it checks what the PC recorded: the
 * wakes, the keys left to the application and the state of residency. The script must be filled
 * before Sleep, since the application runs inside that call.
 */
#include "console/resident_service.h"

#include <gtest/gtest.h>

#include "console/ports/scan_codes.h"
#include "console/run_error.h"
#include "machine/virtual/virtual_pc.h"

namespace zcg {
namespace {

using vpc::VirtualPc;

// A program whose whole state is one text, for the service alone.
class TinyImage final : public ProgramImage {
 public:
  std::vector<std::uint8_t> Save() const override { return {state.begin(), state.end()}; }
  // Empties the live state, so after a swap the text can come back only through Load.
  void Release() override { state.clear(); }
  bool Load(std::span<const std::uint8_t> bytes) override {
    state.assign(bytes.begin(), bytes.end());
    return true;
  }
  std::string state = "state";
};

// The service is declared last because it is built from the machine, console and image above it;
// members are built in this order and destroyed in reverse.
struct Service {
  explicit Service(VirtualPc& pc) : machine(pc.Ports()), console(pc, pc) { console.ResetConsole(); }
  Machine machine;
  TextConsole console;
  TinyImage image;
  ResidentService service{machine, console, image};
};

// Gives the number of the run error that the first Sleep raises, or 0 when it raises none.
int FirstSleepError(VirtualPc& pc, unsigned choice, const Text& name) {
  Service s(pc);
  s.service.SetHotKey(Text{8, 25});
  try {
    s.service.Sleep(choice, name);
  } catch (const RunError& failure) {
    return failure.number;
  } catch (const ProgramEnded&) {
  }
  // Both a normal return and ProgramEnded arrive here, as neither is a run error.
  return 0;
}

TEST(ResidentService, ChoosesTheMediumItIsAskedFor) {
  struct Row {
    const char* label;
    unsigned choice;
    Text name;
    bool expandedMemoryInstalled;
    int error;
    std::size_t residentBytes;
  };
  // Rows that swap expect 4624 bytes to stay, the value of kServiceResidentBytes; those that go
  // resident without a medium expect 40 KB, and those that fail expect 0.
  const Row rows[] = {
      {"expanded memory alone, none installed", kExpandedMemory, "", false, 5, 0},
      {"expanded memory alone, installed", kExpandedMemory, "", true, 0, 4624},
      {"nothing to swap to", kNoSwap, "", true, 0, 40 * 1024},
      {"a file without a name", kSwapFile, "", false, 0, 40 * 1024},
      {"a name without a drive", kSwapFile, "SWAP.TMP", false, 64, 0},
      {"a name without its backslash", kSwapFile, "C:SWAP.TMP", false, 64, 0},
      {"a file", kSwapFile, "C:\\SWAP.TMP", true, 0, 4624},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    VirtualPc pc;
    if (row.expandedMemoryInstalled) {
      pc.expandedMemory = ExpandedMemoryVersion{4, 0};
      pc.expandedPages = InMemoryExpandedMemory(4);
    }
    EXPECT_EQ(FirstSleepError(pc, row.choice, row.name), row.error);
    EXPECT_EQ(pc.residentBytes, row.residentBytes);
    EXPECT_EQ(pc.residency, row.error ? vpc::Residency::kNotResident : vpc::Residency::kResident);
  }
}

TEST(ResidentService, AHotKeyWithoutAScanCodeFiresOnTheShiftStateAlone) {
  VirtualPc pc;
  Service s(pc);
  // The two bits make 12, and scan code 0 means that no key is compared.
  s.service.SetHotKey(Text{shift::kCtrl | shift::kAlt, 0});
  // Ctrl is only half of the wanted state, so this key belongs to the application.
  pc.Press(vpc::keys::Char('x'), shift::kCtrl);
  pc.Add(vpc::script::ShiftChange{shift::kCtrl | shift::kAlt});
  pc.Then([&] { ADD_FAILURE() << "the program should be awake by now"; });
  s.service.Sleep(kNoSwap, "");
  EXPECT_EQ(pc.wakes, 1);
  EXPECT_EQ(pc.applicationKeys, std::vector<Keystroke>{vpc::keys::Char('x')});
  // The failure step above was never reached and is dropped unrun.
  pc.script.clear();
}

TEST(ResidentService, ConsumesOnlyTheMatchingKey) {
  using namespace vpc::keys;
  // Holds the right shift key with the wrong scan code, so both parts of the comparison are
  // tested.
  constexpr Keystroke kAltQ{0, scan::kQ};
  VirtualPc pc;
  Service s(pc);
  s.service.SetHotKey(Text{shift::kAlt, 25});
  pc.Press(kP);
  pc.Press(kShiftP, shift::kLeftShift);
  pc.Press(kCtrlP, shift::kCtrl);
  pc.Press(kAltQ, shift::kAlt);
  pc.Press(kAltP, shift::kAlt);
  pc.Press(Char('x'));
  s.service.Sleep(kNoSwap, "");
  EXPECT_EQ(pc.wakes, 1);
  EXPECT_EQ(pc.applicationKeys, (std::vector<Keystroke>{kP, kShiftP, kCtrlP, kAltQ}));
  EXPECT_EQ(pc.script.size(), 1u) << "the key after the hot key is the program's";
  EXPECT_EQ(s.image.state, "state") << "nothing was swapped";
  pc.script.clear();
}

// A machine that must pick the hot key out of the application's input
// learns it as registered, and stops looking once the service drops it.
TEST(ResidentService, HandsTheMachineTheKeyItRegisteredUntilItDropsIt) {
  using namespace shift;
  VirtualPc pc;
  pc.fileFaults.readFails = true;  // the wake cannot bring the program back: a halt
  Service s(pc);
  EXPECT_EQ(pc.watchedHotKey, std::nullopt);
  s.service.SetHotKey(Text{8, 25, 119});
  // The first byte, 8, becomes both the wanted and the compared bits, and the second becomes the
  // scan code; the third does not show in the key.
  EXPECT_EQ(pc.watchedHotKey, (HotKey{25, kAlt, kAlt}));
  s.service.SetHotKey(Text{12, 44, 115});
  EXPECT_EQ(pc.watchedHotKey, (HotKey{44, kCtrl | kAlt, kCtrl | kAlt}));
  // The wanted shift state alone is not enough: this keystroke passes to the application, and the
  // next one is the hot key.
  pc.Press(vpc::keys::Char('z'), kCtrl | kAlt);
  pc.Press(Keystroke{0, scan::kZ}, kCtrl | kAlt);
  // Runs after the failed wake, while the application carries on inside the same Sleep call.
  pc.Then([&] { EXPECT_EQ(pc.watchedHotKey, std::nullopt) << "dropped at the halt"; });
  // Only reading is set to fail, so the image goes out to the file and the halt comes at the wake.
  EXPECT_THROW(s.service.Sleep(kSwapFile, "C:\\SWAP.TMP"), ProgramEnded);
  EXPECT_EQ(pc.residency, vpc::Residency::kInert);
  EXPECT_EQ(pc.applicationKeys, std::vector<Keystroke>{vpc::keys::Char('z')});
}

}  // namespace
}  // namespace zcg
