#include "machine/terminal/shadow/scrollback.h"

#include <algorithm>

namespace zcg::terminal {
namespace {

bool Blank(const VTermScreenCell& cell) { return cell.chars[0] == 0 || cell.chars[0] == ' '; }

bool SameColours(const VTermScreenCell& a, const VTermScreenCell& b) {
  return vterm_color_is_equal(&a.bg, &b.bg) && a.attrs.reverse == b.attrs.reverse;
}

}  // namespace

// A blank keeps its place only while its background differs from the
// blank a pull-back pads with, which is the last cell's.
void Scrollback::Push(int columns, const VTermScreenCell* cells, bool continues) {
  int end = std::max(columns, 0);
  while (end > 1 && Blank(cells[end - 1]) && SameColours(cells[end - 1], cells[end - 2])) --end;
  Append({std::vector<VTermScreenCell>(cells, cells + end), continues});
}

void Scrollback::Append(Line line) {
  lines_.push_back(std::move(line));
  if (lines_.size() > kLines) lines_.pop_front();
}

bool Scrollback::Pop(int columns, VTermScreenCell* cells, bool* continues) {
  if (lines_.empty()) return false;
  if (continues) *continues = lines_.back().continues;
  const std::vector<VTermScreenCell>& line = lines_.back().cells;
  VTermScreenCell blank = line.empty() ? VTermScreenCell{} : line.back();
  blank.chars[0] = 0;
  blank.width = 1;
  for (int column = 0; column < columns; ++column)
    cells[column] = static_cast<std::size_t>(column) < line.size() ? line[column] : blank;
  // A wide character the narrower screen cuts in two is left out.
  if (columns > 0 && cells[columns - 1].width == 2) cells[columns - 1] = blank;
  lines_.pop_back();
  return true;
}

}  // namespace zcg::terminal
