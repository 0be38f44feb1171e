#include "machine/terminal/shadow/scroll_skip.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <cstdint>
#include <string>
#include <vector>

#include "machine/terminal/shadow/hosted_screen.h"
#include "machine/terminal/shadow/vterm_0_1_4/output_scanner.h"

namespace zcg::terminal {
namespace {

// Takes what the skip writes, with the cursor on the bottom row, as in a
// flood, or on the row given.
class RecordingEmulator : public ScrollSkip::Emulator {
 public:
  void Write(std::string_view bytes) override { written += bytes; }
  void SoftReset() override { written += "<soft reset>"; }
  std::optional<int> CursorRowForSkip() override { return row; }
  std::string written;
  int row = kRows - 1;
};

// libvterm itself at any size, and what it was given.
class Vterm : public ScrollSkip::Emulator {
 public:
  Vterm(int rows, int columns) : vt_(vterm_new(rows, columns)) {
    vterm_set_utf8(vt_, 1);
    vterm_screen_reset(vterm_obtain_screen(vt_), 1);
  }
  ~Vterm() override { vterm_free(vt_); }
  Vterm(const Vterm&) = delete;
  Vterm& operator=(const Vterm&) = delete;
  void Write(std::string_view bytes) override {
    vterm_input_write(vt_, bytes.data(), bytes.size());
    written += bytes;
  }
  void SoftReset() override {}
  std::optional<int> CursorRowForSkip() override { return std::nullopt; }
  std::string written;

