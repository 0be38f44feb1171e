#include "machine/terminal/shadow/hosted_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zcg::terminal {
namespace {

std::string RowText(const HostedScreen& screen, int row) {
  std::string text;
  for (int column = 0; column < kColumns; ++column) {
    const char32_t c = screen.Cell(row, column).chars[0];
    text += c == 0 ? ' ' : static_cast<char>(c);
  }
  return text.erase(text.find_last_not_of(' ') + 1);
}

TEST(HostedScreen, KeepsWhatTheShellDraws) {
  HostedScreen screen;
  screen.Feed("\x1b[1;31mred\x1b[m \x1b[38;5;200mpink\x1b[c\a");
  EXPECT_EQ(RowText(screen, 0), "red pink");
  EXPECT_EQ(screen.Cell(0, 0).style.foreground, Colour::Indexed(1))
      << "bold stays bold, in the colour the application chose";
  EXPECT_TRUE(screen.Cell(0, 0).style.bold);
  EXPECT_EQ(screen.Cell(0, 4).style.foreground, Colour::Indexed(200));
  EXPECT_EQ(screen.Cell(0, 3).style.foreground, Colour{});
  EXPECT_EQ(screen.Cursor(), (HostedCursor{0, 8, true, std::nullopt}));
}

// Reads of the shell's output end anywhere, also inside a character of two,
// three or four bytes.
TEST(HostedScreen, ACharacterSplitBetweenTwoReadsArrivesWhole) {
  const std::string text =
      "a\xc3\xa4"
      "b\xe2\x94\x82"
      "c\xf0\x9f\x98\x80"
      "d";  // aäb│c😀d
  HostedScreen whole;
  whole.Feed(text);
  for (std::size_t cut = 1; cut < text.size(); ++cut) {
    SCOPED_TRACE("split after byte " + std::to_string(cut));
    HostedScreen split;
    split.Feed(text.substr(0, cut));
    split.Feed(text.substr(cut));
    for (int column = 0; column < 8; ++column)
      EXPECT_EQ(split.Cell(0, column), whole.Cell(0, column)) << "column " << column;
    EXPECT_EQ(split.Cursor(), whole.Cursor());
  }
  EXPECT_EQ(whole.Cell(0, 3).chars[0], U'│');
  EXPECT_EQ(whole.Cursor().column, 8) << "the emoji is two columns wide";
}

TEST(HostedScreen, AFullScreenProgramLeavesNothingBehind) {
  HostedScreen screen;
  screen.Feed("$ vim\r\n\x1b[?1049h\x1b[H\x1b[2Jediting\x1b[6 q\x1b[?25l");
  EXPECT_EQ(RowText(screen, 0), "editing");
  EXPECT_EQ(screen.Cursor().style, (CursorStyle{CursorShapeKind::kBar, false}));
  EXPECT_FALSE(screen.Cursor().visible);
  screen.Feed("\x1b[?1049l\x1b[?25h");
  EXPECT_EQ(RowText(screen, 0), "$ vim");
  EXPECT_EQ(RowText(screen, 1), "");
}

// A screen's rows as "text|attributes". In the text, # stands for a
// character beyond ASCII and - for a right half; under each cell, 1 if it is
// faint, 2 if concealed and 4 if overlined, added up, and a blank for none.
// Blanks at the ends of both halves are left off.
std::vector<std::string> SideAttributes(const HostedScreen& screen) {
  std::vector<std::string> rows;
  for (int row = 0; row < screen.Rows(); ++row) {
    std::string text, attributes;
    for (int column = 0; column < screen.Columns(); ++column) {
      const DisplayCell cell = screen.Cell(row, column);
      const char32_t c = cell.chars[0];
      text += cell.width == 0 ? '-' : c == 0 ? ' ' : c < 0x80 ? static_cast<char>(c) : '#';
      const int sum =
          (cell.style.faint ? 1 : 0) + (cell.style.conceal ? 2 : 0) + (cell.style.overline ? 4 : 0);
      attributes += sum == 0 ? ' ' : static_cast<char>('0' + sum);
    }
    text.erase(text.find_last_not_of(' ') + 1);
    attributes.erase(attributes.find_last_not_of(' ') + 1);
    rows.push_back(text + "|" + attributes);
  }
  return rows;
}

// libvterm 0.1.4 drops faint, conceal and overline; they are kept beside it,
// in its cells, and go wherever the cells go.
TEST(HostedScreen, FaintConcealedAndOverlinedCellsKeepThemThroughWhatLibvtermDoes) {
  const std::string save = std::string("\x1b") + "7", restore = std::string("\x1b") + "8",
                    reset = std::string("\x1b") + "c";
  const struct {
    const char* name;
    std::string output;
    std::vector<std::string> rows;  // of a screen of 3 x 10
  } cases[] = {
      {"set and ended one by one",
       "\x1b[2mA\x1b[8mB\x1b[53mC\x1b[22mD\x1b[28mE\x1b[55mF",
       {"ABCDEF|13764", "|", "|"}},
      {"a reset ends them all",
       "\x1b[2;8;53mA\x1b[mB\x1b[2;8;53mC\x1b[0mD\x1b[2;8;53mE\x1b[;1mF",
       {"ABCDEF|7 7 7", "|", "|"}},
      // A colour takes the parameters after 38 or 48 as libvterm reads them;
      // after a palette it does not know, the next is a code again.
      {"colours whose parameters look like them",
       "\x1b[38;5;2mA\x1b[48;5;8mB\x1b[38;2;53;8;2mC\x1b[38:5:2;48:5:8mD\x1b[4:2mE\x1b[38;7;2mF",
       {"ABCDEF|     1", "|", "|"}},
      // libvterm reads an underline's colour as codes (5 blinks, 12 selects a
      // font, 0 resets); here they hide nothing, and the 8 after one does.
      {"an underline's colour",
       "\x1b[58;5;8mA\x1b[58;2;53;12;2;8mB\x1b[58;5;0mC",
       {"ABC| 22", "|", "|"}},
      {"the application's fonts, neither shown nor taken for them",
       "\x1b[11mA\x1b[2;13mB\x1b[17;22mC",
       {"ABC| 1", "|", "|"}},
      {"erased: no attributes, as a terminal erases",
       "\x1b[8;53mABCDEFGHIJ\r\nKLMNOPQRST\x1b[1;3H\x1b[2X\x1b[1;8H\x1b[K\x1b[2;5H\x1b[1K",
       {"AB  EFG|66  666", "     PQRST|     66666", "|"}},
      {"characters inserted and deleted",
       "\x1b[8mABCDEF\x1b[1;2H\x1b[2@\x1b[2;1H\x1b[mGHIJKL\x1b[2;2H\x1b[8m\x1b[2P",
       {"A  BCDEF|2  22222", "GJKL|", "|"}},
      {"a line inserted",
       "\x1b[2mone\r\n\x1b[8mtwo\r\nthree\x1b[2;1H\x1b[53m\x1b[L",
       {"one|111", "|", "two|333"}},
      {"a line deleted",
       "\x1b[2mone\r\n\x1b[8mtwo\r\nthree\x1b[1;1H\x1b[53m\x1b[M",
       {"two|333", "three|33333", "|"}},
      {"the whole screen scrolled",
       "\x1b[2mone\r\n\x1b[8mtwo\r\n\x1b[0;53mthree\r\n\x1b[8mfour",
       {"two|333", "three|44444", "four|6666"}},
      {"a region scrolled",
       "top\r\n\x1b[2mmid\r\nbot\x1b[1;2r\x1b[2;1H\x1b[8m\n",
       {"mid|111", "|", "bot|111"}},
      {"the alternate screen entered",
       "\x1b[2mmain\x1b[?1049h\x1b[H\x1b[8malt",
       {"alt|333", "|", "|"}},
      {"and left: the screen and the pen as they were",
       "\x1b[2mmain\x1b[?1049h\x1b[8;53malt\x1b[?1049l!\x1b[53m?",
       {"main!?|111115", "|", "|"}},
      {"the pen saved and restored with the cursor",
       "\x1b[8;53m" + save + "\x1b[mA" + restore + "B\x1b[2mC",
       {"BC|67", "|", "|"}},
      {"and by mode 1048", "\x1b[2m\x1b[?1048h\x1b[mA\x1b[?1048lB\x1b[8mC", {"BC|13", "|", "|"}},
      {"a reset of the terminal: a plain pen, the saved one kept",
       "\x1b[2;8m" + save + reset + "A\x1b[53mO" + restore + "\x1b[3;1HB",
       {"AO| 4", "|", "B|3"}},
      {"DECSTR, which libvterm 0.1.4 ignores, carried out as a terminal does",
       "\x1b[2;53mA\x1b[!pB" + restore + "C",
       {"CB|", "|", "|"}},
      {"a concealed wide character", "\x1b[8m\xe4\xb8\xadx", {"#-x|222", "|", "|"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HostedScreen screen(3, 10);
    screen.Feed(c.output);
    EXPECT_EQ(SideAttributes(screen), c.rows);
  }
}

// A screen's rows as "text|forms": under each cell, 1 if its foreground is
// one of the first 16 colours named by number (38;5;n), 2 if its background
// is (48;5;n), added up, and a blank for neither.
std::vector<std::string> ColourForms(const HostedScreen& screen) {
  std::vector<std::string> rows;
  for (int row = 0; row < screen.Rows(); ++row) {
    std::string text, forms;
    for (int column = 0; column < screen.Columns(); ++column) {
      const DisplayCell cell = screen.Cell(row, column);
      const char32_t c = cell.chars[0];
      text += cell.width == 0 ? '-' : c == 0 ? ' ' : c < 0x80 ? static_cast<char>(c) : '#';
      const int sum =
          (cell.style.foreground.byNumber ? 1 : 0) + (cell.style.background.byNumber ? 2 : 0);
      forms += sum == 0 ? ' ' : static_cast<char>('0' + sum);
    }
    text.erase(text.find_last_not_of(' ') + 1);
    forms.erase(forms.find_last_not_of(' ') + 1);
    rows.push_back(text + "|" + forms);
  }
  return rows;
}

std::string Lines(int count, const std::string& each) {
  std::string text;
  for (int n = 1; n <= count; ++n) text += each + std::to_string(n) + "\r\n";
  return text;
}

// libvterm 0.1.4 keeps colours 0 to 15 alike however they were named; how
// they were is kept beside it and goes wherever its cells go.
TEST(HostedScreen, TheFormOfTheFirstSixteenColoursFollowsTheCells) {
  const std::string hardReset = std::string("\x1b") + "c";
  const struct {
    const char* name;
    std::string output;
    std::vector<std::string> rows;  // of a screen of 3 x 10
  } cases[] = {
      {"by number and by SGR",
       "\x1b[38;5;1mA\x1b[31mB\x1b[48;5;2mC\x1b[38;5;200mD\x1b[38:5:9;101mE",
       {"ABCDE|1 221", "|", "|"}},
      {"erased with the pen's background",
       "ABC\x1b[48;5;4m\x1b[1;2H\x1b[K\x1b[2;3H\x1b[2X",
       {"A| 222222222", "|  22", "|"}},
      {"the whole screen scrolled",
       "\x1b[38;5;1mone\r\n\x1b[mtwo\r\n\x1b[38;5;3mthree\r\nfour",
       {"two|", "three|11111", "four|1111111111"}},
      {"characters inserted and deleted",
       "\x1b[38;5;1mABCDEF\x1b[1;2H\x1b[m\x1b[2@\x1b[2;1H\x1b[48;5;1mGHIJ\x1b[2;1H\x1b[m\x1b[2P",
       {"A  BCDEF|1  11111", "IJ|22", "|"}},
      {"a line inserted",
       "\x1b[38;5;1mone\r\n\x1b[mtwo\r\nthree\x1b[1;1H\x1b[L",
       {"|", "one|111", "two|"}},
      {"the alternate screen entered and left",
       "\x1b[38;5;1mmain\x1b[?1049h\x1b[m\x1b[48;5;1;2JALT\x1b[?1049l!",
       {"main!|11111", "|", "|"}},
      {"reverse video changes no cell", "\x1b[38;5;1mA\x1b[m\x1b[?5hB\x1b[?5l", {"AB|1", "|", "|"}},
      {"a whole screen erased",
       "\x1b[38;5;1mA\x1b[48;5;1m\x1b[2J\x1b[HB",
       {"B|3333333333", "|3333333333", "|3333333333"}},
      {"a hard reset", "\x1b[38;5;1mA" + hardReset + "B", {"B|", "|", "|"}},
      {"a wide character", "\x1b[38;5;1m\xe4\xb8\xadx", {"#-x|111", "|", "|"}},
      // The skip leaves most of these lines out of libvterm.
      {"a flood in both forms",
       Lines(300, "\x1b[38;5;2mA\x1b[32m") + "\x1b[38;5;2mlast",
       {"A299|1", "A300|1", "last|1111"}},
      {"a flood in the pen of its first line",
       "\x1b[38;5;2m" + Lines(300, "n"),
       {"n299|1111111111", "n300|1111111111", "|1111111111"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HostedScreen screen(3, 10);
    screen.Feed(c.output);
    EXPECT_EQ(ColourForms(screen), c.rows);
  }
  HostedScreen screen(3, 10);
  screen.Feed("\x1b[38;5;1;48;5;9m");
  EXPECT_EQ(screen.State().pen.foreground, Colour::Numbered(1));
  EXPECT_EQ(screen.State().pen.background, Colour::Numbered(9));
}

// libvterm 0.1.4 would read an underline's colour as codes of its own (5
// blinks, 1 is bold, 3 italic); it is given the rest of the SGR only, in
// whatever reads the SGR came, and the colour is kept beside it, in the form
// it was written in.
TEST(HostedScreen, AnUnderlinesColourIsKeptAndLeavesTheOtherAttributesAlone) {
  const auto style = [](auto change) {
    CellStyle s;
    change(s);
    return s;
  };
  const CellStyle underlinedRed = style([](CellStyle& s) {
    s.underline = 1;
    s.underlineColour = Colour::Indexed(1);
  });
  const struct {
    const char* name;
    std::vector<std::string> reads;
    CellStyle style;
  } cases[] = {
      {"by number", {"\x1b[4;58;5;1mX"}, underlinedRed},
      {"alone, in RGB", {"\x1b[58;2;1;2;3mX"}, style([](CellStyle& s) {
         s.underlineColour = Colour::Rgb(1, 2, 3);
       })},
      {"between other codes", {"\x1b[1;58;5;8;3mX"}, style([](CellStyle& s) {
         s.bold = s.italic = true;
         s.underlineColour = Colour::Indexed(8);
       })},
      {"in the colon form, faint and curly",
       {"\x1b[2;4:3;58:2::255:0:0mX"},
       style([](CellStyle& s) {
         s.faint = true;
         s.underline = 3;
         s.underlineColour = Colour::Rgb(255, 0, 0);
         s.underlineColons = true;
       })},
      {"in the colon form without a colour space", {"\x1b[58:2:1:2:3;4mX"}, style([](CellStyle& s) {
         s.underline = 1;
         s.underlineColour = Colour::Rgb(1, 2, 3);
         s.underlineColour.withoutColourSpace = true;
         s.underlineColons = true;
       })},
      {"a foreground colour 58 is none", {"\x1b[38;5;58;4mX"}, style([](CellStyle& s) {
         s.foreground = Colour::Indexed(58);
         s.underline = 1;
       })},
      {"ended by 59", {"\x1b[4;58;5;1m\x1b[59mX"}, style([](CellStyle& s) { s.underline = 1; })},
      {"ended by a reset after it", {"\x1b[58;5;1;0mX"}, CellStyle{}},
      {"saved and restored with the cursor",
       {"\x1b[4;58;5;1m\x1b"
        "7\x1b[m\x1b"
        "8X"},
       underlinedRed},
      {"split across reads", {"\x1b[4;58;", "5;1mX"}, underlinedRed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HostedScreen screen(3, 10);
    for (const std::string& read : c.reads) screen.Feed(read);
    EXPECT_EQ(screen.Cell(0, 0).style, c.style);
    EXPECT_EQ(screen.Cell(0, 0).chars[0], U'X');
    EXPECT_EQ(screen.State().pen.underlineColour, c.style.underlineColour);
  }
}

TEST(HostedScreen, BoldAndFaintEndTogether) {
  HostedScreen screen;
  screen.Feed("\x1b[1;2mA\x1b[22mB");
  EXPECT_TRUE(screen.Cell(0, 0).style.bold && screen.Cell(0, 0).style.faint);
  EXPECT_FALSE(screen.Cell(0, 1).style.bold || screen.Cell(0, 1).style.faint);
}

TEST(HostedScreen, TakesAFloodInOneCall) {
  HostedScreen screen;
  std::string flood;
  while (flood.size() < 4 * 1024 * 1024)
    flood += "\x1b[3" + std::to_string(flood.size() % 8) + "mline\r\n";
  screen.Feed(flood + "\x1b[mend");
  EXPECT_EQ(RowText(screen, kRows - 1), "end");
}

std::string Repeat(std::string_view text, int times) {
  std::string repeated;
  for (int n = 0; n < times; ++n) repeated += text;
  return repeated;
}

// U+3099, the combining voiced sound mark.
std::string Marks(int count) { return Repeat("\xe3\x82\x99", count); }

// Output that libvterm 0.1.4 would crash, hang or run off the row on is
// mended before it gets there.
TEST(HostedScreen, SurvivesOutputTheEmulatorCannotTake) {
  const struct {
    const char* name;
    std::string output;
    std::string row;
    int column;
    std::size_t read = std::string::npos;  // the first read's length
  } cases[] = {
      // in the row: ? for U+FFFD, # for any other character beyond ASCII
      {"a request for an unknown setting", "\x1bP$qz\x1b\\ok", "ok", 2},
      {"a request for no setting", "\x1bP$q\x1b\\ok", "ok", 2},
      // libvterm reads a device control string split across writes in ways
      // of its own: each is passed on in one write, or cancelled.
      {"a request split in its command", "\x1bPab$qz\x1b\\ok", "ok", 2, 4},
      {"a request split after a control inside it", "\x1bP$q\ro\aok", "ok", 2, 5},
      {"a DEL inside a request's end", "\x1bP$qm\x1b\x7f\\ok", "ok", 2},
      {"a string abandoned by ESC BEL, whose next byte ends the escape", "\x1bPq\x1b\aok", "k", 1},
      {"a device control string too long to pass on whole",
       "\x1bP" + std::string(9000, 'x') + "\x1b\\ok", "ok", 2, 2000},
      {"forty parameters", "\x1b[" + std::string(79, ';') + "1mok", "ok", 2},
      // Digits past five are dropped: the cursor goes as far right as it can.
      {"a parameter of twelve digits", "\x1b[123456789012Cok", std::string(kColumns - 1, ' ') + "o",
       1},
      {"a C1 control in UTF-8",
       "a\xc2\x85"
       "b",
       "a?b", 3},
      {"REP after a character outside ASCII", "\xc3\xa9\x1b[5b", "#", 1},
      {"REP after ASCII", "a\x1b[3b", "aaaa", 4},
      {"a six-byte sequence, beyond Unicode", "\xfc\x83\xaf\xae\xba\xbaz", "?z", 2},
      // The emulator's decoder kept the first cut-short character into the
      // next read, which then decoded one character more than it had bytes.
      {"characters cut short across reads, then text",
       "\x1b(B\rin\xcf\xcf\xcf\xca"
       "1",
       "in????1", 7, 8},
      {"a character cut short by a control", "\xcf\r\xca\x80x", "#x", 2},
      {"a DEL inside a character", "\xe2\x7f\x82\xac", "#", 1},
      // libvterm adds up the widths of a character and its marks, two
      // columns for each of these, and wrote a glyph wider than the row past
      // its end: a cell keeps a character and five marks, the rest go.
      {"a letter with forty voiced sound marks", "a" + Marks(40), "a", 11},
      {"the marks after a wide character", "\xe4\xb8\xad" + Marks(40), "#", 12},
      {"the marks split across reads", "a" + Marks(40), "a", 11, 1 + 3 * 20 + 2},
      {"the marks after a return, with nothing to join", "x\r" + Marks(41), "?", 10},
      {"the marks across a line wrap", std::string(79, 'x') + "a" + Marks(40), std::string(79, 'x'),
       11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HostedScreen screen;
    screen.Feed(std::string_view(c.output).substr(0, c.read));
    if (c.read < c.output.size()) screen.Feed(std::string_view(c.output).substr(c.read));
    std::string row;
    for (int column = 0; column < kColumns; ++column) {
      const char32_t ch = screen.Cell(0, column).chars[0];
      row += ch == 0 ? ' ' : ch < 0x80 ? static_cast<char>(ch) : ch == 0xFFFD ? '?' : '#';
    }
    EXPECT_EQ(row.erase(row.find_last_not_of(' ') + 1), c.row);
    EXPECT_EQ(screen.Cursor().column, c.column);
  }
}

// A terminal erases the other half of a wide character written over; so
// does the screen read back, or the rest of the row would be drawn a column
// off.
TEST(HostedScreen, AWideCharacterWrittenOverHalfIsGoneWhole) {
  const struct {
    const char* name;
    const char* output;
    const char* row;
  } cases[] = {
      {"its left half", "\xe4\xb8\xad\xe4\xb8\xad\x1b[1Gx", "x ?"},
      {"its right half", "\xe4\xb8\xad\xe4\xb8\xad\x1b[2Gx", " x?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HostedScreen screen;
    screen.Feed(c.output);
    std::string row;
    for (int column = 0; column < 3; ++column) {
      const DisplayCell cell = screen.Cell(0, column);
      if (cell.width == 0) continue;
      row += cell.chars[0] == 0     ? ' '
             : cell.chars[0] < 0x80 ? static_cast<char>(cell.chars[0])
                                    : '?';
    }
    EXPECT_EQ(row, c.row);
    EXPECT_EQ(screen.Cell(0, 2).width, 2) << "the next wide character stands";
  }
  HostedScreen screen;
  screen.Feed("\xe3\x83\x86\xe3\x80\xad");  // U+30C6 and a mark libvterm counts as wide
  EXPECT_EQ(screen.Cell(0, 0).width, 2);
  EXPECT_EQ(screen.Cell(0, 0).chars[1], 0U) << "a mark sent with it would widen the cell";
  HostedScreen alone;
  alone.Feed("x\r\xe3\x80\xad");  // the same mark with nothing to join, in a cell of its own
  EXPECT_EQ(alone.Cell(0, 0).chars[0], U'\uFFFD') << "a terminal would join it to the cell before";
  EXPECT_EQ(alone.Cell(0, 0).width, 1);
  EXPECT_EQ(alone.Cell(0, 1).width, 1) << "nor is there a right half";
}

// What libvterm 0.1.4 reads otherwise than terminals, read as they do.
TEST(HostedScreen, ReadsWhatLibvtermReadsOtherwiseAsTerminalsDo) {
  const struct Row {
    const char* label;
    std::string output;
    std::string text;  // of the first row
    HostedCursor cursor;
    char32_t first = 0;  // the first cell's character, where the text cannot tell
  } rows[] = {
      {"DECCOLM erases the screen and puts the cursor home",
       "one\r\ntwo\x1b[?3lx",
       "x",
       {0, 1, true, std::nullopt}},
      {"the same for 132 columns", "one\r\ntwo\x1b[?3hx", "x", {0, 1, true, std::nullopt}},
      {"mode 47 is the alternate screen",
       "main\x1b[?47hALT\x1b[?47l",
       "main",
       {0, 7, true, std::nullopt}},
      {"DECRC restores the character sets",
       "\x1b(0\x1b"
       "7\x1b(B\x1b"
       "8q",
       "",
       {0, 1, true, std::nullopt},
       U'\u2500'},
      {"and the set shifted in",
       "\x1b)0\x0e\x1b"
       "7\x0f\x1b"
       "8q",
       "",
       {0, 1, true, std::nullopt},
       U'\u2500'},
      {"1049 too",
       "\x1b(0\x1b[?1049h\x1b(B\x1b[?1049lq",
       "",
       {0, 1, true, std::nullopt},
       U'\u2500'},
      {"a soft reset forgets the saved sets",
       "\x1b(0\x1b"
       "7\x1b[!p\x1b"
       "8q",
       "q",
       {0, 1, true, std::nullopt}},
      {"# in the UK set stands apart",
       "\x1b(A#\x1b(B#",
       "",
       {0, 2, true, std::nullopt},
       kUkSetHash},
      {"and only there", "\x1b(A\x1b(B#", "#", {0, 1, true, std::nullopt}},
      {"the application's own noncharacter is no UK #",
       "\xef\xb7\x90",
       "",
       {0, 1, true, std::nullopt},
       U'\uFFFD'},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    HostedScreen screen;
    screen.Feed(row.output);
    if (row.first != 0)
      EXPECT_EQ(screen.Cell(0, 0).chars[0], row.first);
    else
      EXPECT_EQ(RowText(screen, 0), row.text);
    EXPECT_EQ(RowText(screen, 1), "");
    EXPECT_EQ(screen.Cursor().row, row.cursor.row);
    EXPECT_EQ(screen.Cursor().column, row.cursor.column);
  }
}

// A terminal reverses the whole screen for DECSCNM, and the cells keep
// their own attributes; a double underline keeps the form it was named in.
TEST(HostedScreen, CellsKeepTheirOwnReverseAndUnderlineForm) {
  HostedScreen screen;
  screen.Feed("\x1b[?5ha\x1b[7mb\x1b[m\x1b[21mc\x1b[4:2md\x1b[21;4me\x1b[21;24mf");
  EXPECT_FALSE(screen.Cell(0, 0).style.reverse);
  EXPECT_TRUE(screen.Cell(0, 1).style.reverse);
  EXPECT_TRUE(screen.Cell(0, 2).style.underlineBy21);
  EXPECT_EQ(screen.Cell(0, 2).style.underline, 2);
  EXPECT_FALSE(screen.Cell(0, 3).style.underlineBy21);
  EXPECT_EQ(screen.Cell(0, 3).style.underline, 2);
  EXPECT_FALSE(screen.Cell(0, 4).style.underlineBy21);
  EXPECT_FALSE(screen.Cell(0, 5).style.underlineBy21);
  screen.Feed("\x1b[?5l");
  EXPECT_FALSE(screen.Cell(0, 0).style.reverse);
  EXPECT_TRUE(screen.Cell(0, 1).style.reverse);
}

// The same for lines pushed out under DECSCNM and pulled back by a growth.
TEST(HostedScreen, LinesPulledBackKeepTheirOwnReverse) {
  HostedScreen screen(2, 10, false);
  screen.PullBack(true);
  screen.Feed("\x1b[?5ha\x1b[7mb\x1b[m\r\nc\r\nd");
  screen.Resize(3, 10);
  ASSERT_EQ(screen.Cell(0, 0).chars[0], U'a') << "pulled back";
  EXPECT_FALSE(screen.Cell(0, 0).style.reverse);
  EXPECT_TRUE(screen.Cell(0, 1).style.reverse);
  screen.Feed("\x1b[?5l");
  EXPECT_FALSE(screen.Cell(0, 0).style.reverse);
  EXPECT_TRUE(screen.Cell(0, 1).style.reverse);
}

// Colours written with colons keep the form, with the colour space or
// without it; libvterm takes the colour space of ITU T.416's for the red,
// and is given the colour without it. The form follows the colour: a later
// one in another form, or a reset, ends it. An SGR longer than libvterm
// takes is read to its thirtieth, as xterm reads it.
TEST(HostedScreen, ColoursKeepTheColonForm) {
  const std::string ones = "1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;";  // 27
  const struct Row {
    std::string sgr;
    Colour colour;
    bool colons;
    bool withoutColourSpace = false;
  } rows[] = {
      {"38:2::10:20:30", Colour::Rgb(10, 20, 30), true},
      {"38:2:0:10:20:30", Colour::Rgb(10, 20, 30), true},
      {"38:2:10:20:30", Colour::Rgb(10, 20, 30), true, true},
      {"38;2;10;20;30", Colour::Rgb(10, 20, 30), false},
      {"38:5:196", Colour::Indexed(196), true},
      {"38:5:1", Colour::Numbered(1), true},
      {"1;38:2::10:20:30;4", Colour::Rgb(10, 20, 30), true},
      {"38:2:10:20:30;38;2;1;2;3", Colour::Rgb(1, 2, 3), false},
      {"38:2:10:20:30;38:2::1:2:3", Colour::Rgb(1, 2, 3), true},
      {"38:2:10:20:30;38:5:1", Colour::Numbered(1), true},
      {"38:5:1;38:2:10:20:30", Colour::Rgb(10, 20, 30), true, true},
      {"38:2::1:5:8;48:2::1:5:2;48:2::1:5:1", Colour::Rgb(1, 5, 8), true},
      {"48:2::1:5:2;48:2::1:5:1;1;38:2::10:20:30", Colour::Rgb(10, 20, 30), true},
      {ones + "38:5:1", Colour::Numbered(1), true},
      {"4;4;" + ones + "38:5:1", Colour{}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.sgr);
    HostedScreen screen;
    screen.Feed(std::string("\x1b[") + row.sgr + "mX\x1b[mY");
    Colour colour = screen.Cell(0, 0).style.foreground;
    EXPECT_EQ(colour.colons, row.colons);
    EXPECT_EQ(colour.withoutColourSpace, row.withoutColourSpace);
    colour.colons = colour.withoutColourSpace = false;
    EXPECT_EQ(colour, row.colour);
    EXPECT_EQ(screen.Cell(0, 1).style.foreground, Colour{});
  }
}

}  // namespace
}  // namespace zcg::terminal
