#include "machine/terminal/shadow/vterm_0_1_4/vterm_cells.h"

#include <algorithm>

namespace zcg::terminal {
namespace {

constexpr std::uint32_t kRightHalf = 0xFFFFFFFF;
constexpr char32_t kReplacement = 0xFFFD;

// libvterm decodes five- and six-byte sequences and surrogates too, which
// no terminal can be sent.
bool IsCharacter(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

void Erase(DisplayCell& cell) {
  cell.chars = {};
  cell.width = 1;
  SetSideAttributes(cell.style, 0);
}

}  // namespace

Colour ColourOf(const VTermColor& colour, bool background) {
  const bool isDefault =
      background ? VTERM_COLOR_IS_DEFAULT_BG(&colour) : VTERM_COLOR_IS_DEFAULT_FG(&colour);
  if (isDefault) return {};
  if (VTERM_COLOR_IS_INDEXED(&colour)) return Colour::Indexed(colour.indexed.idx);
  return Colour::Rgb(colour.rgb.red, colour.rgb.green, colour.rgb.blue);
}

void SetSideAttributes(CellStyle& style, int font) {
  style.faint = (font & kFaint) != 0;
  style.conceal = (font & kConceal) != 0;
  style.overline = (font & kOverline) != 0;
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
  if (cell.chars[0] != 0) SetSideAttributes(shown.style, cell.attrs.font);
  if (cell.chars[0] == kRightHalf) {
    shown.width = 0;
    return shown;
  }
  shown.width = cell.width == 2 ? 2 : 1;
  for (int i = 0; i < kMaxCharsPerCell && cell.chars[i] != 0; ++i)
    shown.chars[static_cast<std::size_t>(i)] = cell.chars[i];
  return shown;
}

void MendRow(std::span<DisplayCell> row) {
  for (std::size_t column = 0; column < row.size(); ++column) {
    DisplayCell& cell = row[column];
    if (cell.width == 0) {
      // libvterm leaves a right half the colours that were there before.
      if (column > 0 && row[column - 1].width == 2)
        cell.style = row[column - 1].style;
      else
        Erase(cell);
      continue;
    }
    if (cell.chars[0] == 0) {
      if (cell.width == 2) cell.width = 1;  // its right half is mended next
      continue;
    }
    // A combining mark libvterm gives a width of its own (U+302D, say)
    // would widen the cell it is sent with.
    for (std::size_t i = 1; i < cell.chars.size(); ++i)
      if (!IsCharacter(cell.chars[i]) ||
          vterm_unicode_width(static_cast<std::uint32_t>(cell.chars[i])) != 0)
        std::fill(cell.chars.begin() + i, cell.chars.end(), 0);
    // Nor can a mark stand as a cell's character: it has nothing to join
    // in libvterm's cell, but a terminal joins it to the cell before.
    const auto base = static_cast<std::uint32_t>(cell.chars[0]);
    const int width = IsCharacter(cell.chars[0]) && !vterm_unicode_is_combining(base)
                          ? vterm_unicode_width(base)
                          : 0;
    if (width < 1) {
      cell.chars = {kReplacement};
      cell.width = 1;
    } else if (width < cell.width) {
      cell.width = 1;  // written over a wide character's left half
    } else if (width > cell.width) {
      Erase(cell);  // its right half written over
    }
  }
}

int Utf8SequenceLength(unsigned char lead) {
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF8) return 4;
  if (lead < 0xFC) return 5;
  return 6;
}

std::size_t IncompleteUtf8Tail(std::string_view bytes) {
  constexpr std::size_t kLongest = 6;
  for (std::size_t back = 1; back <= std::min(bytes.size(), kLongest); ++back) {
    const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
    const bool lead = byte >= 0xC0 && byte <= 0xFD;
    return lead && static_cast<std::size_t>(Utf8SequenceLength(byte)) > back ? back : 0;
  }
  return 0;
}

}  // namespace zcg::terminal
