#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

#include "machine/virtual/virtual_pc.h"

namespace zcg::vpc {

// Compares a screen or colour layer with a fixture of 25 lines and reports
// the first row that differs. The fixture's lines may be indented alike.
testing::AssertionResult ScreenMatches(const std::string& actual, std::string_view fixture);

// Fixture rows are written as they look, without their trailing blanks; a
// line holding only "~" is a row of blanks.
std::string ExpandFixture(std::string_view fixture);

// A colour legend for fixtures: '.' light grey on black (the screen a
// machine starts with) and the program's own colours.
const std::map<char, std::uint8_t>& StandardLegend();

// Fills the screen with a pattern an application might show: row r holds
// "row r" and letters, in a colour that differs by row, so that any cell the
// program leaves alone or restores can be told from one it drew.
void FillApplicationScreen(VirtualPc& pc);

// Cells the program draws over the application's screen: the rows as they
// look and as a colour layer through StandardLegend, both written as fixtures,
// with the block's top left cell at `row`, `column` (from 1). A block of a
// single line is taken as written, blanks at its ends included.
struct DrawnBlock {
  int row;
  int column;
  std::string_view text;
  std::string_view colors;
};

// The whole screen a test expects while the program shows `blocks` over the
// screen FillApplicationScreen draws: every cell outside them must still be
// the application's.
struct ExpectedScreen {
  std::string text;
  std::string colors;
};
ExpectedScreen ApplicationScreenWith(std::initializer_list<DrawnBlock> blocks);

// The number of the run error `operation` raises, 0 when it raises none.
int RunErrorOf(const std::function<void()>& operation);

}  // namespace zcg::vpc
