/*
 * Runs application output through an OutputScanner and checks what can be read from it afterwards:
 * the key modes, the form of the pen's colours, the count of position requests, whether plain text
 * may begin, and the bytes passed on when an overlong string is cancelled. The scanner carries its
 * state from one Scan to the next, so each row builds its own, and split input is given as several
 * calls. Scan appends to the output and the marks, so a test that looks at one call alone clears
 * them before it. The key modes are also read from a HostedScreen given the same bytes.
 */
#include "machine/terminal/shadow/vterm_0_1_4/output_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "machine/terminal/shadow/hosted_screen.h"

namespace zcg::terminal {
namespace {

// Starts from the modes of a fresh terminal, so a row names only what differs from them. The
// parameter is a plain function pointer, so the lambdas passed in can capture nothing.
KeyModes With(void (*change)(KeyModes&)) {
  KeyModes m;
  change(m);
  return m;
}

// Each line sets a colour and resets it, so there are sequences in the flood and not text alone. A
// line takes 15 bytes and the digits of its number, which makes 55893 bytes for 3000 lines.
std::string Flood(int lines) {
  std::string text;
  for (int n = 1; n <= lines; ++n) text += "\x1b[32mline " + std::to_string(n) + "\x1b[m\r\n";
  return text;
}

// Each row is read by the scanner alone and by a hosted screen, whose skip
// leaves out much of a flood: the modes come out the same either way.
TEST(OutputScannerKeyModes, FollowsWhatTheApplicationSets) {
  struct Row {
    const char* label;
    std::vector<std::string> output;  // as the reads came
    KeyModes modes;
  };
  // An empty last column stands for the default modes, so those rows also fail if a mode is set
  // that should not be.
  const Row rows[] = {
      {"nothing", {"plain text\r\n"}, {}},
      {"cursor keys", {"\x1b[?1h"}, With([](KeyModes& m) { m.cursorKeys = true; })},
      {"keypad", {"\x1b="}, With([](KeyModes& m) { m.keypad = true; })},
      {"keypad off again", {"\x1b=", "\x1b>"}, {}},
      {"keypad by DECNKM", {"\x1b[?66h"}, With([](KeyModes& m) { m.keypad = true; })},
      {"DECNKM ends DECKPAM", {"\x1b=\x1b[?66l"}, {}},
      {"an escape with an intermediate is no keypad mode", {"\x1b#="}, {}},
      {"vim's start",
       {"\x1b[?1049h\x1b[?1h\x1b=\x1b[?2004h\x1b[?1000h\x1b[?1006h"},
       With([](KeyModes& m) {
         // Tracking and encoding are separate fields, so 1000 and 1006 stand together. The 1049
         // before them is no key mode and leaves no trace here.
         m.cursorKeys = m.keypad = m.bracketedPaste = true;
         m.mouseTracking = 1000;
         m.mouseEncoding = 1006;
       })},
      {"one mouse mode replaces another", {"\x1b[?1000h", "\x1b[?1003h"}, With([](KeyModes& m) {
         m.mouseTracking = 1003;
       })},
      {"X10 mouse", {"\x1b[?9h"}, With([](KeyModes& m) { m.mouseTracking = 9; })},
      {"resetting any mouse mode ends tracking", {"\x1b[?1002h\x1b[?1000l"}, {}},
      {"one encoding replaces another", {"\x1b[?1006h\x1b[?1016h"}, With([](KeyModes& m) {
         m.mouseEncoding = 1016;
       })},
      {"resetting any encoding ends it", {"\x1b[?1015h\x1b[?1005l"}, {}},
      {"focus and paste, split across reads", {"\x1b[?10", "04;20", "04h"}, With([](KeyModes& m) {
         // The pieces join to 1004 and 2004; read apart, "10" and "04" would name neither.
         m.focusEvents = m.bracketedPaste = true;
       })},
      {"every parameter counts, a sub-parameter too", {"\x1b[?1;1002:2004h"}, With([](KeyModes& m) {
         // The loop in SetKeyModes takes each of the three values as a mode, whether a semicolon
         // or a colon precedes it.
         m.cursorKeys = m.bracketedPaste = true;
         m.mouseTracking = 1002;
       })},
      {"a DEC mode without its leader is another mode", {"\x1b[2004h\x1b[>1h"}, {}},
      {"modify other keys", {"\x1b[>4;2m"}, With([](KeyModes& m) { m.modifyOtherKeys = 2; })},
      {"modify other keys back", {"\x1b[>4;2m\x1b[>4m"}, {}},
      {"modify other keys with an empty value", {"\x1b[>4;2m\x1b[>4;m"}, {}},
      {"another resource is not other keys", {"\x1b[>1;2m\x1b[>;2m"}, {}},
      {"a plain SGR is no modify keys", {"\x1b[4;2m"}, {}},
      {"hard reset",
       {"\x1b[?1h\x1b[?2004h\x1b[?1000h\x1b[?1006h\x1b[?1004h\x1b=\x1b[>4;1m\x1b"
        "c"},
       {}},
      {"soft reset leaves the paste mode",
       {"\x1b[?1h\x1b=\x1b[?2004h\x1b[!p"},
       With([](KeyModes& m) { m.bracketedPaste = true; })},
      {"soft reset leaves the mouse, focus and other keys",
       {"\x1b[?1003h\x1b[?1006h\x1b[?1004h\x1b[>4;2m\x1b[!p"},
       With([](KeyModes& m) {
         m.mouseTracking = 1003;
         m.mouseEncoding = 1006;
         m.focusEvents = true;
         m.modifyOtherKeys = 2;
       })},
      {"inside a title it is no mode", {"\x1b]0;\x9b?1h\x07"}, {}},
      {"inside a device control string neither", {"\x1bP+q?1h;", "\x9b?2004h\x1b\\"}, {}},
      {"an escape abandons a device control string", {"\x1bP+q", "\x1b[?1h"}, With([](KeyModes& m) {
         m.cursorKeys = true;
       })},
      {"a UTF-8 character holding 0x9B is text", {"\xe2\x9b\x84?1h"}, {}},
      {"a sequence cancelled midway",
       {"\x1b[?20\x18"
        "04h"},
       {}},
      {"set in a flood that scrolls away, reset and set again",
       {Flood(3000) + "\x1b[?1000h\x1b[?2004h" + Flood(3000) + "\x1b[?2004l" + Flood(3000) +
        "\x1b[?1006h" + Flood(3000)},
       With([](KeyModes& m) {
         // Of the three modes set among the floods, 2004 is reset again, so 1000 and 1006 remain.
         m.mouseTracking = 1000;
         m.mouseEncoding = 1006;
       })},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    OutputScanner scanner;
    HostedScreen screen;
    std::string out;
    std::vector<ScanMark> marks;
    for (const std::string& piece : row.output) {
      scanner.Scan(piece, out, marks);
      // The screen gets slices of at most 4096 bytes while the scanner gets the piece whole, so a
      // long flood reaches the screen in many writes and a slice may end inside a sequence. The
      // outcome must not depend on that.
      for (std::size_t at = 0; at < piece.size(); at += 4096)
        screen.Feed(std::string_view(piece).substr(at, 4096));
    }
    EXPECT_EQ(scanner.Modes(), row.modes);
    // The same expectation for both: what the screen's skip leaves out must still count for the
    // modes.
    EXPECT_EQ(screen.Modes(), row.modes);
  }
}

// The form of the pen's colours, and where it changes: each row's output
// is read in one piece; `marks` lists the kPenForm marks as (at, form).
TEST(OutputScannerPenForm, FollowsHowTheColoursWereNamed) {
  struct Row {
    const char* label;
    std::string output;
    // The flags of the pen after the whole output, or'ed together; 0 when neither colour was named
    // by number or with colons.
    int form;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> marks;
  };
  constexpr int kFg = kForegroundByNumber, kBg = kBackgroundByNumber;
  // A mark stands at the position reached in the output passed on, after the sequence that changed
  // the form: "ab" and the nine bytes of 38;5;1 give 11. A hard reset is marked at its start
  // instead, so after the same eleven bytes its mark is at 11 and not 13. A form set and undone
  // within one sequence, as in 48;5;1;49, leaves no mark.
  const Row rows[] = {
      {"by SGR 31", "\x1b[31m", 0, {}},
      {"by number", "ab\x1b[38;5;1m", kFg, {{11, kFg}}},
      {"both by number, colons too",
       "\x1b[38:5:1;48;5;200m",
       kFg | kBg | kForegroundColons,
       {{18, kFg | kBg | kForegroundColons}}},
      {"an RGB colour with colons, as ITU T.416 writes it",
       "\x1b[48:2::1:2:3m",
       kBackgroundColons,
       {{13, kBackgroundColons}}},  // given without its colour space
      {"and without its colour space, as many do: by number tells it",
       "\x1b[48:2:1:2:3m",
       kBg | kBackgroundColons,
       {{13, kBg | kBackgroundColons}}},
      {"by number, then by SGR", "\x1b[38;5;1m\x1b[91m", 0, {{9, kFg}, {14, 0}}},
      {"an RGB colour", "\x1b[48;5;3m\x1b[48;2;1;2;3m", 0, {{9, kBg}, {22, 0}}},
      {"a reset", "\x1b[38;5;1;48;5;2m\x1b[m", 0, {{16, kFg | kBg}, {19, 0}}},
      {"a colour without its number leaves it", "\x1b[38;5;1m\x1b[38;5m", kFg, {{9, kFg}}},
      {"the default colour", "\x1b[48;5;1;49m", 0, {}},
      {"an underline colour, which libvterm is not given",
       "\x1b[38;5;1m\x1b[58;5;32m",
       kFg,
       {{9, kFg}}},
      {"saved and restored, with the bound of the cursor the mends pass on after it",
       "\x1b[38;5;1m\x1b"
       "7\x1b[m\x1b"
       "8",
       kFg,
       {{9, kFg}, {14, 0}, {21, kFg}}},
      {"a hard reset, from its escape",
       "\x1b[38;5;1mab\x1b"
       "c",
       0,
       {{9, kFg}, {11, 0}}},
      {"a soft reset", "\x1b[48;5;1m\x1b[!p", 0, {{9, kBg}, {13, 0}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    OutputScanner scanner;
    std::string out;
    std::vector<ScanMark> marks;
    scanner.Scan(row.output, out, marks);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> formMarks;
    // Marks of other kinds share the vector, so only those of the form are picked out, in their
    // order. For these, `other` holds the new form.
    for (const ScanMark& mark : marks)
      if (mark.kind == ScanMark::kPenForm) formMarks.emplace_back(mark.at, mark.other);
    // The pen and the marks are checked apart, since the pen could end right with a change on the
    // way unmarked or marked at the wrong place.
    EXPECT_EQ(scanner.Pen().form, row.form);
    EXPECT_EQ(formMarks, row.marks);
  }
}

TEST(OutputScannerPositionRequests, CountsTheRequestsTheTerminalAnswers) {
  // A request is a CSI ending in n whose first parameter is 6, with no intermediate and either no
  // leader or a question mark. That is why 5, 16, the > leader and the space before the n all
  // count nothing. In the last row 0x9B is a byte of the string and begins no sequence.
  const std::pair<const char*, std::uint64_t> rows[] = {
      {"\x1b[6n", 1},
      {"\x1b[?6n\x1b[6n", 2},
      {"\x1b[5n\x1b[>6n\x1b[6 n\x1b[16n", 0},
      {"\x1b]0;\x1b[6n", 1},  // the escape ends the title first
      {"\x1bP\x9b"
       "6n\x1b\\",
       0},
  };
  for (const auto& [output, requests] : rows) {
    SCOPED_TRACE(output);
    OutputScanner scanner;
    std::string out;
    std::vector<ScanMark> marks;
    scanner.Scan(output, out, marks);
    EXPECT_EQ(scanner.PositionRequests(), requests);
  }
}

// Where the scanner cannot see what libvterm's text decoders hold, plain text
// gives up rather than guess: each row's output is read in one write, and
// then, plain text begun afresh, a line in a write of its own, which is
// marked plain or not.
TEST(OutputScannerPlainText, GivesUpWhereTheDecodersAreNotPlainToSee) {
  // `plain` tells whether plain text may begin after `before`, not whether `before` was plain
  // itself: an accented letter does not stand in the way, an open title does.
  const struct {
    const char* label;
    std::string before;
    bool plain;
  } rows[] = {
      {"nothing", "", true},
      {"line drawing in G0", "\x1b(0", false},
      {"the British set in G0", "\x1b(A", false},
      {"a set no terminal has in G0", "\x1b(!B", false},
      {"G0 back to ASCII", "\x1b(0ab\x1b(B", true},
      {"line drawing in G1, not shifted in", "\x1b)0", true},
      {"G1 shifted in, though it holds ASCII", "\x0e", false},
      {"G0 shifted in again", "\x1b)0\x0e\x0f", true},
      {"G2 shifted in", "\x1bn", false},
      {"G0 after G3", "\x1bo\x0f", true},
      {"a hard reset after line drawing",
       "\x1b(0\x0e\x1b"
       "c",
       true},
      {"a soft reset after line drawing", "\x1b(0\x0e\x1b[!p", true},
      {"a single shift", "\x1bNa", false},
      {"a single shift, then G0 as ASCII and a hard reset",
       "\x1bOa\x1b(B\x0f\x1b"
       "c",
       false},
      {"a letter with an accent of its own", "\xc3\xa9", true},
      {"a device control string open", "\x1bP1;2q#", false},
      {"a device control string ended", "\x1bP1;2q#\x1b\\", true},
      {"a title open", "\x1b]0;title", false},
      {"a title ended by BEL", "\x1b]0;title\x07", true},
      {"SOS open, whose text libvterm 0.1.4 shows", "\x1bXtext", false},
      {"SOS ended", "\x1bXtext\x1b\\", true},
      {"APC open", "\x1b_text", false},
      {"PM cancelled", "\x1b^text\x18", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    OutputScanner scanner;
    std::string out;
    std::vector<ScanMark> marks;
    scanner.Scan(row.before, out, marks);
    // Must come between the two writes, so that the beginning looked for belongs to the second.
    scanner.RestartPlain();
    // The first write may have left a beginning of its own, which would pass for the one looked
    // for.
    marks.clear();
    scanner.Scan("\r\nline\r\n", out, marks);
    // One beginning anywhere in the second write is enough; its position does not matter here.
    const bool plain = std::any_of(marks.begin(), marks.end(), [](const ScanMark& mark) {
      return mark.kind == ScanMark::kPlainBegins;
    });
    EXPECT_EQ(plain, row.plain);
  }
}

// A device control string too long to hold is cancelled; when its last write
// ended on an ESC that may end it, the ESC stands after the cancel, so that
// libvterm reads what follows as the terminal does: `next` is the next write,
// `given` what libvterm is given of it.
TEST(OutputScannerLongString, CancelledJustBeforeItsEscapeTheEscapeReadsOn) {
  // The 5000 letters are more than is held of such a string, and the last ESC may be the first
  // half of its ST, which the next write decides.
  const std::string string = "\x1bP" + std::string(5000, 'a') + "\x1b";
  const struct {
    const char* label;
    std::string next;
    std::string given;
  } rows[] = {
      {"its end", "\\hello", "\\hello"},
      {"an escape of its own", "chello", "chello"},
      {"a control, then the end", "\r\\hello", "\r\\hello"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    OutputScanner scanner;
    std::string out;
    std::vector<ScanMark> marks;
    scanner.Scan(string, out, marks);
    // The 5002 bytes before the ESC, then CAN, then the ESC. With the CAN after the ESC, the
    // escape would be cancelled along with the string and the next write would begin as text.
    EXPECT_EQ(out, string.substr(0, string.size() - 1) + "\x18\x1b");
    // Scan appends, so without this the comparison below would also see the first write.
    out.clear();
    scanner.Scan(row.next, out, marks);
    EXPECT_EQ(out, row.given);
    ScreenState state;
    scanner.ReadModes(state);
    // The backslash or the c completes the escape held over from the first write, and "hello" is
    // text after it, so neither a string nor a sequence may still be open.
    EXPECT_TRUE(state.betweenSequences);
  }
}

}  // namespace
}  // namespace zcg::terminal
