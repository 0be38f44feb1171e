/*
 * Checks the picture encoding from both sides: a picture taken from a screen fed with real escape
 * sequences must survive the round trip, and copies of its bytes spoiled in one place must be
 * refused. The second test writes straight to byte offsets, so the constants have to follow the
 * encoder's layout.
 */
#include "machine/terminal/shadow/picture_codec.h"

#include <gtest/gtest.h>

#include <functional>

namespace zcg::terminal {
namespace {

// The row reads "red", a blank, the wide character in cells 4 and 5, "rgb", a blank, and x in cell
// 10, which the assertions index.
ScreenPicture APicture() {
  HostedScreen hosted;
  hosted.Feed(
      "\x1b[?1h\x1b[?1002;1006h\x1b[3 q\x1b[1;31mred\x1b[0m \xe4\xb8\xad\x1b[38;2;1;2;3mrgb "
      "\x1b[2;8;53mx\a");
  ScreenPicture picture;
  hosted.ReadCells(picture.cells);
  picture.cursor = hosted.Cursor();
  picture.modes = hosted.Modes();
  picture.bell = hosted.TakeBell();
  return picture;
}

TEST(PictureCodec, GivesBackWhatWasSent) {
  const ScreenPicture sent = APicture();
  const std::optional<ScreenPicture> got = DecodePicture(EncodePicture(sent));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->cells, sent.cells);
  EXPECT_EQ(got->cursor, sent.cursor);
  EXPECT_EQ(got->modes, sent.modes);
  EXPECT_TRUE(got->modes.cursorKeys && got->modes.mouseTracking == 1002);
  EXPECT_TRUE(got->bell);
  EXPECT_EQ(got->cells[4].width, 2) << "the wide character is a cell pair";
  EXPECT_TRUE(got->cells[10].style.faint && got->cells[10].style.conceal &&
              got->cells[10].style.overline);
}

// The bytes of a picture, each field at its place in the encoding.
constexpr std::size_t kRowAt = 0;
constexpr std::size_t kVisibleAt = 8;
constexpr std::size_t kShapeAt = 10;
constexpr std::size_t kMouseAt = 13;
// Three four-byte mode values from 13 on, the bell at 25 and the count at 26 to 29 come first.
constexpr std::size_t kCellsAt = 30;
// 24 bytes of characters, the width, two colours of 5 bytes, the flags and the underline: 24 + 1 +
// 10 + 1 + 1.
constexpr std::size_t kCellBytes = 37;
constexpr std::size_t kWidthAt = 24;  // within a cell
constexpr std::size_t kKindAt = 25;

TEST(PictureCodec, RefusesWhatNoShadowWouldSend) {
  const std::string good = EncodePicture(APicture());
  struct Row {
    const char* label;
    std::function<void(std::string&)> spoil;
  };
  const Row rows[] = {
      {"a cursor above the screen", [](std::string& b) { b[kRowAt + 3] = '\xff'; }},
      {"a truth value of 7", [](std::string& b) { b[kVisibleAt] = 7; }},
      {"an unknown cursor shape", [](std::string& b) { b[kShapeAt] = 9; }},
      {"an unknown mouse mode", [](std::string& b) { b[kMouseAt] = 5; }},
      {"a surrogate for a character",
       [](std::string& b) {
         // Lowest byte first, this reads as 0xD800.
         b[kCellsAt] = '\x00', b[kCellsAt + 1] = '\xd8', b[kCellsAt + 2] = 0, b[kCellsAt + 3] = 0;
       }},
      {"a colour of no kind", [](std::string& b) { b[kCellsAt + kKindAt] = 3; }},
      {"a right half with nothing wide before it",
       [](std::string& b) { b[kCellsAt + kWidthAt] = 0; }},
      {"a wide cell in the last column",
       [](std::string& b) { b[kCellsAt + 79 * kCellBytes + kWidthAt] = 2; }},
      {"cut short", [](std::string& b) { b.pop_back(); }},
      {"bytes after it", [](std::string& b) { b.push_back(0); }},
      {"nothing", [](std::string& b) { b.clear(); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    std::string bytes = good;
    row.spoil(bytes);
    EXPECT_FALSE(DecodePicture(bytes));
  }
  // Were the unspoiled bytes refused too, each row above would pass without proving anything.
  EXPECT_TRUE(DecodePicture(good)) << "the fixture itself is fine";
}

}  // namespace
}  // namespace zcg::terminal
