// Arbitrary application output, split into arbitrary reads, fed to the
// hosted screen as the shadow keeps it (plain scrolling text left out of
// libvterm's work), and between reads now and then a resize to any size
// from 1 x 1 up, pulling lines back or not, laying the lines out again at a
// new width or not, and a shift of the rows either way by any amount, as
// the wake's check asks for; a read may end inside any sequence or string.
// Nothing may crash or write past a row: after every chunk the screen is
// read whole, its cursor stands on it, and the scrollback holds no more
// than its bound. One resize in eight or so is to a single column, where a
// wide character, or a glyph its marks made wide, has no room at all.
//
// The input makes the output and its reads as FuzzedOutput says.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "machine/terminal/shadow/hosted_screen.h"
#include "seeded_random.h"

namespace {

using zcg::terminal::CellGrid;
using zcg::terminal::HostedScreen;
using zcg::terminal::Scrollback;

[[noreturn]] void Fail(const char* what, std::size_t chunk) {
  std::fprintf(stderr, "%s after chunk %zu\n", what, chunk);
  std::abort();
}

// Mostly near a terminal's size, sometimes far smaller or larger.
int SizeBelow(zcg::fuzz::SeededRandom& random, int most) {
  return 1 +
         static_cast<int>(random.Below(random.Below(4) == 0 ? 8 : static_cast<std::size_t>(most)));
}

int WidthBelow(zcg::fuzz::SeededRandom& random, int most) {
  return random.Below(8) == 0 ? 1 : SizeBelow(random, most);
}

void Disturb(HostedScreen& screen, zcg::fuzz::SeededRandom& random) {
  switch (random.Below(25)) {
    case 0:
      screen.Resize(SizeBelow(random, 70), WidthBelow(random, 200));
      break;
    case 1:
      screen.PullBack(random.Below(2) == 0);
      break;
    case 3:
      screen.Reflows(random.Below(2) == 0);
      break;
    case 2: {
      const int most = 2 * screen.Rows() + 1;
      screen.Shift(static_cast<int>(random.Below(static_cast<std::size_t>(2 * most + 1))) - most);
      break;
    }
    default:
      break;
  }
}

void Check(const HostedScreen& screen, std::size_t chunk) {
  CellGrid grid;
  screen.ReadCells(grid);
  if (grid.rows != screen.Rows() || grid.columns != screen.Columns())
    Fail("the grid's size", chunk);
  const auto cursor = screen.Cursor();
  if (cursor.row < 0 || cursor.row >= screen.Rows() || cursor.column < 0 ||
      cursor.column >= screen.Columns())
    Fail("the cursor off the screen", chunk);
  if (screen.ScrollbackLines() > Scrollback::kLines) Fail("the scrollback past its bound", chunk);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zcg::fuzz::FuzzedOutput output(data, size, 16 * 1024);
  zcg::fuzz::SeededRandom& random = output.Random();
  HostedScreen screen(SizeBelow(random, 60), WidthBelow(random, 160));
  std::size_t chunk = 0;
  const auto feed = [&](std::string_view read) {
    screen.Feed(read);
    Disturb(screen, random);
  };
  for (; output.NextChunk(feed); ++chunk) Check(screen, chunk);
  Check(screen, chunk);
  return 0;
}
