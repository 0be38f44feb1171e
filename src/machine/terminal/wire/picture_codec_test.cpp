/*
 * Checks that pictures and states survive encoding and decoding, and that spoiled ones are
 * refused. Most start from a fixture made by feeding escape sequences to a real HostedScreen and
 * reading back its cells, state and modes. The refusal tests copy it, spoil one thing, encode it
 * with the ordinary encoder, which checks nothing, and expect the decoder to give nothing. Rows
 * and columns named in the tests follow from the fixture's text, so a change to that text moves
 * them.
 */
#include "machine/terminal/wire/picture_codec.h"

#include <gtest/gtest.h>

#include <functional>

#include "machine/terminal/shadow/hosted_screen.h"

namespace zcg::terminal {
namespace {

// A screen of 7 x 30 with a bit of everything; its last row is blank.
ScreenPicture APicture() {
  // The feed sets key, mouse and cursor modes, then writes row 0: "red", a space, the wide
  // character, "rgb ", x, and e with an accent. Next come a position request, margins, insert and
  // newline modes, and a set shifted in as G1. The 30 w's, as many as the columns, leave a wrap
  // pending in row 5, and the title that never ends leaves the screen inside a sequence.
  HostedScreen hosted(7, 30);
  hosted.Feed(
      "\x1b[?1h\x1b[?1002;1006h\x1b[3 q\x1b[1;31mred\x1b[0m \xe4\xb8\xad\x1b[38;2;1;2;3mrgb "
      "\x1b[2;8;53mx\x1b[48;5;17me\xcc\x81\x1b[m\x1b[6n\r\n\x1b[2;6r\x1b[?69h\x1b[4;20s\x1b[4h\x1b["
      "20h"
      "\x1b)%5\x0e\x1b[6;1H\x1b[44;38;5;3;58:5:9m" +
      std::string(30, 'w') + "\x1b]0;ti");
  ScreenPicture picture;
  hosted.ReadCells(picture.grid);
  picture.state = hosted.State();
  picture.modes = hosted.Modes();
  return picture;
}

// The whole-value comparisons prove the round trip; the single fields after them prove that the
// fixture really held something other than defaults there.
TEST(PictureCodec, GivesBackWhatWasSent) {
  const ScreenPicture sent = APicture();
  const std::optional<ScreenPicture> got = DecodePicture(EncodePicture(sent));
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->grid == sent.grid);
  EXPECT_EQ(got->state, sent.state);
  EXPECT_EQ(got->modes, sent.modes);
  // What the fixture is meant to hold, so that each field is seen to travel.
  EXPECT_TRUE(got->modes.cursorKeys && got->modes.mouseTracking == 1002);
  // "red" takes columns 0 to 2 and the space 3, so the wide character covers 4 and 5, "rgb " 6 to
  // 9, x is at 10 and the accented e at 11.
  EXPECT_EQ(got->grid.At(0, 4).width, 2) << "the wide character is a cell pair";
  EXPECT_EQ(got->grid.At(0, 4).chars[0], U'\u4E2D');
  EXPECT_EQ(got->grid.At(0, 10).style.foreground, Colour::Rgb(1, 2, 3));
  EXPECT_TRUE(got->grid.At(0, 10).style.faint && got->grid.At(0, 10).style.overline);
  EXPECT_EQ(got->grid.At(0, 11).chars[1], U'\u0301');
  // Sequences count from 1 and the state from 0: the region 2;6 has its top at 1, and the margins
  // 4;20 have the right one at 19.
  EXPECT_EQ(got->state.top, 1);
  EXPECT_EQ(got->state.right, 19);
  EXPECT_TRUE(got->state.insert && got->state.newLine && got->state.pendingWrap &&
              !got->state.betweenSequences);
  EXPECT_EQ(got->state.charsets[1], "%5");
  EXPECT_EQ(got->state.gl, 1);
  EXPECT_EQ(got->state.pen.background, Colour::Indexed(4));
  // Colour 3 came as 38;5;3 and must stay distinct from the plain 33 form, while the background
  // came as 44 and is simply indexed.
  EXPECT_EQ(got->state.pen.foreground, Colour::Numbered(3));
  EXPECT_EQ(got->grid.At(5, 0).style.foreground, Colour::Numbered(3));
  EXPECT_EQ(got->grid.At(5, 0).style.underlineColour, Colour::Indexed(9));
  EXPECT_TRUE(got->grid.At(5, 0).style.underlineColons);
  EXPECT_EQ(got->state.positionRequests, 1U);
  EXPECT_EQ(got->state.cursorStyle, (CursorStyle{CursorShapeKind::kUnderline, true}));