 private:
  VTerm* vt_;
};

std::string Lines(int count, std::string_view before = "") {
  std::string text;
  for (int n = 1; n <= count; ++n)
    text += std::string(before) + "line " + std::to_string(n) + "\r\n";
  return text;
}

TEST(ScrollSkip, LeavesOutPlainTextThatScrollsAwayButNotTheLinesStillShown) {
  RecordingEmulator emulator;
  ScrollSkip skip(emulator, true);
  const std::string flood = Lines(10000, "\x1b[m\x1b[32m") + "\x1b[1m";
  skip.Feed(flood);
  skip.Flush();
  EXPECT_LT(emulator.written.size(), flood.size() / 10);
  EXPECT_TRUE(emulator.written.ends_with(flood.substr(Lines(9975, "\x1b[m\x1b[32m").size())))
      << "the last lines, all that the screen can still show, reach the emulator whole";
}

// A flood inside a scrolling region, the status line below it kept, is
// left out as one over the whole screen is.
TEST(ScrollSkip, LeavesOutPlainTextThatScrollsAwayInsideARegion) {
  RecordingEmulator emulator;
  emulator.row = kRows - 2;
  ScrollSkip skip(emulator, true);
  const std::string region = "\x1b[1;24r";
  const std::string flood = Lines(10000, "\x1b[m\x1b[32m");
  skip.Feed(region + flood);
  skip.Flush();
  EXPECT_LT(emulator.written.size(), flood.size() / 10);
  EXPECT_TRUE(emulator.written.starts_with(region));
  EXPECT_TRUE(emulator.written.ends_with(flood.substr(Lines(9976, "\x1b[m\x1b[32m").size())))
      << "the last lines, all that the region can still show, reach the emulator whole";
}

// Text that is not plain, or a state in which scrolling text does not only
// scroll, reaches the emulator byte for byte. The recording emulator's
// cursor stands on the bottom row, below the region.
TEST(ScrollSkip, ParsesEverythingWhereTextMayDoMoreThanScroll) {
  const struct {
    const char* name;
    std::string before;
  } cases[] = {
      {"the cursor below the scrolling region", "\x1b[5;20r"},
      {"autowrap off", "\x1b[?7l"},
      {"insert mode", "\x1b[4h"},
      {"new-line mode", "\x1b[20h"},
      {"left and right margins", "\x1b[?69h\x1b[5;60s"},
      {"line-drawing set", "\x1b(0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingEmulator emulator;
    ScrollSkip skip(emulator, true);
    const std::string output = c.before + Lines(2000);
    skip.Feed(output);
    skip.Flush();
    EXPECT_EQ(emulator.written, output);
  }
  RecordingEmulator emulator;
  ScrollSkip never(emulator, false);
  never.Feed(Lines(2000));
  never.Flush();
  EXPECT_EQ(emulator.written, Lines(2000)) << "with the skip off";
}

// libvterm 0.1.4 ignores DECSTR, so the emulator is told to carry it out
// right after it; from then on text may scroll by unparsed again.
TEST(ScrollSkip, ASoftResetIsDueRightAfterItsSequence) {
  RecordingEmulator emulator;
  ScrollSkip skip(emulator, true);
  const std::string before = "\x1b[?7l" + Lines(2000) + "\x1b[!p";
  skip.Feed(before + Lines(10000));
  skip.Flush();
  EXPECT_TRUE(emulator.written.starts_with(before + "<soft reset>"));
  EXPECT_LT(emulator.written.size(), before.size() + Lines(10000).size() / 10);
}

std::string Repeat(std::string_view text, int times) {
  std::string repeated;
  for (int n = 0; n < times; ++n) repeated += text;
  return repeated;
}

bool SameColour(const VTermColor& a, const VTermColor& b) {
  if (a.type != b.type) return false;
  if (VTERM_COLOR_IS_INDEXED(&a)) return a.indexed.idx == b.indexed.idx;
  return a.rgb.red == b.rgb.red && a.rgb.green == b.rgb.green && a.rgb.blue == b.rgb.blue;
}

// A wide character's right half is compared by its marker alone: libvterm
// keeps behind it, out of sight, the marks of what it wrote over, which
// nothing reads (a right half shows its wide character).
bool SameCell(const VTermScreenCell& a, const VTermScreenCell& b) {
  constexpr std::uint32_t kRightHalf = 0xFFFFFFFF;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL; ++i) {
    if (a.chars[i] != b.chars[i]) return false;
    if (a.chars[i] == 0 || a.chars[0] == kRightHalf) break;
  }
  const VTermScreenCellAttrs& x = a.attrs;
  const VTermScreenCellAttrs& y = b.attrs;
  return a.width == b.width && x.bold == y.bold && x.underline == y.underline &&
         x.italic == y.italic && x.blink == y.blink && x.reverse == y.reverse &&
         x.strike == y.strike && x.font == y.font && SameColour(a.fg, b.fg) &&
         SameColour(a.bg, b.bg);
}

// The lines both screens keep above their top, pulled back onto a screen
// tall enough for all of them, compared as libvterm keeps their cells, and
// whether autowrap carried each on into the next.
void ExpectTheSameScrollback(HostedScreen& fast, HostedScreen& full) {
  ASSERT_EQ(fast.ScrollbackLines(), full.ScrollbackLines());
  const int rows = fast.Rows() + static_cast<int>(Scrollback::kLines);
  for (HostedScreen* screen : {&fast, &full}) {
    screen->PullBack(true);
    screen->Resize(rows, screen->Columns());
  }
  VTermScreen* a = vterm_obtain_screen(fast.Emulator());
  VTermScreen* b = vterm_obtain_screen(full.Emulator());
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < fast.Columns(); ++column) {
      VTermScreenCell x{}, y{};
      vterm_screen_get_cell(a, VTermPos{row, column}, &x);
      vterm_screen_get_cell(b, VTermPos{row, column}, &y);
      ASSERT_TRUE(SameCell(x, y)) << "row " << row << ", column " << column << " of " << rows
                                  << ": " << x.chars[0] << " and " << y.chars[0];
    }
  for (int row = 0; row < rows; ++row)
    ASSERT_EQ(fast.Continues(row), full.Continues(row)) << "whether row " << row << " wrapped";
}

// Feeds the reads to a screen that may leave text out and to one that
// parses every byte, and compares what they show, the state they report and
// the lines they keep above the top.
// `looking`: the screen is read after every read, as wakes would, which
// hands over what is held.
void ExpectTheSameScreen(const std::vector<std::string_view>& reads, bool looking = false) {
  HostedScreen fast(true), full(false);
  for (std::string_view read : reads) {
    fast.Feed(read);
    full.Feed(read);
    if (looking) fast.Cursor();
  }
  CellGrid a, b;
  fast.ReadCells(a);
  full.ReadCells(b);
  EXPECT_TRUE(a == b);
  EXPECT_EQ(fast.Cursor(), full.Cursor());
  EXPECT_EQ(fast.State(), full.State());
  fast.Feed("x");
  full.Feed("x");
  EXPECT_EQ(fast.Cell(fast.Cursor().row, fast.Cursor().column - 1),
            full.Cell(full.Cursor().row, full.Cursor().column - 1))
      << "the pen after the output";
  ExpectTheSameScrollback(fast, full);
}

// The screens after a flood with and without the skip, compared whole.
TEST(ScrollSkip, AFloodLeavesTheScreenAsTheFullParseDoes) {
  const struct {
    const char* name;
    std::string output;
  } cases[] = {
      {"coloured lines with resets", Lines(3000, "\x1b[0;1;3m") + "\x1b[44mtail"},
      {"colours set once", "\x1b[35;47m" + Lines(3000) + "x"},
      {"long lines that wrap",
       [] {
         std::string text;
         for (int n = 0; n < 500; ++n) text += std::string(170 + n % 13, 'a' + n % 26) + "\r\n";
         return text + "\x1b[7m";
       }()},
      {"tabs and bare line feeds",
       [] {
         std::string text;
         for (int n = 0; n < 2000; ++n)
           text += "\tcol\t" + std::to_string(n) + (n % 3 ? "\n" : "\r\n");
         return text;
       }()},
      {"UTF-8 and wide characters",
       [] {
         std::string text;
         for (int n = 0; n < 2000; ++n)
           text += "\xc3\xa4 \xe4\xb8\xad " + std::to_string(n) + "\r\n";
         return text;
       }()},
      {"a query in the middle", Lines(1000) + "\x1b[6n" + Lines(1000)},
      {"a soft reset in the middle, after line drawing",
       "\x1b(0\x1b[5;20r" + Lines(1000) + "\x1b[!p" + Lines(1000)},
      {"a full line last, its wrap pending", Lines(1000) + std::string(80, 'w')},
      // Faint, conceal and overline go in the pen's font, which the pen put
      // back in place of what is left out must hold too.
      {"faint, concealed and overlined lines with resets",
       Lines(3000, "\x1b[0;2;8m") + "\x1b[53mtail"},
      {"faint set once, ended by the end of bold",
       "\x1b[2;53m" + Lines(3000, "\x1b[1m") + "\x1b[22mx"},
      {"concealed and revealed line by line",
       [] {
         std::string text;
         for (int n = 0; n < 3000; ++n)
           text += (n % 2 ? "\x1b[28mopen " : "\x1b[8mhidden ") + std::to_string(n) + "\r\n";
         return text + "\x1b[2mx";
       }()},
      // A line feed on the bottom row leaves a pending wrap pending; one
      // higher up ends it.
      {"a line feed after a full row",
       Repeat("\r\n", 24) + std::string(80, 'A') + "\nx" + Repeat("\n", 48)},
      // A combining mark that begins a text call joins the character last
      // written, if the cursor has not moved since, wherever that row went.
      {"a combining mark after line feeds",
       Repeat("\r\n", 24) + "a" + Repeat("\n", 49) + "\xcc\x81"},
      {"a combining mark after a return",
       Repeat("\r\n", 24) + "a\r\xcc\x81" + Repeat("\r\n", 49) + "\xcc\x81"},
      {"origin mode over the whole screen", "\x1b[?6h" + Lines(3000, "\x1b[0;33m") + "x"},
      // Inside a scrolling region the rows outside it keep what they held.
      {"a region with its status line kept",
       "\x1b[25H\x1b[7mstatus\x1b[m\x1b[1;24r\x1b[24H" + Lines(3000, "\x1b[0;36m") + "\x1b[1mx"},
      {"margins set mid-flood", Lines(1000, "\x1b[31m") + "\x1b[3;20r\x1b[10H" +
                                    Lines(1000, "\x1b[32m") + "\x1b[5;18r\x1b[18H" +
                                    Lines(1000, "\x1b[0;33m") + "\x1b[7mx"},
      {"a region of one line",
       Lines(30) + "\x1b[12;12r\x1b[12H" + Lines(1000, "\x1b[0;34m") + "\x1b[4mx"},
      {"a region of one line on the top row", Lines(30) + "\x1b[1;1r" + Lines(1000) + "x"},
      {"origin mode in a region",
       Lines(30) + "\x1b[4;21r\x1b[?6h\x1b[5H" + Lines(2000, "\x1b[0;35m") + "x"},
      {"origin mode in a region, then reset",
       Lines(30) + "\x1b[4;21r\x1b[?6h" + Lines(1000) + "\x1b[?6l\x1b[21H" + Lines(1000) + "x"},
      {"the region reset mid-flood", "\x1b[1;24r\x1b[24H" + Lines(1000, "\x1b[31m") +
                                         "\x1b[r\x1b[25H" + Lines(1000, "\x1b[0;32m") + "x"},
      {"text that wraps at the region's last row",
       Lines(30) + "\x1b[5;15r\x1b[15H" +
           [] {
             std::string text;
             for (int n = 0; n < 600; ++n)
               text += "\x1b[3" + std::to_string(n % 8) + "m" +
                       std::string(150 + n % 37, 'a' + n % 26) + "\r\n";
             return text;
           }() +
           std::string(80, 'w')},
      // What the skip leaves out reaches the scrollback as the full parse
      // pushes it: over the rows it found, in its pen, wrapped as libvterm
      // wraps it.
      {"short lines over a full screen, from its middle",
       Repeat(std::string(80, 'Z') + "\r\n", 30) + "\x1b[10H" + Lines(3000, "\x1b[0;32m") + "x"},
      {"short lines over wrapped ones, whose marks they leave",
       Repeat(std::string(100, 'L') + "\r\n", 15) + "\x1b[3H" + Lines(400) + "x"},
      {"a pending wrap where the flood begins",
       Lines(30) + std::string(80, 'p') + "\x1b[?25l" + Lines(3000) + "x"},
      {"background colours changing line by line",
       [] {
         std::string text;
         for (int n = 0; n < 3000; ++n)
           text += "\x1b[4" + std::to_string(n % 8) + "m" + std::to_string(n) + "\r\n";
         return text;
       }()},
      {"wide characters wrapping at the last column",
       [] {
         std::string text;
         for (int n = 0; n < 1500; ++n)
           text += std::string(static_cast<std::size_t>(n % 3), 'a') + "\x1b[3" +
                   std::to_string(n % 8) + "m" + Repeat("\xe4\xb8\xad", 40 + n % 50) + "\r\n";
         return text;
       }()},
      {"text written over itself after returns",
       [] {
         std::string text;
         for (int n = 0; n < 3000; ++n)
           text += std::to_string(n * 7919) + "\r\x1b[1mab\x1b[m\rc\r\n";
         return text;
       }()},
      {"tabs at stops of the application's",
       "\x1b[3g\x1b[6G\x1bH\x1b[30G\x1bH\r" + Repeat("\ta\tbb\t\tc\r\n", 3000)},
      {"under reverse screen mode", "\x1b[?5h" + Lines(3000, "\x1b[0;7m") + "\x1b[?5lx"},
      {"a region at the screen's top", "\x1b[1;20r\x1b[20H" + Lines(3000, "\x1b[0;31m") + "x"},
      {"a flood far longer than is held at once",
       [] {
         std::string text;
         for (int n = 0; n < 120000; ++n)
           text += (n == 60000 ? "\x1b[1;4" : "\x1b[4") + std::to_string(n % 7) + "m" +
                   std::to_string(n) + "\r\n";
         return text + "x";
       }()},
      {"the cursor below the region", Lines(30) + "\x1b[1;10r\x1b[20H" + Lines(1000) + "x"},
      {"the cursor above the region", Lines(30) + "\x1b[10;20r\x1b[3H" + Lines(1000) + "x"},
      // libvterm's cell keeps the marks of a glyph that an erase wrote
      // over, and shows them in the right half of a wide character written
      // there; text left out would have written over them.
      {"a mark erased, then a wide character's right half over it",
       Repeat("\r\n", 24) + "xyzw\xcc\x81\r\n" + Lines(200, "long line ") + Repeat("ab\r\n", 60) +
           "ab\xe4\xb8\xad"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string_view> reads;
    for (std::size_t at = 0; at < c.output.size(); at += 777)
      reads.push_back(std::string_view(c.output).substr(at, 777));
    ExpectTheSameScreen(reads);
  }
}

// A screen read in the middle of a flood ends what the skip held there, and
// the next plain text begins afresh, however little of it there is.
TEST(ScrollSkip, AFloodLookedAtAllAlongLeavesTheScreenAsTheFullParseDoes) {
  const std::string status = "\x1b[25H\x1b[7mstatus\x1b[m\x1b[1;24r\x1b[24H";
  const std::string output = Repeat(status + Lines(40, "\x1b[0;36m"), 30) + Lines(600);
  for (const std::size_t read : {std::size_t{64}, std::size_t{256}, std::size_t{1000}}) {
    SCOPED_TRACE(read);
    std::vector<std::string_view> reads;
    for (std::size_t at = 0; at < output.size(); at += read)
      reads.push_back(std::string_view(output).substr(at, read));
    ExpectTheSameScreen(reads, true);
  }
}

// libvterm 0.1.4 wrote a glyph wider than the screen past the row's end: it
// counts a character with its marks, two columns for some of them. A cell
// keeps five marks, and the screen sets how wide a glyph may be.
TEST(ScrollSkip, GivesTheEmulatorNoGlyphWiderThanTheScreen) {
  const std::string voiced = "\xe3\x82\x99";  // U+3099, counted as two columns
  const std::string acute = "\xcc\x81";       // U+0301, of no width
  const std::string wide = "\xe3\x81\x8b";    // U+304B
  const std::string replacement = "\xef\xbf\xbd";
  const std::string nul(1, '\0'), between = "\x1b[m\r";
  const struct {
    const char* name;
    int columns;
    std::string output;
    std::string given;
  } cases[] = {
      {"forty marks after a letter", 80, "a" + Repeat(voiced, 40), "a" + Repeat(voiced, 5)},
      {"marks of no width", 80, "e" + Repeat(acute, 9) + "f" + acute,
       "e" + Repeat(acute, 5) + "f" + acute},
      {"marks with controls and sequences between them", 80, "a" + Repeat(nul + acute + between, 7),
       "a" + Repeat(nul + acute + between, 5) + Repeat(nul + between, 2)},
      {"as many marks as the screen is wide", 10, "a" + Repeat(voiced, 5), "a" + Repeat(voiced, 4)},
      {"a mark too wide for a wide character's screen", 2, wide + voiced + acute, wide + acute},
      {"a wide character on one column", 1, wide + "b", replacement + "b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Vterm emulator(5, c.columns);
    ScrollSkip skip(emulator, false, 5, c.columns);
    skip.Feed(c.output);
    skip.Flush();
    EXPECT_EQ(emulator.written, c.given);
  }
}

// Where the reads end decides what the emulator is given in one write.
TEST(ScrollSkip, ReadsEndingAnywhereLeaveTheScreenAsTheFullParseDoes) {
  const struct {
    const char* name;
    std::vector<std::string_view> reads;
  } cases[] = {
      // The first read's last character is held back, the one before it is
      // known to be cut short only by the next read.
      {"a character cut short, then a mark libvterm counts as wide", {"\xe4\xe3", "\x80\xaa"}},
      {"the same after text", {"A\xe4\xe3", "\x80\xaa\r\n"}},
      {"a status request split in its command", {"\x1bPab", "$qz\x1b\\", "ok"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectTheSameScreen(c.reads);
  }
}

}  // namespace
}  // namespace zcg::terminal
