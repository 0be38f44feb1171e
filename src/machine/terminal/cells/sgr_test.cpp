/*
 * Pins the exact bytes that SgrChange and SgrAsWritten return, with one table of labelled rows for
 * each. A row holds the style before, the style after and the expected string; SgrFromReset is
 * exercised only through SgrChange, in the rows where a reset is shorter. Because whole strings
 * are compared, a change in the order in which Differences lists its codes breaks rows even if a
 * terminal would show the same.
 */
#include "machine/terminal/cells/sgr.h"

#include <gtest/gtest.h>

namespace zcg::terminal {
namespace {

CellStyle Colours(Colour foreground, Colour background) {
  CellStyle style;
  style.foreground = foreground;
  style.background = background;
  return style;
}

TEST(Sgr, ChangesOnlyWhatDiffersOrResetsWhenThatIsShorter) {
  // Index 11 is written as 93 and index 4 as 44, the codes expected wherever this style is rebuilt
  // from a reset.
  const CellStyle menu = Colours(Colour::Indexed(11), Colour::Indexed(4));
  const CellStyle highlight = Colours(Colour::Indexed(4), Colour::Indexed(7));
  CellStyle boldMenu = menu;
  boldMenu.bold = true;
  // Bold is left off, so the expected list opens with 2 for faint. It runs in the order
  // Differences compares the attributes, not the order they are set in here.
  CellStyle everything = Colours(Colour::Rgb(1, 2, 3), Colour::Indexed(200));
  everything.italic = true;
  everything.underline = 2;
  everything.blink = true;
  everything.reverse = true;
  everything.strike = true;
  everything.faint = true;
  everything.conceal = true;
  everything.overline = true;
  CellStyle faintMenu = menu;
  faintMenu.faint = true;
  CellStyle boldFaintMenu = boldMenu;
  boldFaintMenu.faint = true;
  CellStyle hiddenMenu = menu;
  hiddenMenu.conceal = true;
  hiddenMenu.overline = true;
  struct Row {
    const char* label;
    CellStyle from;
    CellStyle to;
    std::string_view bytes;
  };
  // Each expected string is the shorter of two. From `everything` back to `menu`, ten two-digit
  // codes with nine semicolons would take 32 bytes, while the reset with both colours takes 10.
  const Row rows[] = {
      {"alike", menu, menu, ""},
      {"both colours", menu, highlight, "\x1b[34;47m"},
      {"bold on", menu, boldMenu, "\x1b[1m"},
      {"bold off", boldMenu, menu, "\x1b[22m"},
      {"back to plain: a reset", highlight, CellStyle{}, "\x1b[m"},
      {"from plain, 256 and RGB", CellStyle{}, everything,
       "\x1b[2;3;4:2;5;7;8;9;53;38;2;1;2;3;48;5;200m"},
      {"faint on", menu, faintMenu, "\x1b[2m"},
      {"faint off", faintMenu, menu, "\x1b[22m"},
      {"bold and faint on", menu, boldFaintMenu, "\x1b[1;2m"},
      // 22 ends both: the one that stays is set again.
      {"bold off, faint stays", boldFaintMenu, faintMenu, "\x1b[22;2m"},
      {"faint off, bold stays", boldFaintMenu, boldMenu, "\x1b[22;1m"},
      {"bold for faint", boldMenu, faintMenu, "\x1b[22;2m"},
      {"faint beside bold", boldMenu, boldFaintMenu, "\x1b[2m"},
      {"conceal and overline on", menu, hiddenMenu, "\x1b[8;53m"},
      {"conceal and overline off", hiddenMenu, menu, "\x1b[28;55m"},
      {"everything off but colours: a reset is shorter", everything, menu, "\x1b[0;93;44m"},
      {"an underline's colour, in either form", CellStyle{},
       [] {
         CellStyle s;
         s.underline = 3;
         // withoutColourSpace is false here, so the empty field stays and a double colon follows
         // the 2.
         s.underlineColour = Colour::Rgb(255, 0, 10);
         s.underlineColons = true;
         return s;
       }(),
       "\x1b[4:3;58:2::255:0:10m"},
      {"an underline's colour ended",
       [] {
         // Equal to `menu` but for the underline's colour, so 59 alone is due; a reset would have
         // to repeat both colours.
         CellStyle s = Colours(Colour::Indexed(11), Colour::Indexed(4));
         s.underlineColour = Colour::Indexed(9);
         return s;
       }(),
       menu, "\x1b[59m"},
      {"the first 16 colours named by number", menu,
       Colours(Colour::Numbered(11), Colour::Numbered(4)), "\x1b[38;5;11;48;5;4m"},
  };
  for (const Row& row : rows) {
    // Adds the row's label to a failure message; EXPECT_EQ then lets the remaining rows run.
    SCOPED_TRACE(row.label);
    EXPECT_EQ(SgrChange(row.from, row.to), row.bytes);
  }
}

// For the give-back: a reset stands alone, and so does every attribute.
TEST(Sgr, AsWrittenGivesEachAttributeASequenceOfItsOwn) {
  const CellStyle menu = Colours(Colour::Indexed(11), Colour::Indexed(4));
  CellStyle doubleBy21;
  doubleBy21.underline = 2;
  doubleBy21.underlineBy21 = true;
  CellStyle boldMenu = menu;
  boldMenu.bold = true;
  struct Row {
    const char* label;
    std::optional<CellStyle> from;
    CellStyle to;
    std::string_view bytes;
  };
  // In the row with the shorter reset, the changes 22, 21, 39 and 49 would take 5 bytes each, 20
  // in all, against 3 for the reset and 5 for 21.
  const Row rows[] = {
      {"from no known pen: a reset first", std::nullopt, menu, "\x1b[m\x1b[93m\x1b[44m"},
      {"the plain pen from none", std::nullopt, CellStyle{}, "\x1b[m"},
      {"alike", menu, menu, ""},
      {"one attribute changes", menu, boldMenu, "\x1b[1m"},
      {"bold off: 22 alone", boldMenu, menu, "\x1b[22m"},
      {"a reset is shorter, and alone", boldMenu, doubleBy21, "\x1b[m\x1b[21m"},
      {"colours written with colons", CellStyle{},
       [] {
         // From the plain pen the change and the rebuild are the same list, so the reset's 3 extra
         // bytes rule it out in this row and those after it.
         CellStyle s;
         s.foreground = Colour::Indexed(200);
         s.foreground.colons = true;
         s.background = Colour::Rgb(1, 2, 3);
         s.background.colons = true;
         return s;
       }(),
       "\x1b[38:5:200m\x1b[48:2::1:2:3m"},
      {"true colour with colons, without the colour space", CellStyle{},
       [] {
         CellStyle s;
         s.foreground = Colour::Rgb(1, 2, 3);
         s.foreground.colons = s.foreground.withoutColourSpace = true;
         s.underline = 1;
         s.underlineColour = Colour::Rgb(4, 5, 6);
         // underlineColour.colons stays false: underlineColons picks the separator, and this flag
         // only drops the empty field.
         s.underlineColour.withoutColourSpace = true;
         s.underlineColons = true;
         return s;
       }(),
       "\x1b[4m\x1b[38:2:1:2:3m\x1b[58:2:4:5:6m"},
      {"a double underline as 4:2", CellStyle{},
       [] {
         CellStyle s;
         s.underline = 2;
         return s;
       }(),
       "\x1b[4:2m"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(SgrAsWritten(row.from, row.to), row.bytes);
  }
}

}  // namespace
}  // namespace zcg::terminal
