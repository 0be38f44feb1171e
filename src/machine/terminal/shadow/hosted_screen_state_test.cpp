/*
 * Feeds text and escape sequences to a HostedScreen and compares the ScreenState it returns with
 * what each case expects. The first two tests start from a default ScreenState that a case's
 * function edits only where the output should have changed something, so an unwanted side effect
 * fails as much as a missing change; the second also resizes before reading. The third has no
 * expected value: it takes State() first, then writes one more character and lets libvterm's own
 * behaviour judge the reported pendingWrap. Each case gets a fresh screen, so no state carries
 * over from one to the next.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "machine/terminal/shadow/hosted_screen.h"

// What the hosted screen reports of the terminal's state: what drawing over
// the real screen changes and has to give back.
namespace zcg::terminal {

// Field by field, for a failure to say which differ.
void PrintTo(const ScreenState& s, std::ostream* out) {
  // GoogleTest finds PrintTo by argument-dependent lookup, which is why it stands in zcg::terminal
  // and not in the unnamed namespace below. All the parts of a colour are printed whatever its
  // kind, so two colours that differ only in a part their kind does not use still print
  // differently.
  const auto colour = [](const Colour& c) {
    return std::to_string(c.kind) + "/" + std::to_string(c.index) + "/" + std::to_string(c.red) +
           "," + std::to_string(c.green) + "," + std::to_string(c.blue);
  };
  // The pen's flags come out as 0 or 1 straight after their letter: a bold pen that is not italic
  // begins "b1i0".
  const CellStyle& p = s.pen;
  *out << "{" << s.rows << "x" << s.columns << " cursor " << s.cursorRow << "," << s.cursorColumn
       << (s.cursorVisible ? " visible" : " hidden") << " style "
       << (s.cursorStyle ? std::to_string(static_cast<int>(s.cursorStyle->shape)) +
                               (s.cursorStyle->blinking ? " blinking" : " steady")
                         : std::string("none"))
       << (s.pendingWrap ? " pending-wrap" : "") << " pen fg " << colour(p.foreground) << " bg "
       << colour(p.background) << " b" << p.bold << "i" << p.italic << "k" << p.blink << "r"
       << p.reverse << "s" << p.strike << "f" << p.faint << "c" << p.conceal << "o" << p.overline
       << "u" << int{p.underline} << " autowrap " << s.autowrap << " insert " << s.insert
       << " origin " << s.origin << " region " << s.top << "-" << s.bottom << " lrmm "
       << s.leftRightMarginMode << " " << s.left << "-" << s.right << " sets " << s.charsets[0]
       << "," << s.charsets[1] << "," << s.charsets[2] << "," << s.charsets[3] << " gl " << s.gl
       << (s.betweenSequences ? "" : " inside-a-sequence") << "}";
}

namespace {

// With `times` zero or less the result is empty. The flood case makes 3000 lines of 81 bytes with
// it, 79 characters and the line's end, far more than 25 rows can show.
std::string Repeat(std::string_view text, int times) {
  std::string repeated;
  for (int n = 0; n < times; ++n) repeated += text;
  return repeated;
}

// An x is one column wide, so the count is also the number of columns filled. On 80 columns both
// Xs(79) and Xs(80) leave the cursor in column 79, the second with a wrap pending: the column
// alone cannot tell them apart.
std::string Xs(int count) { return std::string(static_cast<std::size_t>(count), 'x'); }

// The state after `output` on an 80 x 25 screen: a fresh one's, but for
// what `expect` changes.
TEST(HostedScreenState, FollowsTheModesMarginsAndCharacterSetsTheOutputSets) {
  // Three bytes in UTF-8; the "half a character" case sends only the first two. After 78 x's it
  // fills columns 78 and 79, and the cursor is reported on its first column, 78, with the wrap
  // pending.
  const std::string wide = "\xe4\xb8\xad";  // U+4E2D, two columns
  const struct Row {
    const char* label;
    // Some literals are split after \x1b because a hex escape takes in as many hex digits as
    // follow: written in one piece, the 7, the 8 or the c would become part of the escape instead
    // of the byte after ESC.
    std::string output;
    // Sequences count rows and columns from 1, the state from 0, so "5;20r" gives 4 and 19. In
    // origin mode positions count from the margins: in the long DECSTR case, region 5-20 and side
    // margins 3-9 put "3;4H" at row 4 + 2 = 6, column 2 + 3 = 5, and "ab" moves the cursor on to
    // column 7, where the reset leaves it.
    std::function<void(ScreenState&)> expect;
  } rows[] = {
      {"nothing", "", [](ScreenState&) {}},
      {"a scrolling region, which homes the cursor", "x\x1b[5;20r",
       [](ScreenState& s) { s.top = 4, s.bottom = 19; }},
      {"side margins", "\x1b[?69h\x1b[10;70s",
       [](ScreenState& s) { s.leftRightMarginMode = true, s.left = 9, s.right = 69; }},
      {"side margins set, their mode off", "\x1b[10;70s",
       [](ScreenState& s) { s.left = 9, s.right = 69; }},
      {"a region past the screen's bottom", "\x1b[3;99r",
       [](ScreenState& s) { s.top = 2, s.bottom = 24; }},
      {"origin mode, homed into the region", "\x1b[5;20r\x1b[?6h",
       [](ScreenState& s) { s.top = 4, s.bottom = 19, s.origin = true, s.cursorRow = 4; }},
      {"insert mode", "\x1b[4h", [](ScreenState& s) { s.insert = true; }},
      {"autowrap off", "\x1b[?7l", [](ScreenState& s) { s.autowrap = false; }},
      {"line drawing in G0", "\x1b(0", [](ScreenState& s) { s.charsets[0] = "0"; }},
      {"a set of two bytes in G1, shifted in", "\x1b)%5\x0e",
       [](ScreenState& s) { s.charsets[1] = "%5", s.gl = 1; }},
      {"G2 and G3, each shifted in and out", "\x1b*A\x1b+<\x1bn\x1bo\x0f\x1bo",
       [](ScreenState& s) { s.charsets[2] = "A", s.charsets[3] = "<", s.gl = 3; }},
      {"a designation too long for any set", "\x1b(0\x1b(!!!B",
       [](ScreenState& s) { s.charsets[0] = "0"; }},
      {"DECRC puts back the sets saved and the one shifted in",
       "\x1b(0\x1b)%5\x0e\x1b"
       "7\x1b(B\x1b)B\x0f\x1b"
       "8",
       [](ScreenState& s) {
         // The sets are those in force at ESC 7, not the B sets designated after it. Restoring
         // also leaves a cursor style set: an optional that holds a default CursorStyle is not
         // equal to the empty one of a fresh state, so the cases that restore or fully reset have
         // to say so.
         s.charsets[0] = "0", s.charsets[1] = "%5", s.gl = 1, s.cursorStyle = CursorStyle{};
       }},
      {"DECRC with nothing saved: a fresh terminal's sets, pen and visible cursor",
       "\x1b(0\x1b"
       "8",
       [](ScreenState& s) { s.cursorStyle = CursorStyle{}; }},
      {"1049 saves and restores them too", "\x1b*0\x1bn\x1b[?1049h\x1b(0\x0f\x1b[?1049l",
       [](ScreenState& s) { s.charsets[2] = "0", s.gl = 2, s.cursorStyle = CursorStyle{}; }},
      {"DECSTR forgets those saved",
       "\x1b(0\x1b"
       "7\x1b[!p\x1b"
       "8",
       [](ScreenState& s) { s.cursorStyle = CursorStyle{}; }},
      {"DECSTR: modes, margins, sets and pen as after a reset, the cursor kept",
       "\x1b[5;20r\x1b[?69h\x1b[3;9s\x1b[?6h\x1b[4h\x1b[?7l\x1b(0\x1b)%5\x0e\x1b[1;31;8m"
       "\x1b[?25l\x1b[3;4Hab\x1b[!p",
       [](ScreenState& s) { s.cursorRow = 6, s.cursorColumn = 7; }},
      {"RIS: all of it, and the cursor home",
       "\x1b[5;20r\x1b[4h\x1b[?7l\x1b(0\x0e\x1b[1m\x1b[3;4Hab\x1b"
       "c",
       [](ScreenState& s) { s.cursorStyle = CursorStyle{}; }},
      {"the pen, with faint, conceal and overline kept beside libvterm's",
       "\x1b[1;2;3;4;5;7;9;8;53m\x1b[38;5;200;48;2;1;2;3m",
       [](ScreenState& s) {
         // Filled by position, so a field added to or moved within CellStyle shifts the values
         // here. The eight trues stand for SGR 1, 2, 3, 5, 7, 8, 9 and 53, and the 1 after them is
         // the single underline of SGR 4.
         s.pen = {Colour::Indexed(200),
                  Colour::Rgb(1, 2, 3),
                  true,
                  true,
                  true,
                  true,
                  true,
                  true,
                  true,
                  true,
                  1,
                  {},
                  false};
       }},
      {"bold red, not brightened", "\x1b[1;31m",
       [](ScreenState& s) { s.pen.bold = true, s.pen.foreground = Colour::Indexed(1); }},
      {"a hidden bar cursor", "\x1b[?25l\x1b[5 q",
       [](ScreenState& s) {
         // Parameter 5 of the cursor style sequence asks for a blinking bar. Hiding the cursor and
         // styling it are kept apart, so neither undoes the other.
         s.cursorVisible = false, s.cursorStyle = CursorStyle{CursorShapeKind::kBar, true};
       }},
      {"a title being set", "\x1b]0;tit", [](ScreenState& s) { s.betweenSequences = false; }},
      {"a title set", "\x1b]0;title\a", [](ScreenState&) {}},
      {"a device control string open", "\x1bPq#0",
       [](ScreenState& s) { s.betweenSequences = false; }},
      {"an application program command open, which libvterm would show as text", "\x1b_Gi=1",
       [](ScreenState& s) { s.betweenSequences = false; }},
      {"and ended", "\x1b_Gi=1\x1b\\", [](ScreenState&) {}},
      {"an escape alone", "\x1b", [](ScreenState& s) { s.betweenSequences = false; }},
      {"a control sequence half written", "\x1b[1;",
       [](ScreenState& s) { s.betweenSequences = false; }},
      {"a single shift, the character it shifts yet to come", "\x1bN",
       [](ScreenState& s) { s.betweenSequences = false; }},
      {"half a character", "a\xe4\xb8",
       [](ScreenState& s) { s.cursorColumn = 1, s.betweenSequences = false; }},
      {"a whole wide one", "a" + wide, [](ScreenState& s) { s.cursorColumn = 3; }},
      {"a full line: the wrap pending", Xs(80),
       [](ScreenState& s) { s.cursorColumn = 79, s.pendingWrap = true; }},
      {"one character short of it", Xs(79), [](ScreenState& s) { s.cursorColumn = 79; }},
      {"a full line, then SGR, a title and a set designated",
       Xs(80) + "\x1b[1m\x1b]2;t\x1b\\\x1b(0",
       [](ScreenState& s) {
         // None of the three sequences moves the cursor or writes a cell, so the wrap stays
         // pending while the pen and G0 change under it.
         s.cursorColumn = 79, s.pendingWrap = true, s.pen.bold = true, s.charsets[0] = "0";
       }},
      {"a full line, then a step back", Xs(80) + "\x1b[D",
       [](ScreenState& s) { s.cursorColumn = 78; }},
      {"a full line, then a return", Xs(80) + "\r", [](ScreenState&) {}},
      {"a wide character ending in the last column", Xs(78) + wide,
       [](ScreenState& s) { s.cursorColumn = 78, s.pendingWrap = true; }},
      {"a full line with autowrap off", "\x1b[?7l" + Xs(85),
       [](ScreenState& s) { s.autowrap = false, s.cursorColumn = 79; }},
      {"a full line on the bottom row", "\x1b[25H" + Xs(80),
       [](ScreenState& s) { s.cursorRow = 24, s.cursorColumn = 79, s.pendingWrap = true; }},
      // libvterm keeps the wrap pending through a line feed that scrolls;
      // a terminal that moved its cursor down would not, and the report
      // takes the wrap as ended wherever a terminal may end it.
      {"and a line feed after it", "\x1b[25H" + Xs(80) + "\n",
       [](ScreenState& s) { s.cursorRow = 24, s.cursorColumn = 79; }},
      {"a full line of a long flood, whose text the skip left out",
       Repeat(Xs(79) + "\r\n", 3000) + Xs(80),
       [](ScreenState& s) { s.cursorRow = 24, s.cursorColumn = 79, s.pendingWrap = true; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    HostedScreen screen;
    screen.Feed(row.output);
    // Relies on ScreenState's defaults describing a fresh 80 x 25 screen; the "nothing" case fails
    // first if the two drift apart.
    ScreenState expected;
    row.expect(expected);
    EXPECT_EQ(screen.State(), expected);
  }
}

// The margins follow a resize as libvterm bounds them, and a wrap pending
// at the old width is not at the new one.
TEST(HostedScreenState, FollowsAResize) {
  const struct Row {
    const char* label;
    std::string output;
    int rows, columns;
    // Runs after the new size has been filled in, so it states only what the resize did to the
    // margins or the cursor.
    std::function<void(ScreenState&)> expect;
  } rows[] = {
      {"a region, shorter", "\x1b[5;20r", 10, 80, [](ScreenState& s) { s.top = 4, s.bottom = 9; }},
      // libvterm 0.1.4 leaves the top where it was, below the new bottom,
      // where its next scroll moves a negative count of rows: the region is
      // reset, as terminals reset it at a resize.
      {"a region all below the new bottom", "\x1b[15;20r", 10, 80, [](ScreenState&) {}},
      {"side margins, narrower", "\x1b[?69h\x1b[10;70s", 25, 40,
       [](ScreenState& s) { s.leftRightMarginMode = true, s.left = 9, s.right = 39; }},
      {"a pending wrap, wider", Xs(80), 25, 100, [](ScreenState& s) { s.cursorColumn = 80; }},
      {"a pending wrap, narrower", Xs(80), 25, 60, [](ScreenState& s) { s.cursorColumn = 59; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    HostedScreen screen;
    screen.Feed(row.output);
    // The state is not read between the output and this call, so the resize itself has to take
    // account of all the output fed so far.
    screen.Resize(row.rows, row.columns);
    ScreenState expected;
    expected.rows = row.rows, expected.columns = row.columns;
    // Margins that were not set span the whole screen and so follow its size: at 10 x 80 the
    // bottom is 9 and the right 79. The region 5-20 keeps its top, 4, while its bottom, 19, is cut
    // to 9.
    expected.bottom = row.rows - 1, expected.right = row.columns - 1;
    // For the pending wraps, the cursor stood in column 79. At 100 columns it steps on to column
    // 80, where the next character belongs; at 60 it is held in the last column, 59. Neither still
    // has a wrap pending.
    row.expect(expected);
    EXPECT_EQ(screen.State(), expected);
  }
}

// libvterm keeps a pending wrap without telling; where the next character
// lands says whether it had one. Each row is written on a screen of 5 x 10,
// then a Q: the report must say a wrap is pending exactly when the Q goes
// to the start of the next row.
TEST(HostedScreenState, APendingWrapIsReportedWhereLibvtermHasOne) {
  // `acute` is a combining mark that joins the character before it and takes no column, so a full
  // row stays just full. `voiced` is a combining mark too, but one libvterm gives a width, hence
  // its own case after only 9 characters.
  const std::string wide = "\xe4\xb8\xad", acute = "\xcc\x81", voiced = "\xe3\x82\x99";
  const struct Row {
    const char* label;
    // Each string is a separate Feed, so a case can reach the last column in one call and have the
    // report depend on what an earlier call left.
    std::vector<std::string> reads;
  } rows[] = {
      {"a full row", {Xs(10)}},
      {"a row short of full", {Xs(9)}},
      {"a full row in two reads", {Xs(4), Xs(6)}},
      {"a full row, then SGR", {Xs(10) + "\x1b[31;1m"}},
      {"a full row, then a title", {Xs(10) + "\x1b]0;t\a"}},
      {"a full row, then a device control string", {Xs(10), "\x1bPq\x1b\\"}},
      {"a full row, then a bell", {Xs(10) + "\a"}},
      {"a full row, then the cursor hidden, bracketed paste on", {Xs(10) + "\x1b[?25l\x1b[?2004h"}},
      {"a full line with autowrap off, then on", {"\x1b[?7l" + Xs(10) + "\x1b[?7h"}},
      {"a full row, then shifts and sets", {Xs(10) + "\x0e\x0f\x1b(B\x1bn\x1b(0"}},
      {"a full row, then a step back", {Xs(10) + "\x1b[D"}},
      {"a full row, then the cursor put where it is", {Xs(10) + "\x1b[1;10H"}},
      {"a full row, then the cursor saved, moved and restored",
       {Xs(10) + "\x1b"
                 "7\x1b[H\x1b"
                 "8"}},
      {"a full row with a mark on its last character", {Xs(10) + acute}},
      {"a row of 9 and a mark libvterm counts as wide", {Xs(9) + voiced}},
      {"a wide character ending in the last column", {Xs(8) + wide}},
      {"a wide character that does not fit", {Xs(9) + wide}},
      {"a full row by REP", {"x\x1b[9b"}},
      {"a full row with insert mode on", {"\x1b[4h" + Xs(10)}},
      {"the last column reached from the middle", {"\x1b[1;8Hxyz"}},
      {"a full second row", {"\r\n" + Xs(10)}},
      {"a full bottom row after a scroll", {Repeat("\r\n", 6) + Xs(10)}},
      {"a full row past the side margins, which libvterm wraps at the screen's edge",
       {"\x1b[?69h\x1b[3;6s" + Xs(10)}},
      {"a full row of a double-width line", {"\x1b#6" + Xs(5)}},
      {"autowrap off", {"\x1b[?7l" + Xs(12)}},
      {"a full row after a soft reset turned autowrap back on", {"\x1b[?7l\x1b[!p" + Xs(10)}},
      {"a full row, then an erase in the line", {Xs(10) + "\x1b[K"}},
      {"a full row, then the whole line erased", {Xs(10) + "\x1b[2K"}},
      {"a row short of full, then an erase in the line", {Xs(9) + "\x1b[K"}},
      {"a row short of full, the cursor put in the last column, then an erase",
       {Xs(9) + "\x1b[1;10H\x1b[K"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // Ten columns, so ten x's fill a row, as do five on a double-width line, or an x that REP
    // repeats nine times.
    HostedScreen screen(5, 10);
    for (const std::string& read : row.reads) screen.Feed(read);
    // Must be taken before the Q, which uses up a pending wrap.
    const ScreenState state = screen.State();
    // From column 0 a Q ends with the cursor in column 1 whether or not it wrapped, and the check
    // below would take that for a wrap.
    ASSERT_GT(state.cursorColumn, 0) << "a Q in column 0 tells nothing";
    screen.Feed("Q");
    const HostedCursor after = screen.Cursor();
    // After ten x's the Q lands in column 0 of the next row and the cursor in column 1; after nine
    // it fills column 9 and the cursor stays there. The row is read from the cursor after the Q,
    // since a wrap on the bottom row scrolls and leaves the row number as it was.
    const bool wrapped = after.column == 1 && screen.Cell(after.row, 0).chars[0] == U'Q';
    EXPECT_EQ(state.pendingWrap, wrapped);
  }
}

}  // namespace
}  // namespace zcg::terminal
