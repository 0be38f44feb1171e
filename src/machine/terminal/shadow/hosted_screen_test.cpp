#include "machine/terminal/shadow/hosted_screen.h"

#include <gtest/gtest.h>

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

TEST(HostedScreen, KeepsWhatTheShellDrawsAndAnswersItsQueries) {
  HostedScreen screen;
  screen.Feed("\x1b[1;31mred\x1b[m \x1b[38;5;200mpink\x1b[c\a");
  EXPECT_EQ(RowText(screen, 0), "red pink");
  EXPECT_EQ(screen.Cell(0, 0).style.foreground, Colour::Indexed(9)) << "bold is bright";
  EXPECT_EQ(screen.Cell(0, 4).style.foreground, Colour::Indexed(200));
  EXPECT_EQ(screen.Cell(0, 3).style.foreground, Colour{});
  EXPECT_EQ(screen.TakeReplies(), "\x1b[?1;2c");
  EXPECT_TRUE(screen.TakeBell());
  EXPECT_FALSE(screen.TakeBell());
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

TEST(HostedScreen, TheProgramsCellsGoInWithoutDisturbingTheApplicationsPen) {
  HostedScreen screen;
  screen.Feed("\x1b[1;32m");
  screen.Paint({{0, 0, {'Z', 0x1E}}, {0, 1, {0xC4, 0x1E}}, {3, 79, {0xFF, 0x07}}},
               HostedCursor{5, 2, true, std::nullopt});
  EXPECT_EQ(screen.Cell(0, 0).chars[0], U'Z');
  EXPECT_EQ(screen.Cell(0, 0).style.foreground, Colour::Indexed(11));
  EXPECT_EQ(screen.Cell(0, 0).style.background, Colour::Indexed(4));
  EXPECT_EQ(screen.Cell(0, 1).chars[0], U'─');
  EXPECT_EQ(DosCellOf(screen.Cell(3, 79)).character, 0xFF);
  EXPECT_EQ(screen.Cursor().row, 5);
  EXPECT_EQ(screen.Cursor().column, 2);
  screen.Feed("x");
  EXPECT_TRUE(screen.Cell(5, 2).style.bold);
  EXPECT_EQ(screen.Cell(5, 2).style.foreground, Colour::Indexed(10));
}

TEST(HostedScreen, NothingToPaintKeepsAPendingWrap) {
  HostedScreen screen;
  screen.Feed(std::string(kColumns, '-'));
  screen.Paint({}, std::nullopt);
  screen.Feed("next");
  EXPECT_EQ(RowText(screen, 1), "next");
}

TEST(HostedScreen, ScrollsAsTheProgramsScreenScrolled) {
  HostedScreen screen;
  screen.Feed("one\r\ntwo\r\nthree");
  screen.ScrollUp(2);
  EXPECT_EQ(RowText(screen, 0), "three");
  EXPECT_EQ(RowText(screen, 1), "");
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
  HostedScreen screen;
  screen.Feed("\x1bP$qz\x1b\\");
  EXPECT_EQ(screen.TakeReplies(), "\x1bP0$r\x1b\\") << "an unknown request is answered as invalid";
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

}  // namespace
}  // namespace zcg::terminal
