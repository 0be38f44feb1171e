#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "machine/terminal/cells/cell_grid.h"
#include "machine/terminal/cells/display_cell.h"
#include "machine/terminal/cells/screen_state.h"
#include "machine/terminal/keys/key_modes.h"
#include "machine/terminal/wire/shadow_protocol.h"

// The hosted screen's picture as the shadow sends it to the relay. It is
// written field by field and read back the same way, every field checked:
// the shadow parses what the shell writes, so the relay takes nothing from
// it on trust. A picture no shadow would send is refused whole.
namespace zcg::terminal {

// The whole screen at its size and the state drawing over it touches;
// `state.rows` and `state.columns` are the grid's.
struct ScreenPicture {
  CellGrid grid = CellGrid(kRows, kColumns);
  ScreenState state;
  KeyModes modes;
};

// What a terminal shows after a reset, at that size: blanks, the cursor at
// the top left, the margins at the edges.
ScreenPicture BlankPicture(int rows, int columns);
// The state of that picture alone.
ScreenState BlankState(int rows, int columns);

std::string EncodePicture(const ScreenPicture& picture);
std::optional<ScreenPicture> DecodePicture(std::string_view bytes);

// The state alone, encoded and checked as a picture's is, for a relay that
// asks for it more often than it needs the cells.
std::string EncodeState(const ScreenState& state);
std::optional<ScreenState> DecodeState(std::string_view bytes);

}  // namespace zcg::terminal
