#include "machine/terminal/shadow/scroll_skip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/terminal/shadow/hosted_screen.h"
#include "machine/terminal/shadow/output_scanner.h"

namespace zcg::terminal {
namespace {

// Takes what the skip writes, with the cursor on the bottom row, as in a
// flood.
class RecordingEmulator : public ScrollSkip::Emulator {
 public:
  void Write(std::string_view bytes) override { written += bytes; }
  void Reply(std::string_view bytes) override { written += "<reply>" + std::string(bytes); }
  std::optional<int> CursorRowForSkip() override { return kRows - 1; }
  std::string written;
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

// Text that is not plain, or a state in which scrolling text does not only
// scroll, reaches the emulator byte for byte.
TEST(ScrollSkip, ParsesEverythingWhereTextMayDoMoreThanScroll) {
  const struct {
    const char* name;
    std::string before;
  } cases[] = {
      {"scrolling region", "\x1b[5;20r"}, {"autowrap off", "\x1b[?7l"},
      {"insert mode", "\x1b[4h"},         {"origin mode", "\x1b[?6h"},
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

std::string Repeat(std::string_view text, int times) {
  std::string repeated;
  for (int n = 0; n < times; ++n) repeated += text;
  return repeated;
}

// Feeds the reads to a screen that may leave text out and to one that
// parses every byte, and compares what they show and answer.
void ExpectTheSameScreen(const std::vector<std::string_view>& reads) {
  HostedScreen fast(true), full(false);
  for (std::string_view read : reads) {
    fast.Feed(read);
    full.Feed(read);
  }
  DisplayCells a, b;
  fast.ReadCells(a);
  full.ReadCells(b);
  EXPECT_TRUE(a == b);
  EXPECT_EQ(fast.Cursor(), full.Cursor());
  EXPECT_EQ(fast.TakeReplies(), full.TakeReplies());
  fast.Feed("x");
  full.Feed("x");
  EXPECT_EQ(fast.Cell(fast.Cursor().row, fast.Cursor().column - 1),
            full.Cell(full.Cursor().row, full.Cursor().column - 1))
      << "the pen after the output";
}

// The screens after a flood with and without the skip, compared whole.
TEST(ScrollSkip, AFloodLeavesTheScreenAsTheFullParseDoes) {
  const struct {
    const char* name;
    std::string output;
  } cases[] = {
      {"coloured lines with resets", Lines(3000, "\x1b[0;1;3") + "\x1b[44mtail"},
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string_view> reads;
    for (std::size_t at = 0; at < c.output.size(); at += 777)
      reads.push_back(std::string_view(c.output).substr(at, 777));
    ExpectTheSameScreen(reads);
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
