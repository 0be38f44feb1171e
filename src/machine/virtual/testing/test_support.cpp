/*
 * Turns fixtures written as raw strings into full screens and compares them row by row with what a
 * VirtualPc shows. Fixture text is cleaned by FixtureLines, then either padded to full width for
 * ScreenMatches or cut into grids of one glyph a cell. ApplicationScreenWith starts from the
 * pattern FillApplicationScreen draws and lays blocks over its text and colour grids at the same
 * cells. Colours travel as characters of StandardLegend, whose entries therefore have to match the
 * attributes the pattern uses.
 */
#include "machine/virtual/testing/test_support.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "console/run_error.h"

namespace zcg::vpc {
namespace {

// A newline ends a line rather than separating two, so text ending in '\n' gives no extra empty
// line, and empty text gives no lines.
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  std::istringstream in{std::string(text)};
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Strips the indentation common to all non-empty lines, and the blank first
// line a raw string literal starts with.
std::vector<std::string> FixtureLines(std::string_view fixture) {
  std::vector<std::string> lines = Lines(fixture);
  // Only one leading blank line goes; a second would stay as a row of the screen.
  if (!lines.empty() && lines.front().find_first_not_of(' ') == std::string::npos)
    lines.erase(lines.begin());
  // Drops the indentation before the closing delimiter, and with it all blank rows at the end. A
  // blank last row must therefore be written as "~".
  while (!lines.empty() && lines.back().find_first_not_of(' ') == std::string::npos)
    lines.pop_back();
  std::size_t indent = std::string::npos;
  // A blank line yields npos, the largest size_t, so it never lowers the minimum. Lines indented
  // by 4 and 6 with a blank one between give 4.
  for (const auto& line : lines) indent = std::min(indent, line.find_first_not_of(' '));
  // A blank line may be shorter than the indentation, and substr would throw std::out_of_range
  // there.
  for (auto& line : lines) line = line.size() >= indent ? line.substr(indent) : "";
  return lines;
}

// Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so a box-drawing
// glyph of three bytes counts as one.
std::size_t CharactersIn(std::string_view utf8) {
  return static_cast<std::size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// A screen or block one glyph a cell, so that blocks go over it by column
// whatever the length of each glyph in UTF-8.
using Grid = std::vector<std::vector<std::string>>;

std::vector<std::string> CellsOf(std::string_view utf8) {
  std::vector<std::string> cells;
  for (const char c : utf8) {
    // A continuation byte joins the cell before it. The test for an empty list keeps back() valid
    // when the text begins with such a byte.
    if ((c & 0xC0) != 0x80 || cells.empty()) cells.emplace_back();
    cells.back().push_back(c);
  }
  return cells;
}

Grid GridOf(const std::vector<std::string>& lines) {
  Grid grid;
  for (const auto& line : lines) grid.push_back(CellsOf(line));
  return grid;
}

std::string TextOf(const Grid& grid) {
  std::string text;
  for (const auto& row : grid) {
    for (const auto& cell : row) text += cell;
    text.push_back('\n');
  }
  return text;
}

// A one-line block keeps its blanks: a raw string of several lines is what
// carries indentation to strip.
Grid BlockGrid(std::string_view rows) {
  if (rows.find('\n') == std::string_view::npos) return GridOf({std::string(rows)});
  return GridOf(FixtureLines(rows));
}

}  // namespace

std::string ExpandFixture(std::string_view fixture) {
  std::string out;
  for (const auto& line : FixtureLines(fixture)) {
    // Compared after the indentation is gone, so "~" may be indented like the other rows.
    const std::string row = line == "~" ? std::string() : line;
    // The minimum keeps the unsigned subtraction from wrapping. A row that is too wide gets no
    // padding and stays too wide, so it shows up as a difference.
    out += row + std::string(kColumns - std::min<std::size_t>(kColumns, CharactersIn(row)), ' ');
    out.push_back('\n');
  }
  return out;
}

testing::AssertionResult ScreenMatches(const std::string& actual, std::string_view fixture) {
  const std::vector<std::string> got = Lines(actual);
  const std::vector<std::string> want = Lines(ExpandFixture(fixture));
  // Equal counts are also what lets the loop below index both lists with one row number.
  if (got.size() != want.size())
    return testing::AssertionFailure()
           << "the fixture has " << want.size() << " rows, the screen " << got.size();
  for (std::size_t row = 0; row < got.size(); ++row) {
    if (got[row] != want[row])
      return testing::AssertionFailure() << "row " << row + 1 << " differs\n  screen:  |"
                                         << got[row] << "|\n  fixture: |" << want[row] << "|";
  }
  return testing::AssertionSuccess();
}

const std::map<char, std::uint8_t>& StandardLegend() {
  // The attributes are all different, so ColorLayer has one possible character for each. 'a', 'b'
  // and 'c' repeat kRowColours in FillApplicationScreen; a colour changed only there would come
  // out as '?'.
  static const std::map<char, std::uint8_t> legend = {
      {'.', 0x07},  // light grey on black
      {'Y', 0x1E},  // yellow on blue
      {'W', 0x1F},  // bright white on blue
      {'h', 0x71},  // blue on light grey: the highlight
      {'d', 0x08},  // dark grey on black
      {'a', 0x2F},  // the application's colours below
      {'b', 0x3F}, {'c', 0x4F},
  };
  return legend;
}

void FillApplicationScreen(VirtualPc& pc) {
  static constexpr std::uint8_t kRowColours[] = {0x2F, 0x3F, 0x4F};
  for (int row = 1; row <= kRows; ++row) {
    // The letter follows from the column alone: index 6 is 'g' on every row it reaches. The row
    // number at the start and the colour tell rows apart.
    std::string text = "row " + std::to_string(row) + " ";
    while (text.size() < kColumns) text.push_back(static_cast<char>('a' + text.size() % 26));
    for (int column = 1; column <= kColumns; ++column) {
      const std::size_t at = 2 * static_cast<std::size_t>(kColumns * (row - 1) + column - 1);
      pc.cells[at] = static_cast<std::uint8_t>(text[static_cast<std::size_t>(column - 1)]);
      // Row 1 gets 0x3F, row 2 0x4F and row 3 0x2F, then the cycle repeats, so neighbouring rows
      // always differ.
      pc.cells[at + 1] = kRowColours[row % 3];
    }
  }
}

ExpectedScreen ApplicationScreenWith(std::initializer_list<DrawnBlock> blocks) {
  VirtualPc application;
  FillApplicationScreen(application);
  Grid text = GridOf(Lines(application.ScreenText()));
  Grid colors = GridOf(Lines(application.ColorLayer(StandardLegend())));
  // Blocks are laid in the order given, so a later one covers an earlier one where they overlap.
  for (const DrawnBlock& block : blocks) {
    const std::string where = "the block at row " + std::to_string(block.row) + ", column " +
                              std::to_string(block.column);
    // Text and colours lose their indentation separately. "~" has no special meaning here, since
    // only ExpandFixture treats it as a blank row.
    const Grid blockText = BlockGrid(block.text);
    const Grid blockColors = BlockGrid(block.colors);
    // ADD_FAILURE marks the test as failed but does not stop it, so the rows and cells both grids
    // have are still drawn.
    if (blockText.size() != blockColors.size())
      ADD_FAILURE() << where << " has " << blockText.size() << " rows of text and "
                    << blockColors.size() << " of colours";
    for (std::size_t r = 0; r < std::min(blockText.size(), blockColors.size()); ++r) {
      if (blockText[r].size() != blockColors[r].size())
        ADD_FAILURE() << where << ": its row " << r + 1 << " has " << blockText[r].size()
                      << " characters and " << blockColors[r].size() << " colours";
      const int row = block.row + static_cast<int>(r);
      const std::size_t width = std::min(blockText[r].size(), blockColors[r].size());
      // Keeps the grid indexes below in range. With 80 columns, a width of 2 fits at column 79 (78
      // + 2 = 80) but not at column 80 (79 + 2 = 81).
      if (row < 1 || row > kRows || block.column < 1 ||
          block.column - 1 + static_cast<int>(width) > kColumns) {
        ADD_FAILURE() << where << ": its row " << r + 1 << " runs off the screen";
        continue;
      }
      for (std::size_t c = 0; c < width; ++c) {
        const std::size_t column = static_cast<std::size_t>(block.column - 1) + c;
        text[static_cast<std::size_t>(row - 1)][column] = blockText[r][c];
        colors[static_cast<std::size_t>(row - 1)][column] = blockColors[r][c];
      }
    }
  }
  return {TextOf(text), TextOf(colors)};
}

// An exception of another type passes through to the caller.
int RunErrorOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const RunError& failure) {
    return failure.number;
  }
  return 0;
}

}  // namespace zcg::vpc
