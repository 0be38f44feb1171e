/*
 * Maps terminal colours and styles to DOS text attributes and back. The first sixteen colours are
 * renumbered by exchanging bits, while palette and RGB colours go to the closest entry of a fixed
 * palette. A position in that palette is the DOS number itself, with the eight dark colours first,
 * so a background is kept dark by searching only those.
 */
#include "machine/terminal/colour_mapping.h"

#include <array>
#include <limits>

namespace zcg::terminal {
namespace {

struct Rgb {
  int red, green, blue;
};

// The colour adapter's sixteen text colours, in DOS order.
constexpr std::array<Rgb, 16> kDosPalette = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

constexpr std::uint8_t kLightGrey = 7;
constexpr std::uint8_t kBlack = 0;
constexpr std::uint8_t kBrightBit = 8;
constexpr std::uint8_t kBlinkBit = 0x80;

// xterm's 256-colour palette beyond the first sixteen: a 6 x 6 x 6 cube and
// a ramp of 24 greys.
Rgb Xterm256(std::uint8_t index) {
  if (index >= 232) {
    const int grey = 8 + 10 * (index - 232);
    return {grey, grey, grey};
  }
  // Needs an index of at least 16. For 217, cube is 201, the steps are 5, 3 and 3, and the colour
  // is 255, 175, 175.
  const int cube = index - 16;
  auto level = [](int step) { return step == 0 ? 0 : 55 + 40 * step; };
  return {level(cube / 36), level(cube / 6 % 6), level(cube % 6)};
}

// `candidates` is 16 for a foreground and 8 for a background, and must not exceed the palette's
// size.
std::uint8_t NearestDos(Rgb colour, int candidates) {
  std::uint8_t best = 0;
  int bestDistance = std::numeric_limits<int>::max();
  for (int i = 0; i < candidates; ++i) {
    const Rgb& p = kDosPalette[static_cast<std::size_t>(i)];
    const int dr = colour.red - p.red, dg = colour.green - p.green, db = colour.blue - p.blue;
    const int distance = dr * dr + dg * dg + db * db;
    // On a tie the lower number stays. RGB 0, 0, 128 is 42 * 42 = 1764 from dark blue and 16384
    // from black, so it becomes 1.
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<std::uint8_t>(i);
    }
  }
  return best;
}

std::uint8_t DosColour(const Colour& colour, std::uint8_t fallback, int candidates) {
  switch (colour.kind) {
    case Colour::kDefault:
      return fallback;
    case Colour::kRgb:
      return NearestDos({colour.red, colour.green, colour.blue}, candidates);
    case Colour::kIndexed:
      break;
  }
  // With 8 candidates the remainder drops the bright bit: ANSI 9 is DOS 12, and as a background 4.
  if (colour.index < 16) return static_cast<std::uint8_t>(DosFromAnsi(colour.index) % candidates);
  return NearestDos(Xterm256(colour.index), candidates);
}

}  // namespace

std::uint8_t DosFromAnsi(std::uint8_t ansi) {
  const int swapped = (ansi & 0b1010) | ((ansi & 1) << 2) | ((ansi >> 2) & 1);
  return static_cast<std::uint8_t>(swapped);
}

std::uint8_t AnsiFromDos(std::uint8_t dos) { return DosFromAnsi(dos); }

std::uint8_t DosForeground(const Colour& colour) { return DosColour(colour, kLightGrey, 16); }
std::uint8_t DosBackground(const Colour& colour) { return DosColour(colour, kBlack, 8); }

std::uint8_t DosAttributeOf(const CellStyle& style) {
  std::uint8_t foreground = DosForeground(style.foreground);
  std::uint8_t background = DosBackground(style.background);
  // Before the exchange, so bold belongs to the original foreground: bold and reversed defaults
  // give 0x70, the brightness lost with the move.
  if (style.bold) foreground |= kBrightBit;
  if (style.reverse) {
    const std::uint8_t was = foreground;
    foreground = background;
    background = was & 7;
  }
  return static_cast<std::uint8_t>((style.blink ? kBlinkBit : 0) | background << 4 | foreground);
}

CellStyle StyleOfDosAttribute(std::uint8_t attribute) {
  CellStyle style;
  style.foreground = Colour::Indexed(AnsiFromDos(attribute & 0x0F));
  // The mask keeps bit 7, which is blink, out of the background.
  style.background = Colour::Indexed(AnsiFromDos((attribute >> 4) & 7));
  style.blink = (attribute & kBlinkBit) != 0;
  return style;
}

}  // namespace zcg::terminal
