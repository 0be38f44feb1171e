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
  const CellStyle menu = Colours(Colour::Indexed(11), Colour::Indexed(4));
  const CellStyle highlight = Colours(Colour::Indexed(4), Colour::Indexed(7));
  CellStyle boldMenu = menu;
  boldMenu.bold = true;
  CellStyle everything = Colours(Colour::Rgb(1, 2, 3), Colour::Indexed(200));
  everything.italic = true;
  everything.underline = 2;
  everything.blink = true;
  everything.reverse = true;
  everything.strike = true;
  struct Row {
    const char* label;
    CellStyle from;
    CellStyle to;
    std::string_view bytes;
  };
  const Row rows[] = {
      {"alike", menu, menu, ""},
      {"both colours", menu, highlight, "\x1b[34;47m"},
      {"bold on", menu, boldMenu, "\x1b[1m"},
      {"bold off", boldMenu, menu, "\x1b[22m"},
      {"back to plain: a reset", highlight, CellStyle{}, "\x1b[m"},
      {"from plain, 256 and RGB", CellStyle{}, everything, "\x1b[3;4:2;5;7;9;38;2;1;2;3;48;5;200m"},
      {"everything off but colours: a reset is shorter", everything, menu, "\x1b[0;93;44m"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(SgrChange(row.from, row.to), row.bytes);
  }
}

}  // namespace
}  // namespace zcg::terminal
