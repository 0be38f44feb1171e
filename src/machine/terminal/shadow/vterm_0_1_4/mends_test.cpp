/*
 * Runs application output through the parser and checks what comes out for libvterm. A Chain joins
 * the mends, as the parser's one rewriter, to a KeptPen that listens behind them, and both are
 * built on a single ScanSink that gathers the bytes and the marks. The first two tests compare the
 * bytes given for each write, the third asks where libvterm stands, the fourth checks marks with
 * their positions, and the last reads the pen itself. State carries over from write to write
 * within a row, while each row starts on a fresh chain.
 */
#include "machine/terminal/shadow/vterm_0_1_4/mends.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/terminal/shadow/vterm_0_1_4/kept_pen.h"
#include "machine/terminal/shadow/vterm_0_1_4/vterm_cells.h"

namespace zcg::terminal {
namespace {

// The mends with the pen they read, on a parser of their own.
struct Chain {
  Chain(ScanSink& sink, KeptPen& pen, int columns)
      : mends(sink, parser, pen, columns), parser(mends, Vterm014Mends::kBounds) {
    // The parser calls its listeners after the rewriter, so the pen reads each element as the
    // mends left it, with the placement they gave it.
    parser.Listen(pen);
  }
  // Declared before the parser because the parser's constructor takes the mends. The mends are in
  // turn handed a parser not yet built, so their constructor can bind to it but must not call it.
  Vterm014Mends mends;
  OutputParser parser;
};

// What each write of the application's becomes for libvterm.
struct Mended {
  // One entry for each write, empty where nothing was passed on yet.
  std::vector<std::string> writes;
  // Gathered over all the writes together, unlike the bytes.
  std::vector<ScanMark> marks;
};

// Feeds the writes in order to one chain, so a character, sequence or string begun in one write
// goes on in the next.
Mended Mend(const std::vector<std::string>& writes, int columns = 80) {
  std::string out;
  Mended mended;
  ScanSink sink{&out, &mended.marks};
  // Made before the chain and so destroyed after it: the parser keeps a pointer to the pen.
  KeptPen pen(sink);
  Chain chain(sink, pen, columns);
  for (const std::string& write : writes) {
    // Emptied before each write, so that an entry shows in which write the bytes came, not just
    // that they came.
    out.clear();
    chain.parser.Parse(write);
    mended.writes.push_back(out);
  }
  return mended;
}

// U+FFFD in UTF-8, given in place of characters that are broken or cannot be passed on.
const std::string kFffd = "\xef\xbf\xbd";

std::string Times(std::string_view what, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += what;
  return out;
}

TEST(Vterm014Mends, GiveLibvtermOnlyWhatIsSafeForIt) {
  struct Row {
    const char* label;
    std::vector<std::string> writes;
    // Needs as many entries as `writes`, with "" for a write that gives nothing.
    std::vector<std::string> given;
    // Matters to the rows on width: at 5 columns, "a" and two marks of two columns fill the screen
    // (1 + 2 + 2), so the third and fourth marks are dropped.
    int columns = 80;
  };
  const std::string acute = "\xcc\x81";       // U+0301, no width
  const std::string voiced = "\xe3\x82\x99";  // U+3099, two columns to libvterm
  // Literals are broken after an escape such as "\x1b" where a hex digit follows, since "\x1b7"
  // would be read as one longer escape. In the row that splits an SGR, fourteen 1s and 38;2;1;2;3
  // would put the colour at parameters 15 to 19, across the limit of sixteen, so the first
  // sequence ends after the 1s and the second starts at 38. Of thirty-one parameters the last is
  // dropped, and the other thirty go as sixteen and fourteen.
  const Row rows[] = {
      {"text, controls and sequences pass",
       {"ab\r\n\x1b[1;31mc\x1b]0;t\x07"},
       {"ab\r\n\x1b[1;31mc\x1b]0;t\x07"}},
      {"REP after a character that is not ASCII is made unknown",
       {"\xc3\xa9\x1b[3b", "a\x1b[3b"},
       {"\xc3\xa9\x1b[3z", "a\x1b[3b"}},
      {"a C1 control in UTF-8", {"a\xc2\x85z"}, {"a" + kFffd + "z"}},
      {"a character cut short, by text or a control",
       {"\xc3x\xe4\xb8\n"},
       {kFffd + "x" + kFffd + "\n"}},
      {"a character begun is passed on whole", {"\xe4\xb8", "\xad"}, {"", "\xe4\xb8\xad"}},
      {"no more than five marks to a glyph",
       {"a" + Times(acute, 7) + "b" + acute},
       {"a" + Times(acute, 5) + "b" + acute}},
      {"marks no wider together than the screen",
       {"a" + Times(voiced, 4)},
       {"a" + Times(voiced, 2)},
       5},
      {"a character wider than the screen", {"\xe4\xb8\xad"}, {kFffd}, 1},
      {"one column wide, a wide character after a scroll, without autowrap too",
       {"\n\xe4\xb8\xad\x1b[?7l\xef\xbc\xa1"},
       {"\n" + kFffd + "\x1b[?7l" + kFffd},
       1},
      {"one column wide, a mark libvterm counts as wide, alone or on a glyph",
       {voiced + "a" + voiced + acute},
       {"a" + acute},
       1},
      {"the cursor DECRC restores is bounded to the screen",
       {"\x1b"
        "7\x1b"
        "8",
        "\x1b[?1049l\x1b[?1048l\x1b[?1048h"},
       {"\x1b"
        "7\x1b"
        "8\x1b[?0h",
        "\x1b[?1049l\x1b[?0h\x1b[?1048l\x1b[?0h\x1b[?1048h"}},
      {"a stray continuation byte is a glyph the marks after it widen",
       {"\x8b" + voiced, "\xff" + voiced},
       {"\x8b", "\xff"},
       2},
      {"parameters past the sixteenth, digits past five",
       {"\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18H\x1b[1234567m"},
       {"\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16H\x1b[12345m"}},
      {"an SGR longer than sixteen goes as several, split between attributes",
       {"\x1b[" + Times("1;", 14) + "38;2;1;2;3;4m"},
       {"\x1b[" + Times("1;", 13) + "1m\x1b[38;2;1;2;3;4m"}},
      {"and its colours without their colour space",
       {"\x1b[38:2::1:5:8;48:2::1:5:2;48:2::1:5:1m\x1b[1;38:2::1:2:3;" + Times("4;", 12) +
        "48:2::4:5:6m"},
       {"\x1b[38:2:1:5:8;48:2:1:5:2;48:2:1:5:1m\x1b[1;38:2:1:2:3;" + Times("4;", 9) +
        "4m\x1b[4;4;" + "48:2:4:5:6m"}},
      {"an SGR past its thirtieth, and one longer than sixteen cut by the write's end",
       {"\x1b[" + Times("1;", 30) + "4m\x1b[" + Times("1;", 17), "4m"},
       {"\x1b[" + Times("1;", 15) + "1m\x1b[" + Times("1;", 13) + "1m\x1b[" + Times("1;", 15) + "1",
        "m"}},
      {"an attribute longer than sixteen loses the sub-parameters past them",
       {"\x1b[1;38:5:1" + Times(":9", 16) + ";4m\x1b[4" + Times(":", 20) + "m"},
       {"\x1b[1m\x1b[38:5:1" + Times(":9", 13) + "m\x1b[4m\x1b[4" + Times(":", 15) + "m"}},
      {"a status request libvterm answers itself, and one it does not",
       {"\x1bP$qm\x1b\\\x1bP$qz\x1b\\"},
       {"\x1bP$qm\x1b\\\x1bP$qz\x1b\x18"}},
      {"a device control string reaches libvterm in one write",
       {"\x1bP$", "qm\x1b", "\\x"},
       {"\x1b", "", "P$qm\x1b\\x"}},
      {"NUL and DEL in a string are left out",
       {std::string("\x1bPa\0b\x7f\x1b\\", 8)},
       {"\x1bPab\x1b\\"}},
      {"what SOS, PM and APC hold, controls too, up to ST, CAN or an escape",
       {"a\x1bXs\r\n\x1b\\b\x1b^p\x18"
        "c\x1b_Gf=100;",
        "AAAA\x07\xc3\xa9\x1b[1md"},
       {"a\x1bX\x1b\\b\x1b^\x18"
        "c\x1b_",
        "\x1b[1md"}},
      {"an escape that is no C1 opens nothing", {"\x1b#_x"}, {"\x1b#_x"}},
      {"a string too long to hold is cancelled, and its rest goes nowhere",
       {"\x1bP" + std::string(5000, 'q'), "rest\x1b\\x"},
       {"\x1bP" + std::string(5000, 'q') + "\x18", "\x1b\\x"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // Compares the writes one by one, so the right bytes in the wrong write fail too.
    EXPECT_EQ(Mend(row.writes, row.columns).writes, row.given);
  }
}

// Faint, conceal and overline ride in libvterm's font: an SGR that leaves
// its font other than the pen kept beside it has them is followed by the
// one that does. An underline's colour is left out of an SGR that came
// whole, and libvterm reads the rest.
TEST(Vterm014Mends, PutThePenLibvtermDropsInItsFont) {
  struct Row {
    const char* label;
    std::vector<std::string> writes;
    std::vector<std::string> given;
  };
  // The font given is 10 plus 1 for faint, 2 for conceal and 4 for overline: 2;8;53 gives 17, and
  // a reset goes back to 10. An underline colour that stands alone is replaced by the font,
  // because taking it out would leave an SGR without parameters, which is a reset.
  const Row rows[] = {
      {"an SGR that changes none of the three", {"\x1b[1;31m"}, {"\x1b[1;31m"}},
      {"faint, then not", {"\x1b[2m\x1b[22m"}, {"\x1b[2m\x1b[11m\x1b[22m\x1b[10m"}},
      {"all three, and a reset", {"\x1b[2;8;53m\x1b[m"}, {"\x1b[2;8;53m\x1b[17m\x1b[m"}},
      {"the application's own font is put back",
       {"\x1b[53m\x1b[12m"},
       {"\x1b[53m\x1b[14m\x1b[12m\x1b[14m"}},
      {"a reset after the three is followed by them", {"\x1b[0;2m"}, {"\x1b[0;2m\x1b[11m"}},
      {"an underline colour among others",
       {"\x1b[4;58;5;2;1m\x1b[58:2::1:2:3;3m"},
       {"\x1b[4;1m\x1b[3m"}},
      {"an underline colour alone keeps the font",
       {"\x1b[8m\x1b[58;5;2m"},
       {"\x1b[8m\x1b[12m\x1b[12m"}},
      {"an underline colour split across writes reaches libvterm",
       {"\x1b[58;5", ";8m"},
       {"\x1b[58;5", ";8m"}},
      {"an underline colour of 8 conceals nothing", {"\x1b[58", ";5;2m"}, {"\x1b[58", ";5;2m"}},
      {"a colour of 2 is no faint", {"\x1b[38;5;2;48;2;2;8;53m"}, {"\x1b[38;5;2;48;2;2;8;53m"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(Mend(row.writes).writes, row.given);
  }
}

// Whether libvterm stands inside what it was given the beginning of, which
// bytes of the shadow's own would end.
TEST(Vterm014Mends, KnowWhenLibvtermStandsInsideASequence) {
  struct Row {
    const char* label;
    std::string output;
    // Where libvterm stands, which can differ from where the parser does: after 5000 bytes of a
    // device control string the parser is still inside it, but libvterm has been sent a CAN.
    bool inside;
  };
  const Row rows[] = {
      {"text, and a character begun", "ab\xe4\xb8", false},
      {"an escape, and bytes past 0x7F it ignores", "\x1b\xc6\xff", true},
      {"an escape's intermediate", "\x1b(", true},
      {"a control sequence's parameters", "\x1b[1;2", true},
      {"a title being set", "\x1b]0;title", true},
      {"a device control string held back whole, whose ESC it has", "\x1bP$q\x1b", true},
      {"the rest of one too long to hold", "\x1bP" + std::string(5000, 'q'), false},
      {"an escape after that", "\x1bP" + std::string(5000, 'q') + "\x1b", true},
      {"what SOS holds, left out", "\x1bXabc", false},
      {"a sequence ended", "\x1b[1m\x1b]0;t\x07", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    std::string out;
    std::vector<ScanMark> marks;
    ScanSink sink{&out, &marks};
    KeptPen pen(sink);
    Chain chain(sink, pen, 80);
    // One whole write, so whatever the parser had pending is handed over before the question is
    // asked.
    chain.parser.Parse(row.output);
    EXPECT_EQ(chain.mends.EmulatorInSequence(), row.inside);
  }
}

// DECSTR, which libvterm ignores, is marked for the emulator right after its
// sequence; the underline colour where it changes.
TEST(Vterm014Mends, MarkWhatTheEmulatorIsToDo) {
  const Mended mended = Mend({"ab\x1b[!p\x1b[58;5;2mx\x1b[m"});
  EXPECT_EQ(mended.writes, (std::vector<std::string>{"ab\x1b[!p\x1b[10mx\x1b[m"}));
  // Positions count the bytes given, not those written: "ab" and DECSTR end at 6, the five bytes
  // of the font that replaces the underline colour at 11, then "x" and the reset at 15.
  const std::vector<ScanMark> wanted = {
      {ScanMark::kSoftReset, false, 6, 0},
      {ScanMark::kPenUnderline, false, 11, underline_colour::Indexed(2, false)},
      {ScanMark::kPenUnderline, false, 15, 0},
  };
  EXPECT_EQ(mended.marks, wanted);
}

// What of the pen libvterm does not keep, as the output leaves it, with the
// one copy the cursor saves.
TEST(KeptPen, FollowsThePenWithOneSavedCopy) {
  struct Row {
    const char* label;
    std::string output;
    // In the order side, form, underline; {} is a pen with none of them set.
    SidePen pen;
  };
  constexpr std::uint8_t kFg = kForegroundByNumber;
  const std::uint32_t red = underline_colour::Indexed(1, false);
  // The last argument goes with the form the colour was written in: true for colons, false for
  // semicolons.
  const std::uint32_t rgbColons = underline_colour::Rgb(1, 2, 3, true);
  // The pen follows up to thirty parameters, though libvterm takes sixteen at a time. After
  // sixteen 1s, "2;38;5;1" ends at the twentieth and counts whole; after twenty-nine, the 2 is the
  // thirtieth and the colour behind it is lost, which leaves faint alone.
  const Row rows[] = {
      {"all of it", "\x1b[2;38;5;1;58;5;1m", {kFaint, kFg, red}},
      {"an RGB underline in colons", "\x1b[58:2::1:2:3m", {0, 0, rgbColons}},
      {"59 ends the underline colour", "\x1b[58;5;1m\x1b[59m", {}},
      {"DECSC and DECRC",
       "\x1b[2;38;5;1;58;5;1m\x1b"
       "7\x1b[m\x1b"
       "8",
       {kFaint, kFg, red}},
      {"1048 and 1049 save the same cursor",
       "\x1b[53m\x1b[?1049h\x1b[m\x1b[?1049l",
       {kOverline, 0, 0}},
      {"RIS resets the pen and leaves the saved one",
       "\x1b[8m\x1b"
       "7\x1b"
       "c\x1b"
       "8",
       {kConceal, 0, 0}},
      {"DECSTR resets both",
       "\x1b[8m\x1b"
       "7\x1b[!p\x1b"
       "8",
       {}},
      {"an unfinished SGR changes nothing yet", "\x1b[2;58;5", {}},
      {"an SGR longer than sixteen", "\x1b[" + Times("1;", 16) + "2;38;5;1m", {kFaint, kFg, 0}},
      {"and past its thirtieth", "\x1b[" + Times("1;", 29) + "2;38;5;1m", {kFaint, 0, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    std::string out;
    std::vector<ScanMark> marks;
    ScanSink sink{&out, &marks};
    KeptPen pen(sink);
    Chain chain(sink, pen, 80);
    chain.parser.Parse(row.output);
    // Compared field by field, so a failure tells which part of the pen is off.
    EXPECT_EQ(pen.Now().side, row.pen.side);
    EXPECT_EQ(pen.Now().form, row.pen.form);
    EXPECT_EQ(pen.Now().underline, row.pen.underline);
  }
}

}  // namespace
}  // namespace zcg::terminal
