#include "machine/terminal/vterm_cells.h"

namespace zcg::terminal {
namespace {

constexpr std::uint32_t kRightHalf = 0xFFFFFFFF;

}  // namespace

Colour ColourOf(const VTermColor& colour, bool background) {
  const bool isDefault =
      background ? VTERM_COLOR_IS_DEFAULT_BG(&colour) : VTERM_COLOR_IS_DEFAULT_FG(&colour);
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
  if (cell.chars[0] == kRightHalf) {
    shown.width = 0;
    return shown;
  }
  shown.width = cell.width == 2 ? 2 : 1;
  for (int i = 0; i < kMaxCharsPerCell && cell.chars[i] != 0; ++i)
    shown.chars[static_cast<std::size_t>(i)] = cell.chars[i];
  return shown;
}

}  // namespace zcg::terminal
