#pragma once
#include <cstddef>
#include <optional>
#include <string_view>

// The wake's check of the shadow's copy against the real terminal: the
// terminal is asked where its cursor is (DSR 6, CSI 6 n), and its answer,
// CSI row ; column R, is told from what was typed around it. The
// application's own requests still unanswered at the wake were sent
// earlier, so their answers come first: the answer to the check is the
// one after them.
namespace zcg::terminal {

inline constexpr std::string_view kAskTheCursor = "\x1b[6n";

struct PositionReport {
  int row = 1;  // 1-based, as the terminal says
  int column = 1;
  std::size_t at = 0;  // where it starts in the input
  std::size_t size = 0;
  friend bool operator==(const PositionReport&, const PositionReport&) = default;
};

// The `nth` (0-based) cursor position report in `input`; nothing while
// there are fewer. A report on row 1 with a column below 9 is F3 with
// modifiers to a decoder of keys; here, where one is awaited, it is the
// report.
std::optional<PositionReport> FindPositionReport(std::string_view input, int nth);
// How many there are.
int CountPositionReports(std::string_view input);

}  // namespace zcg::terminal
