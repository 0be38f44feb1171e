#pragma once
#include <optional>
#include <string>

// Cursor movement in the fewest bytes. Positions are 0-based. The terminal
// is in raw mode, so a line feed moves straight down without a carriage
// return, and it never scrolls here because the target row lies below.
namespace zcg::terminal {

struct Position {
  int row = 0;
  int column = 0;
  friend bool operator==(const Position&, const Position&) = default;
};

// From a known position the shortest of the relative forms (CR, LF, BS, RI,
// CUU/CUD/CUF/CUB, HPA) and CUP; from an unknown one, CUP.
std::string CursorMove(std::optional<Position> from, Position to);

}  // namespace zcg::terminal
