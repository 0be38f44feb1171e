#include "machine/terminal/relay/cursor_check.h"

#include <gtest/gtest.h>

#include <string_view>

namespace zcg::terminal {
namespace {

TEST(CursorCheck, FindsTheNthPositionReportAmongWhatWasTyped) {
  struct Row {
    std::string_view input;
    int nth;
    std::optional<PositionReport> report;
  };
  const Row rows[] = {
      {"\x1b[12;40R", 0, PositionReport{12, 40, 0, 8}},
      {"ab\x1b[1;2Rcd", 0, PositionReport{1, 2, 2, 6}},  // F3 with Shift, as a key
      {"\x1b[3;4R\x1b[5;6R", 1, PositionReport{5, 6, 6, 6}},
      {"\x1b[3;4R", 1, std::nullopt},  // the application's, not the check's
      {"\x1b[3;4", 0, std::nullopt},   // not yet whole
      {"\x1b[A\x1b[?1;2c\x1b[7;8R", 0, PositionReport{7, 8, 10, 6}},  // a key and a report
      {"\x1b[;4R\x1b\x1b[9;9R", 0, PositionReport{9, 9, 6, 6}},
      {"\x1b[123456;1R", 0, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.input));
    EXPECT_EQ(FindPositionReport(row.input, row.nth), row.report);
  }
}

}  // namespace
}  // namespace zcg::terminal
