/*
 * Checks the two searches for the end of a run, each against a table of bodies. ExpectEnds takes
 * the search as a function pointer, so both tables share one row type and one set of checks.
 */
#include "machine/terminal/keys/input_runs.h"

#include <gtest/gtest.h>

#include <string_view>

namespace zcg::terminal {
namespace {

struct Row {
  std::string_view body;
  std::size_t taken;
  bool ended;
  bool terminated;
};

void ExpectEnds(RunEnd (*find)(std::string_view), const Row& row) {
  SCOPED_TRACE(testing::PrintToString(row.body));
  const RunEnd got = find(row.body);
  EXPECT_EQ(got.taken, row.taken);
  EXPECT_EQ(got.ended, row.ended);
  EXPECT_EQ(got.terminated, row.terminated);
}

// In the row with two partial markers, the later ESC is at offset 4 and what follows fits the
// marker, so 4 bytes are taken and 3 left for the next read.
TEST(InputRuns, FindsAPastesEndMarkerOrLeavesWhatMayBeginIt) {
  const Row rows[] = {
      {"", 0, false, false},
      {"text \x1b[A\r\n", 10, false, false},
      {"ab\x1b[201~cd", 8, true, true},
      {"\x1b[201~", 6, true, true},
      {"ab\x1b[20", 2, false, false},  // the marker, cut by the read
      {"ab\x1b", 2, false, false},
      {"ab\x1b[202", 7, false, false},  // no marker after all
      {"\x1b[2\x1b[201~", 9, true, true},
      {"\x1b[20\x1b[2", 4, false, false},
      {"ab\x1b[201", 2, false, false},
  };
  for (const Row& row : rows) ExpectEnds(FindPasteEnd, row);
}

// A cancelling byte counts as taken, giving 4 for 1$r and CAN, but an ESC that cuts the string
// short does not: 11;rgb gives 6.
TEST(InputRuns, FindsAControlStringsEnd) {
  const Row rows[] = {
      {"", 0, false, false},
      {"11;rgb:0/0/0", 12, false, false},
      {"11;rgb:0/0/0\x07more", 13, true, true},  // BEL
      {"1$r0m\x1b\\more", 7, true, true},        // ST
      {"1$r0m\x1b", 5, false, false},            // ST, cut by the read
      {"1$r\x18x", 4, true, false},              // cancelled
      {"1$r\x1a", 4, true, false},
      {"11;rgb\x1b[A", 6, true, false},  // cut short: the ESC begins a key
      {"\x1b\\", 2, true, true},
  };
  for (const Row& row : rows) ExpectEnds(FindStringEnd, row);
}

}  // namespace
}  // namespace zcg::terminal
