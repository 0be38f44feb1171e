#include "machine/terminal/drawing/cursor_moves.h"

#include <initializer_list>

namespace zcg::terminal {
namespace {

constexpr int kMostRepeats = 4;  // LF or BS repeated beats CSI only up to here

std::string Csi(int count, char command) {
  return "\x1b[" + (count == 1 ? std::string() : std::to_string(count)) + command;
}

std::string Absolute(Position to) {
  if (to.row == 0 && to.column == 0) return "\x1b[H";
  std::string out = "\x1b[" + std::to_string(to.row + 1);
  if (to.column > 0) {
    out += ';';
    out += std::to_string(to.column + 1);
  }
  return out + "H";
}

const std::string& Shortest(std::initializer_list<std::string> options) {
  const std::string* best = options.begin();
  for (const std::string& option : options)
    if (option.size() < best->size()) best = &option;
  return *best;
}

std::string Vertical(int fromRow, int toRow) {
  const int down = toRow - fromRow;
  if (down == 0) return {};
  if (down < 0) return down == -1 ? "\x1bM" : Csi(-down, 'A');
  if (down <= kMostRepeats) return std::string(static_cast<std::size_t>(down), '\n');
  return Csi(down, 'B');
}

std::string Horizontal(int fromColumn, int toColumn) {
  const int right = toColumn - fromColumn;
  if (right == 0) return {};
  std::string fromLeft = "\r";
  if (toColumn > 0) fromLeft += Csi(toColumn, 'C');
  const std::string column = "\x1b[" + std::to_string(toColumn + 1) + "G";
  if (right > 0) return Shortest({Csi(right, 'C'), fromLeft, column});
  const std::string back = -right <= kMostRepeats
                               ? std::string(static_cast<std::size_t>(-right), '\b')
                               : Csi(-right, 'D');
  return Shortest({back, fromLeft, column});
}

// Whether going from `fromRow` to `toRow` by rows stays clear of the
// region's edges: down from above or on its bottom row to below it would
// scroll or stop there, and so would up from its top row or below to above.
bool ClearOfRegion(int fromRow, int toRow, const std::optional<ScrollRegion>& region) {
  if (fromRow == toRow) return true;
  if (!region) return false;
  if (toRow > fromRow) return !(fromRow <= region->bottom && region->bottom < toRow);
  return !(toRow < region->top && region->top <= fromRow);
}

}  // namespace

std::string CursorMove(std::optional<Position> from, Position to,
                       std::optional<ScrollRegion> region) {
  if (!from) return Absolute(to);
  if (*from == to) return {};
  if (!ClearOfRegion(from->row, to.row, region)) return Absolute(to);
  std::string relative = Vertical(from->row, to.row);
  relative += Horizontal(from->column, to.column);
  const std::string absolute = Absolute(to);
  return relative.size() <= absolute.size() ? relative : absolute;
}

}  // namespace zcg::terminal
