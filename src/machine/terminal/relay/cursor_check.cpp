/*
 * Finds cursor position reports in raw input by trying a whole parse at each ESC, which passes
 * over keys and other sequences. Nothing is kept between calls, so a report cut short is found
 * only once the caller's input holds all of it.
 */
#include "machine/terminal/relay/cursor_check.h"

#include <charconv>

namespace zcg::terminal {
namespace {

// Digits, as many as a row or column can take; nothing for none.
std::optional<int> Number(std::string_view input, std::size_t& at) {
  int value = 0;
  const char* begin = input.data() + at;
  const auto [end, error] = std::from_chars(begin, input.data() + input.size(), value);
  // Five characters at most, so 123456 is refused; on failure `at` stays where it was.
  if (error != std::errc{} || end == begin || end - begin > 5) return std::nullopt;
  at += static_cast<std::size_t>(end - begin);
  return value;
}

std::optional<PositionReport> ReportAt(std::string_view input, std::size_t at) {
  if (input.substr(at, 2) != "\x1b[") return std::nullopt;
  std::size_t i = at + 2;
  const std::optional<int> row = Number(input, i);
  if (!row || i >= input.size() || input[i++] != ';') return std::nullopt;
  const std::optional<int> column = Number(input, i);
  if (!column || i >= input.size() || input[i++] != 'R') return std::nullopt;
  return PositionReport{*row, *column, at, i - at};
}

}  // namespace

std::optional<PositionReport> FindPositionReport(std::string_view input, int nth) {
  for (std::size_t at = input.find('\x1b'); at != std::string_view::npos;
       at = input.find('\x1b', at + 1)) {
    const std::optional<PositionReport> report = ReportAt(input, at);
    // Only a whole report lowers nth: with nth 1 the first is passed over and the second returned.
    if (report && nth-- == 0) return report;
  }
  return std::nullopt;
}

int CountPositionReports(std::string_view input) {
  // The count so far is also the index of the next report to look for.
  int count = 0;
  while (FindPositionReport(input, count)) ++count;
  return count;
}

}  // namespace zcg::terminal
