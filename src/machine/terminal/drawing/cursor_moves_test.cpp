/*
 * Checks the exact bytes CursorMove picks for a table of moves, each with a start, a target and a
 * scrolling region. The rows cover unknown starts, short and long moves, and moves that cross a
 * region's edges or stay clear of them. One loop runs them all, and no row depends on another.
 */
#include "machine/terminal/drawing/cursor_moves.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace zcg::terminal {
namespace {

TEST(CursorMoves, TakesTheShortestForm) {
  struct Row {
    const char* label;
    std::optional<Position> from;
    Position to;
    std::string_view bytes;
    // Rows that leave this out get a region from row 0 to the largest int, so none of their moves
    // crosses an edge.
    std::optional<ScrollRegion> region = ScrollRegion{};
  };
  // From column 70 to 2, CUB and CR with CUF take five bytes each and the column form four, so it
  // wins. From 44 to 31, CUB and the column form tie at five, and CUB wins as the option listed
  // first.
  const Row rows[] = {
      {"unknown: absolute", std::nullopt, {9, 30}, "\x1b[10;31H"},
      {"unknown to home", std::nullopt, {0, 0}, "\x1b[H"},
      {"unknown to a row's start", std::nullopt, {4, 0}, "\x1b[5H"},
      {"already there", Position{3, 3}, {3, 3}, ""},
      {"one right", Position{3, 3}, {3, 4}, "\x1b[C"},
      {"far right", Position{3, 3}, {3, 40}, "\x1b[37C"},
      {"two left", Position{3, 10}, {3, 8}, "\b\b"},
      {"far left: the column", Position{3, 70}, {3, 2}, "\x1b[3G"},
      {"to the row's start", Position{3, 70}, {3, 0}, "\r"},
      {"next row's start", Position{3, 70}, {4, 0}, "\n\r"},
      {"down three", Position{3, 5}, {6, 5}, "\n\n\n"},
      {"down far", Position{0, 5}, {20, 5}, "\x1b[20B"},
      {"up one", Position{5, 5}, {4, 5}, "\x1bM"},
      {"up far", Position{20, 5}, {2, 5}, "\x1b[18A"},
      {"the menu's next row", Position{12, 44}, {13, 31}, "\n\x1b[13D"},
      {"far in both: absolute", Position{24, 79}, {2, 40}, "\x1b[3;41H"},
      // A region of rows 3 to 10: LF and RI would scroll at its edges, CUD
      // and CUU stop there.
      {"down onto the region's bottom", Position{7, 5}, {9, 5}, "\n\n", ScrollRegion{2, 9}},
      {"down past the region's bottom", Position{8, 5}, {11, 5}, "\x1b[12;6H", ScrollRegion{2, 9}},
      {"down from its bottom", Position{9, 5}, {10, 5}, "\x1b[11;6H", ScrollRegion{2, 9}},
      {"down below the region", Position{10, 5}, {12, 5}, "\n\n", ScrollRegion{2, 9}},
      {"down above the region", Position{0, 5}, {2, 5}, "\n\n", ScrollRegion{2, 9}},
      {"up inside", Position{5, 5}, {4, 5}, "\x1bM", ScrollRegion{2, 9}},
      {"up from its top", Position{2, 5}, {1, 5}, "\x1b[2;6H", ScrollRegion{2, 9}},
      {"up past its top", Position{20, 5}, {0, 5}, "\x1b[1;6H", ScrollRegion{2, 9}},
      {"up above the region", Position{1, 5}, {0, 5}, "\x1bM", ScrollRegion{2, 9}},
      {"an unknown region: along the row", Position{3, 10}, {3, 8}, "\b\b", std::nullopt},
      {"an unknown region: to another row", Position{3, 70}, {4, 0}, "\x1b[5H", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(CursorMove(row.from, row.to, row.region), row.bytes);
  }
}

}  // namespace
}  // namespace zcg::terminal
