// The hosted screen at its smallest, one to four rows of one to three
// columns, where a wide character, a glyph its marks made wide or a row of
// double width has least room: arbitrary output, and between its pieces a
// resize to another such size, falling inside any sequence or string.
// Nothing may crash or write past a row, and the screen is read whole at
// the end. Small inputs make many runs a second, which the other targets,
// at every size, cannot.
//
// The input's first byte gives the first size (its low two bits the rows
// less one, the next bit the columns less one); the second, in its low
// three bits, whether plain scrolling text may be left out of libvterm's
// work, whether a change of width lays the lines out again, and whether a
// taller screen pulls lines back. The rest is the output, in which each
// 0xFA ends a piece and the byte after it gives the next size (the low two
// bits the rows less one, the rest modulo 3 the columns less one).
#include <cstdint>
#include <string_view>

#include "machine/terminal/shadow/hosted_screen.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  zcg::terminal::HostedScreen screen(1 + (data[0] & 3), 1 + ((data[0] >> 2) & 1),
                                     (data[1] & 1) != 0);
  screen.Reflows((data[1] & 2) != 0);
  screen.PullBack((data[1] & 4) != 0);
  std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
  for (;;) {
    const std::size_t cut = rest.find('\xfa');
    screen.Feed(rest.substr(0, cut));
    if (cut == std::string_view::npos || cut + 1 == rest.size()) break;
    const auto next = static_cast<unsigned char>(rest[cut + 1]);
    screen.Resize(1 + (next & 3), 1 + (next >> 2) % 3);
    rest.remove_prefix(cut + 2);
  }
  zcg::terminal::CellGrid grid;
  screen.ReadCells(grid);
  return 0;
}
