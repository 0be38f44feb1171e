/*
 * Checks the conversion of specification bytes from several sides: first through StateMatches with
 * various shift states held, then by the scan code and masks produced, and last by the lengths
 * refused. The first two tests run tables of labelled rows, so a new case there is one more row.
 */
#include "console/hot_key.h"

#include <gtest/gtest.h>

#include "console/ports/keyboard_port.h"
#include "console/run_error.h"

namespace zcg {
namespace {

TEST(HotKey, ComparesOnlyTheBitsNotIgnored) {
  using namespace shift;
  struct Row {
    const char* label;
    Text spec;
    std::uint8_t held;
    bool matches;
  };
  // 119 is 0x77, which ignores all but Alt and Insert; Insert is never compared, so Alt alone
  // decides.
  const Text altP{8, 25, 119};
  const Text ctrlAlt{12, 25};  // Scroll Lock ignored when no third byte
  const Text rightShift{1, 0, 0};
  // 0x88 is Alt with bit 7; the compared mask is 0x7F, so the wanted byte comes out as 0x08.
  const Text insertWanted{static_cast<char>(0x88), 25, 0};
  const Row rows[] = {
      {"Alt", altP, kAlt, true},
      {"Alt with Shift", altP, kAlt | kLeftShift, true},
      {"Alt with Ctrl", altP, kAlt | kCtrl, true},
      {"Alt with Caps Lock", altP, kAlt | kCapsLock, true},
      {"Alt with Num Lock", altP, kAlt | kNumLock, true},
      {"Alt with Insert on", altP, kAlt | kInsert, true},
      {"no Alt", altP, 0, false},
      {"Ctrl without Alt", altP, kCtrl, false},
      {"Ctrl+Alt", ctrlAlt, kCtrl | kAlt | kScrollLock, true},
      {"Ctrl+Alt with Num Lock", ctrlAlt, kCtrl | kAlt | kNumLock, false},
      {"left Shift for right Shift", rightShift, kLeftShift, true},
      {"both Shifts for right Shift", rightShift, kLeftShift | kRightShift, true},
      {"bit 7 is never compared", insertWanted, kAlt, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(HotKeyFromSpec(row.spec).StateMatches(row.held), row.matches);
  }
}

// The terminal's scanner is tested with these keys, built from the same specs.
TEST(HotKey, KeepsTheScanCodeAndTheBitsToCompare) {
  using namespace shift;
  struct Row {
    const char* label;
    Text spec;
    HotKey key;
  };
  // In {4, 44, 115}, 115 is 0x73, so ~0x73 & 0x7F leaves 0x0C compared and 4 wanted: holding Alt
  // as well spoils the match.
  const Row rows[] = {
      {"Alt+P", {8, 25, 119}, {25, kAlt, kAlt}},
      {"Ctrl+Alt+Z", {12, 44, 115}, {44, kCtrl | kAlt, kCtrl | kAlt}},
      {"Ctrl+Z, Alt compared", {4, 44, 115}, {44, kCtrl, kCtrl | kAlt}},
      {"Alt+P, all but Scroll Lock compared", {8, 25}, {25, kAlt, 0x6F}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const HotKey key = HotKeyFromSpec(row.spec);
    EXPECT_EQ(key.scan, row.key.scan);
    EXPECT_EQ(key.wanted, row.key.wanted);
    EXPECT_EQ(key.compared, row.key.compared);
  }
}

TEST(HotKey, TakesTwoOrThreeBytes) {
  // The explicit length of 4 makes the closing zero byte count.
  for (const Text& spec : {Text(), Text("\x08"), Text("\x08\x19\x77\x00", 4)}) {
    SCOPED_TRACE(spec.size());
    try {
      HotKeyFromSpec(spec);
      // Reached when nothing was thrown; the failure is not fatal, so the loop still tries the
      // next length.
      ADD_FAILURE() << "accepted";
    } catch (const RunError& failure) {
      EXPECT_EQ(failure.number, 5);
    }
  }
  EXPECT_EQ(HotKeyFromSpec(Text{8, 25}).scan, 25);
}

}  // namespace
}  // namespace zcg
