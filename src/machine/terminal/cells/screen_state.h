#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "machine/terminal/cells/display_cell.h"

// What the application left the terminal in that drawing over its screen
// touches, as the shadow reads it from the application's output: enough to
// put every piece of it back so that what the application writes next lands
// exactly as it would have without the pop-up. Rows and columns are 0-based.
namespace zcg::terminal {

// A row the application made double width (DECDWL) or the top or bottom
// half of double height (DECDHL); `row` 0-based.
struct SizedLine {
  enum Size : std::uint8_t { kDoubleWidth = 1, kDoubleTop, kDoubleBottom };
  int row = 0;
  Size size = kDoubleWidth;
  friend bool operator==(const SizedLine&, const SizedLine&) = default;
};

struct ScreenState {
  int rows = kRows;
  int columns = kColumns;

  int cursorRow = 0;
  int cursorColumn = 0;
  bool cursorVisible = true;
  std::optional<CursorStyle> cursorStyle;  // nothing until an application sets one
  // A character was written in the last column with autowrap on: the next
  // one goes to the next row.
  bool pendingWrap = false;

  CellStyle pen;

  bool autowrap = true;  // DECAWM
  bool insert = false;   // IRM
  bool newLine = false;  // LNM: a line feed returns the carriage as well
  bool origin = false;   // DECOM
  // DECSCNM: the terminal shows the whole screen reversed, the pop-up too.
  bool reverseScreen = false;
  int top = 0;           // the scrolling region, DECSTBM
  int bottom = kRows - 1;
  bool leftRightMarginMode = false;  // DECLRMM
  int left = 0;                      // DECSLRM
  int right = kColumns - 1;

  // G0 to G3 as designated: the bytes after ESC and the set's intermediate
  // ("(", ")", "*", "+"), such as "B" (ASCII), "0" (DEC line drawing) or
  // "%5"; the set shifted into GL (0 to 3: SI, SO, LS2, LS3). GR is left
  // out: drawing in UTF-8 never uses it.
  std::array<std::string, 4> charsets{"B", "B", "B", "B"};
  int gl = 0;

  // The application's output stands between sequences and characters:
  // bytes of another's may be written now without changing what either
  // means.
  bool betweenSequences = true;

  // The cursor position requests (DSR 6, DECXCPR) the application sent so
  // far, each of which the terminal answers: with the answers that came,
  // how many are still to come.
  std::uint64_t positionRequests = 0;
  // Every row not of single width, top to bottom.
  std::vector<SizedLine> sizedLines;

  friend bool operator==(const ScreenState&, const ScreenState&) = default;
};

}  // namespace zcg::terminal
