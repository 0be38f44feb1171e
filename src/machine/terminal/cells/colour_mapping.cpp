#include "machine/terminal/cells/colour_mapping.h"

#include <algorithm>

namespace zcg::terminal {
namespace {

struct Rgb {
  int red, green, blue;
};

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
  const int cube = index - 16;
  auto level = [](int step) { return step == 0 ? 0 : 55 + 40 * step; };
  return {level(cube / 36), level(cube / 6 % 6), level(cube % 6)};
}

// The DOS colours of the six hues, dark, from red (0 degrees) on.
constexpr std::uint8_t kHues[6] = {4, 6, 2, 3, 1, 5};  // red yellow green cyan blue magenta
constexpr int kGreyChroma = 32;                        // below this, a grey
constexpr int kBrightFrom = 192;                       // a channel this strong is bright

std::uint8_t GreyOf(int lightness) {
  if (lightness < 40) return 0;
  if (lightness < 144) return 8;
  if (lightness < 224) return 7;
  return 15;
}

// The nearest of the sixteen as the eye sorts colours: a grey by its
// lightness, anything else by its hue, bright when its strongest channel
// is. (Distances in RGB would put a mid grey nearer to yellow than to
// light grey.)
std::uint8_t NearestDos(Rgb colour) {
  const int high = std::max({colour.red, colour.green, colour.blue});
  const int low = std::min({colour.red, colour.green, colour.blue});
  const int chroma = high - low;
  if (chroma < kGreyChroma) return GreyOf((high + low) / 2);
  double hue = 0;
  if (high == colour.red) {
    hue = 60.0 * (colour.green - colour.blue) / chroma;
  } else if (high == colour.green) {
    hue = 60.0 * (colour.blue - colour.red) / chroma + 120;
  } else {
    hue = 60.0 * (colour.red - colour.green) / chroma + 240;
  }
  if (hue < 0) hue += 360;
  const int sector = static_cast<int>((hue + 30) / 60) % 6;
  return static_cast<std::uint8_t>(kHues[sector] | (high >= kBrightFrom ? kBrightBit : 0));
}

std::uint8_t DosColour(const Colour& colour, std::uint8_t fallback, bool background) {
  std::uint8_t dos = fallback;
  switch (colour.kind) {
    case Colour::kDefault:
      break;
    case Colour::kRgb:
      dos = NearestDos({colour.red, colour.green, colour.blue});
      break;
    case Colour::kIndexed:
      dos = colour.index < 16 ? DosFromAnsi(colour.index) : NearestDos(Xterm256(colour.index));
      break;
  }
  return background ? dos & 7 : dos;
}

}  // namespace
std::uint8_t DosFromAnsi(std::uint8_t ansi) {
  const int swapped = (ansi & 0b1010) | ((ansi & 1) << 2) | ((ansi >> 2) & 1);
  return static_cast<std::uint8_t>(swapped);
}

std::uint8_t AnsiFromDos(std::uint8_t dos) { return DosFromAnsi(dos); }

std::uint8_t DosForeground(const Colour& colour) { return DosColour(colour, kLightGrey, false); }
std::uint8_t DosBackground(const Colour& colour) { return DosColour(colour, kBlack, true); }

std::uint8_t DosAttributeOf(const CellStyle& style) {
  std::uint8_t foreground = DosForeground(style.foreground);
  std::uint8_t background = DosBackground(style.background);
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
  style.background = Colour::Indexed(AnsiFromDos((attribute >> 4) & 7));
  style.blink = (attribute & kBlinkBit) != 0;
  return style;
}

}  // namespace zcg::terminal
