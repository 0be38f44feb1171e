/*
 * Pins the mapping between terminal colours and DOS attributes, from single numbers up to whole
 * styles. The sixteen numbered colours are checked in both directions, then palette and RGB
 * colours as foreground and as background. Styles are turned into attribute bytes, and in the end
 * all 256 bytes go to a style and back. Expected values are DOS numbers, while `Colour::Indexed`
 * takes ANSI ones.
 */
#include "machine/terminal/cells/colour_mapping.h"

#include <gtest/gtest.h>

namespace zcg::terminal {
namespace {

TEST(ColourMapping, AnsiAndDosNumbersExchangeBitsZeroAndTwo) {
  // ANSI 0-15 in order: black red green yellow blue magenta cyan white, then bright.
  const std::uint8_t dos[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (std::uint8_t ansi = 0; ansi < 16; ++ansi) {
    // As an int, since a `std::uint8_t` would be printed as a character.
    SCOPED_TRACE(int{ansi});
    EXPECT_EQ(DosFromAnsi(ansi), dos[ansi]);
    EXPECT_EQ(AnsiFromDos(dos[ansi]), ansi);
  }
}

TEST(ColourMapping, OtherColoursGoToTheNearestOfTheSixteen) {
  struct Row {
    const char* label;
    Colour colour;
    std::uint8_t foreground;
    std::uint8_t background;  // only the eight dark ones
  };
  // Several rows sit near a boundary. Brown has a hue of exactly 30 degrees, the first that counts
  // as yellow rather than red, and its strongest channel, 170, is below 192, so it stays dark: 6.
  // Greyish blue has a chroma of 20, below 32, so its lightness of 110 makes it dark grey, 8,
  // whose background counterpart is 0.
  const Row rows[] = {
      {"default", Colour{}, 7, 0},
      {"bright red index", Colour::Indexed(9), 12, 4},
      {"256: pure red", Colour::Indexed(196), 12, 4},
      {"256: dark blue", Colour::Indexed(19), 1, 1},
      {"256: lime", Colour::Indexed(46), 10, 2},
      {"256: yellow", Colour::Indexed(226), 14, 6},
      {"256: darkest grey", Colour::Indexed(232), 0, 0},
      {"256: light grey", Colour::Indexed(250), 7, 7},
      {"256: lightest grey", Colour::Indexed(255), 15, 7},
      {"256: mid grey", Colour::Indexed(244), 8, 0},
      {"256: pink", Colour::Indexed(217), 12, 4},
      {"RGB brown", Colour::Rgb(0xAA, 0x55, 0x00), 6, 6},
      {"RGB near white", Colour::Rgb(250, 250, 250), 15, 7},
      {"RGB orange", Colour::Rgb(255, 135, 0), 14, 6},
      {"RGB navy", Colour::Rgb(0, 0, 128), 1, 1},
      {"RGB violet", Colour::Rgb(150, 60, 220), 13, 5},
      {"RGB teal", Colour::Rgb(0, 128, 128), 3, 3},
      {"RGB greyish blue", Colour::Rgb(100, 100, 120), 8, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(DosForeground(row.colour), row.foreground);
    EXPECT_EQ(DosBackground(row.colour), row.background);
  }
}

TEST(ColourMapping, StylesBecomeAttributes) {
  auto style = [](Colour fg, Colour bg) {
    CellStyle s;
    s.foreground = fg;
    s.background = bg;
    return s;
  };
  struct Row {
    const char* label;
    CellStyle style;
    std::uint8_t attribute;
  };
  CellStyle bold = style({}, {});
  bold.bold = true;
  CellStyle boldRed = style(Colour::Indexed(1), {});
  boldRed.bold = true;
  // ANSI 11 is DOS 14 and ANSI 4 is DOS 1. Exchanged, 1 becomes the foreground and 14 loses its
  // bright bit to become background 6: 0x61.
  CellStyle reversed = style(Colour::Indexed(11), Colour::Indexed(4));
  reversed.reverse = true;
  CellStyle blinking = style(Colour::Indexed(2), Colour::Indexed(6));
  blinking.blink = true;
  const Row rows[] = {
      {"the terminal's defaults", style({}, {}), 0x07},
      {"yellow on blue", style(Colour::Indexed(11), Colour::Indexed(4)), 0x1E},
      {"bold brightens the default", bold, 0x0F},
      {"bold brightens red", boldRed, 0x0C},
      {"reverse exchanges, dropping brightness", reversed, 0x61},
      {"blink sets bit 7", blinking, 0xB2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(DosAttributeOf(row.style), row.attribute);
  }
}

TEST(ColourMapping, AttributesShowInExplicitAnsiColours) {
  const CellStyle menu = StyleOfDosAttribute(0x1E);  // yellow on blue
  EXPECT_EQ(menu.foreground, Colour::Indexed(11));
  EXPECT_EQ(menu.background, Colour::Indexed(4));
  EXPECT_FALSE(menu.blink);
  const CellStyle plain = StyleOfDosAttribute(0x07);
  EXPECT_EQ(plain.foreground, Colour::Indexed(7));
  EXPECT_EQ(plain.background, Colour::Indexed(0));
  EXPECT_TRUE(StyleOfDosAttribute(0x94).blink);
  // Every bit of the byte has a place in the style, so nothing may be lost on the way. The counter
  // is an int because a `std::uint8_t` would wrap at 255 and the loop would not end.
  for (int attribute = 0; attribute < 256; ++attribute) {
    SCOPED_TRACE(attribute);
    EXPECT_EQ(DosAttributeOf(StyleOfDosAttribute(static_cast<std::uint8_t>(attribute))), attribute);
  }
}

}  // namespace
}  // namespace zcg::terminal