  // Adds what the feed does not produce: sized lines, an underline written as 21, and a colon-form
  // RGB colour without its colour space.
  ScreenPicture sized = sent;
  // The rows rise, as the decoder demands, and 6 is the last of the seven, so the upper bound is
  // tried as well.
  sized.state.sizedLines = {{2, SizedLine::kDoubleTop}, {3, SizedLine::kDoubleBottom}, {6}};
  sized.grid.At(5, 0).style.underline = 2;
  sized.grid.At(5, 0).style.underlineBy21 = true;
  sized.grid.At(5, 0).style.background = Colour::Rgb(1, 2, 3);
  sized.grid.At(5, 0).style.background.colons = true;
  sized.grid.At(5, 0).style.background.withoutColourSpace = true;
  const std::optional<ScreenPicture> gotSized = DecodePicture(EncodePicture(sized));
  ASSERT_TRUE(gotSized);
  EXPECT_EQ(gotSized->state.sizedLines, sized.state.sizedLines);
  EXPECT_TRUE(gotSized->grid.At(5, 0).style.underlineBy21);
  EXPECT_TRUE(gotSized->grid.At(5, 0).style.background.colons);
  EXPECT_TRUE(gotSized->grid.At(5, 0).style.background.withoutColourSpace);

  // 3 x 1000 blanks take 3000 bytes at one each, which leaves under 1000 for the state and modes.
  // At two bytes a cell the limit below would be broken.
  const ScreenPicture blank = BlankPicture(3, 1000);
  const std::optional<ScreenPicture> wide = DecodePicture(EncodePicture(blank));
  ASSERT_TRUE(wide);
  EXPECT_TRUE(wide->grid == blank.grid);
  EXPECT_EQ(wide->state, blank.state);
  EXPECT_LT(EncodePicture(blank).size(), 4000U) << "a blank costs a byte";
}

// A picture no shadow would send, made by spoiling a good one, field by
// field where a field can hold the wrong thing and byte by byte where only
// the encoding can.
TEST(PictureCodec, RefusesWhatNoShadowWouldSend) {
  const ScreenPicture good = APicture();
  struct Row {
    const char* label;
    std::function<void(ScreenPicture&)> spoil;
  };
  // Most rows fail a check on the spoiled field itself. The wrong size fails later: 8 rows of 30
  // call for 240 cells where 210 were written, so the bytes run out.
  const Row rows[] = {
      {"no rows", [](ScreenPicture& p) { p.state.rows = 0; }},
      {"more columns than any screen the shadow keeps",
       [](ScreenPicture& p) { p.state.columns = kMostColumns + 1; }},
      {"a size the cells are not", [](ScreenPicture& p) { p.state.rows = 8; }},
      {"a cursor below the screen", [](ScreenPicture& p) { p.state.cursorRow = 7; }},
      {"a cursor left of it", [](ScreenPicture& p) { p.state.cursorColumn = -1; }},
      {"an unknown cursor shape",
       [](ScreenPicture& p) { p.state.cursorStyle->shape = static_cast<CursorShapeKind>(3); }},
      {"a region upside down", [](ScreenPicture& p) { p.state.top = 4, p.state.bottom = 3; }},
      {"a region past the bottom", [](ScreenPicture& p) { p.state.bottom = 7; }},
      {"a left margin past the right one", [](ScreenPicture& p) { p.state.left = 20; }},
      {"a right margin past the edge", [](ScreenPicture& p) { p.state.right = 30; }},
      {"a set of four bytes", [](ScreenPicture& p) { p.state.charsets[0] = "%%%5"; }},
      {"a set of none", [](ScreenPicture& p) { p.state.charsets[2] = ""; }},
      {"a set with a control in it",
       [](ScreenPicture& p) {
         // The literal is in two pieces because B is a hex digit and would otherwise be read as
         // part of the escape. The final byte B is fine; ESC in an intermediate's place is the
         // fault.
         p.state.charsets[3] =
             "\x1b"
             "B";
       }},
      {"a set ending in an intermediate", [](ScreenPicture& p) { p.state.charsets[1] = "B%"; }},
      {"a shift to G4", [](ScreenPicture& p) { p.state.gl = 4; }},
      {"an underline of no kind", [](ScreenPicture& p) { p.state.pen.underline = 4; }},
      {"a colour of no kind",
       [](ScreenPicture& p) { p.state.pen.foreground.kind = static_cast<Colour::Kind>(3); }},
      {"no underline colour written with colons",
       [](ScreenPicture& p) { p.grid.At(5, 0).style.underlineColour = {}; }},
      {"a colour past 15 named as one of the first 16",
       [](ScreenPicture& p) {
         // 16 is the lowest index that cannot be named by number, so this tries the limit exactly.
         p.grid.At(5, 0).style.foreground = {Colour::kIndexed, 16, 0, 0, 0, true};
       }},
      {"an unknown mouse mode", [](ScreenPicture& p) { p.modes.mouseTracking = 1001; }},
      {"a surrogate for a character", [](ScreenPicture& p) { p.grid.At(1, 0).chars[0] = 0xD800; }},
      {"a character beyond Unicode", [](ScreenPicture& p) { p.grid.At(1, 0).chars[0] = 0x110000; }},
      {"a number past the three bytes a character takes",
       [](ScreenPicture& p) { p.grid.At(1, 0).chars[0] = 0x200000; }},
      // What the renderer writes out as it is must not be a control the
      // terminal acts on.
      {"SOH, the first C0 control", [](ScreenPicture& p) { p.grid.At(1, 0).chars[0] = 0x01; }},
      {"a line feed", [](ScreenPicture& p) { p.grid.At(1, 0).chars[0] = '\n'; }},
      {"ESC", [](ScreenPicture& p) { p.grid.At(1, 0).chars[0] = 0x1B; }},
      {"US, the last C0 control", [](ScreenPicture& p) { p.grid.At(1, 0).chars[0] = 0x1F; }},
      {"DEL", [](ScreenPicture& p) { p.grid.At(1, 0).chars[0] = 0x7F; }},
      {"PAD, the first C1 control", [](ScreenPicture& p) { p.grid.At(1, 0).chars[0] = 0x80; }},
      {"CSI as one C1 control", [](ScreenPicture& p) { p.grid.At(1, 0).chars[0] = 0x9B; }},
      {"APC, the last C1 control", [](ScreenPicture& p) { p.grid.At(1, 0).chars[0] = 0x9F; }},
      {"ESC as a combining mark", [](ScreenPicture& p) { p.grid.At(0, 11).chars[2] = 0x1B; }},
      {"CSI as a combining mark", [](ScreenPicture& p) { p.grid.At(0, 11).chars[1] = 0x9B; }},
      {"a right half with nothing wide before it",
       [](ScreenPicture& p) { p.grid.At(0, 0).width = 0, p.grid.At(0, 0).chars = {}; }},
      {"a right half holding a character",
       [](ScreenPicture& p) { p.grid.At(0, 5).chars[0] = 'x'; }},
      {"a wide cell in the last column", [](ScreenPicture& p) { p.grid.At(2, 29).width = 2; }},
      {"a cell of width 3", [](ScreenPicture& p) { p.grid.At(2, 0).width = 3; }},
      {"the default colour written with colons",
       [](ScreenPicture& p) { p.state.pen.background.colons = true; }},
      {"one of the first 16 written with colons but not by number",
       [](ScreenPicture& p) {
         // Colours::Indexed leaves `byNumber` off, which is the point here: Colour::Numbered(3)
         // with colons would be accepted.
         p.grid.At(0, 0).style.foreground = Colour::Indexed(3);
         p.grid.At(0, 0).style.foreground.colons = true;
       }},
      {"an underline colour with colons of its own",
       [](ScreenPicture& p) { p.grid.At(5, 0).style.underlineColour.colons = true; }},
      {"a colour space left out of a colour without colons",
       [](ScreenPicture& p) { p.grid.At(0, 10).style.foreground.withoutColourSpace = true; }},
      {"a colour space left out of an underline colour without colons",
       [](ScreenPicture& p) {
         // All three lines are needed. The missing colour space is written only for an RGB colour,
         // and the fixture's underline colour has colons, which would make leaving it out legal.
         p.grid.At(5, 0).style.underlineColour = Colour::Rgb(1, 2, 3);
         p.grid.At(5, 0).style.underlineColons = false;
         p.grid.At(5, 0).style.underlineColour.withoutColourSpace = true;
       }},
      {"a single underline written as 21",
       [](ScreenPicture& p) { p.state.pen.underline = 1, p.state.pen.underlineBy21 = true; }},
      {"sized lines out of order",
       [](ScreenPicture& p) {
         // After row 3 the lowest row allowed is 4, so 2 is refused.
         p.state.sizedLines = {{3, SizedLine::kDoubleTop}, {2}};
       }},
      {"one row sized twice",
       [](ScreenPicture& p) {
         // After row 2 the lowest row allowed is 3, so the same row again is refused.
         p.state.sizedLines = {{2}, {2}};
       }},
      {"a sized line below the screen", [](ScreenPicture& p) { p.state.sizedLines = {{7}}; }},
      {"a line of no size",
       [](ScreenPicture& p) {
         // Zero lies below kDoubleWidth, the smallest size the decoder takes.
         p.state.sizedLines = {{2, static_cast<SizedLine::Size>(0)}};
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // A fresh copy each time keeps one row's fault from causing the refusal of the next.
    ScreenPicture picture = good;
    row.spoil(picture);
    EXPECT_FALSE(DecodePicture(EncodePicture(picture)));
  }

  // The state's header: rows, columns and the cursor as four 32-bit
  // numbers, then the cursor's visibility, one byte of 0 or 1.
  constexpr std::size_t kVisibleAt = 16;
  // These faults have no field that could hold them, so they are made in the encoded bytes.
  const std::string bytes = EncodePicture(good);
  struct ByteRow {
    const char* label;
    std::function<void(std::string&)> spoil;
  };
  // The last byte is a cell's first byte only because the fixture ends in blanks of one style,
  // each a single byte. 0x40 is a bit no cell uses. Text in the last corner would make this row,
  // and "cut short", test something else.
  const ByteRow byteRows[] = {
      {"a truth value of 7", [](std::string& b) { b[kVisibleAt] = 7; }},
      {"unknown bits in the last cell's first byte", [](std::string& b) { b.back() |= 0x40; }},
      {"cut short", [](std::string& b) { b.pop_back(); }},
      {"bytes after it", [](std::string& b) { b.push_back(0); }},
      {"nothing", [](std::string& b) { b.clear(); }},
  };
  for (const ByteRow& row : byteRows) {
    SCOPED_TRACE(row.label);
    std::string spoiled = bytes;
    row.spoil(spoiled);
    EXPECT_FALSE(DecodePicture(spoiled));
  }
  // Without this, a fixture that was itself refused would let every row above pass.
  EXPECT_TRUE(DecodePicture(bytes)) << "the fixture itself is fine";
}

// The check on characters turns away no cell a shadow makes of the shell's
// output: the emulator acts on a control, sent as a byte or in UTF-8, and
// never keeps it, so a shell that prints them costs no shadow.
TEST(PictureCodec, TakesEveryCharacterAShadowKeeps) {
  HostedScreen hosted(4, 40);
  // Feeds DEL, C1 controls in UTF-8, an encoded surrogate and a number past U+10FFFF among
  // characters that may stay. The literal is split before "31m" because 3 and 1 are hex digits and
  // would lengthen the escape.
  hosted.Feed(
      "\x7f a\xc2\x80\xc2\x9b\xc2\x9f b\xc2\xa0~ \xf4\x8f\xbf\xbd e\xcc\x81\xc2\x85 "
      "\xc2\x9b"
      "31m\xed\xa0\x80 \xf4\x90\x80\x80");
  ScreenPicture picture;
  hosted.ReadCells(picture.grid);
  picture.state = hosted.State();
  picture.modes = hosted.Modes();
  const std::optional<ScreenPicture> got = DecodePicture(EncodePicture(picture));
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->grid == picture.grid);
  // The edges of what may stand in a cell: the space is blank's own.
  for (const char32_t edge : {U'!', U'~', U'\u00A0', U'\U0010FFFD'}) {
    SCOPED_TRACE(static_cast<std::uint32_t>(edge));
    // Set by hand, without the emulator, so that each edge surely reaches the decoder. The second
    // cell shows that a space is accepted as a character when a combining mark follows it.
    ScreenPicture one = BlankPicture(1, 2);
    one.grid.At(0, 0).chars[0] = edge;
    one.grid.At(0, 1).chars = {U' ', U'\u0301'};
    EXPECT_TRUE(DecodePicture(EncodePicture(one)));
  }
}

// The state alone, as the shadow sends it between pictures, is checked as a
// picture's own is.
TEST(PictureCodec, TheStateAloneTravelsCheckedAsInAPicture) {
  const ScreenState good = APicture().state;
  // An optional equals a plain value only when it holds one, so a refusal fails here too.
  EXPECT_EQ(DecodeState(EncodeState(good)), good);
  // With one column both side margins are 0, the narrowest range the decoder accepts.
  EXPECT_EQ(DecodeState(EncodeState(BlankState(1000, 1))), BlankState(1000, 1));
  struct Row {
    const char* label;
    std::function<void(std::string&)> spoil;
  };
  // Makes a change to a state into a change to bytes: it encodes a freshly changed state over
  // whatever it was given. It takes a plain function pointer, so the lambdas passed in may capture
  // nothing.
  const auto field = [](void (*change)(ScreenState&)) {
    return [change](std::string& b) {
      ScreenState state = APicture().state;
      change(state);
      b = EncodeState(state);
    };
  };
  // Byte 16 is the cursor's visibility here as in a picture, since both begin with the same state.
  // The state ends with its sized lines, so "cut short" cuts into those or their count.
  const Row rows[] = {
      {"a cursor below the screen", field([](ScreenState& s) { s.cursorRow = 7; })},
      {"a region upside down", field([](ScreenState& s) { s.top = 4, s.bottom = 3; })},
      {"a set of none", field([](ScreenState& s) { s.charsets[2] = ""; })},
      {"a colour of no kind",
       field([](ScreenState& s) { s.pen.background.kind = static_cast<Colour::Kind>(3); })},
      {"a truth value of 7", [](std::string& b) { b[16] = 7; }},
      {"cut short", [](std::string& b) { b.pop_back(); }},
      {"bytes after it", [](std::string& b) { b.push_back(0); }},
      {"nothing", [](std::string& b) { b.clear(); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    std::string bytes = EncodeState(good);
    row.spoil(bytes);
    EXPECT_FALSE(DecodeState(bytes));
  }
}

}  // namespace
}  // namespace zcg::terminal
