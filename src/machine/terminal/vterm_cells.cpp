/*
 * Turns libvterm's colours and cells into the program's own, and finds a character cut off at the
 * end of a run of bytes. The functions keep no state, and DisplayCellOf takes both of its colours
 * from ColourOf.
 */
#include "machine/terminal/vterm_cells.h"

#include <algorithm>

namespace zcg::terminal {
namespace {

constexpr std::uint32_t kRightHalf = 0xFFFFFFFF;

}  // namespace

Colour ColourOf(const VTermColor& colour, bool background) {
  const bool isDefault =
      background ? VTERM_COLOR_IS_DEFAULT_BG(&colour) : VTERM_COLOR_IS_DEFAULT_FG(&colour);
  // The default flag is tested first because a default colour also carries an index or RGB value,
  // which would otherwise be taken as an explicit choice.
  if (isDefault) return {};
  if (VTERM_COLOR_IS_INDEXED(&colour)) return Colour::Indexed(colour.indexed.idx);
  return Colour::Rgb(colour.rgb.red, colour.rgb.green, colour.rgb.blue);
}

DisplayCell DisplayCellOf(const VTermScreenCell& cell) {
  DisplayCell shown;
  shown.style.foreground = ColourOf(cell.fg, false);
  shown.style.background = ColourOf(cell.bg, true);
  shown.style.bold = cell.attrs.bold;
  shown.style.italic = cell.attrs.italic;
  shown.style.blink = cell.attrs.blink;
  shown.style.reverse = cell.attrs.reverse;
  shown.style.strike = cell.attrs.strike;
  shown.style.underline = static_cast<std::uint8_t>(cell.attrs.underline);
  // libvterm puts this marker in the second cell of a wide character. It must not be copied as a
  // character, but the cell keeps its style.
  if (cell.chars[0] == kRightHalf) {
    shown.width = 0;
    return shown;
  }
  shown.width = cell.width == 2 ? 2 : 1;
  for (int i = 0; i < kMaxCharsPerCell && cell.chars[i] != 0; ++i)
    shown.chars[static_cast<std::size_t>(i)] = cell.chars[i];
  return shown;
}

std::size_t IncompleteUtf8Tail(std::string_view bytes) {
  constexpr std::size_t kLongest = 4;
  for (std::size_t back = 1; back <= std::min(bytes.size(), kLongest); ++back) {
    const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
    const std::size_t length = byte >= 0xF8   ? 1
                               : byte >= 0xF0 ? 4
                               : byte >= 0xE0 ? 3
                               : byte >= 0xC0 ? 2
                                              : 1;
    // For "a" E2 82 the lead byte is found at back = 2 and needs 3 bytes, so 2 are held back. With
    // AC added, back is 3 and the result 0.
    return length > back ? back : 0;
  }
  return 0;
}

}  // namespace zcg::terminal
