#pragma once
#include <limits>
#include <optional>
#include <string>

// Cursor movement in the fewest bytes. Positions are 0-based. The terminal
// is in raw mode, so a line feed moves straight down without a carriage
// return.
namespace zcg::terminal {

struct Position {
  int row = 0;
  int column = 0;
  friend bool operator==(const Position&, const Position&) = default;
};

// The rows of the terminal's scrolling region, which the application set and
// drawing leaves as it is: a line feed on its bottom row and a reverse index
// on its top row scroll it instead of moving, and CUD and CUU stop at them,
// so a relative move up or down never crosses one.
struct ScrollRegion {
  int top = 0;
  int bottom = std::numeric_limits<int>::max();
};

// From a known position the shortest of the relative forms (CR, LF, BS, RI,
// CUU/CUD/CUF/CUB, HPA) that `region` lets through, and CUP; from an
// unknown one, CUP. An unknown region lets no relative change of row
// through.
std::string CursorMove(std::optional<Position> from, Position to,
                       std::optional<ScrollRegion> region = ScrollRegion{});

}  // namespace zcg::terminal
