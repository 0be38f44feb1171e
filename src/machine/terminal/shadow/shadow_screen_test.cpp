#include "machine/terminal/shadow_screen.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <string>

// The relay's side of the shadow, with a real shadow process behind it.
namespace zcg::terminal {
namespace {

// The relay keeps SIGPIPE ignored and reads EPIPE as the shadow's death.
const bool kPipesIgnored = signal(SIGPIPE, SIG_IGN) != SIG_ERR;

std::string RowText(const CellGrid& grid, int row) {
  std::string text;
  for (const DisplayCell& cell : grid.Row(row))
    text += cell.chars[0] == 0 ? ' ' : static_cast<char>(cell.chars[0]);
  return text.erase(text.find_last_not_of(' ') + 1);
}

TEST(ShadowScreen, KeepsTheScreenAtTheTerminalsSize) {
  ShadowScreen shadow(30, 100);
  shadow.Feed("\x1b[H\x1b[2J");
  for (int n = 1; n <= 29; ++n) shadow.Feed(std::to_string(n) + " line\r\n");
  shadow.Feed("$ ");
  const ScreenPicture& picture = shadow.Picture();
  EXPECT_EQ(picture.grid.rows, 30);
  EXPECT_EQ(picture.grid.columns, 100);
  EXPECT_EQ(RowText(picture.grid, 28), "29 line");
  EXPECT_EQ(picture.state.cursorRow, 29);
  EXPECT_EQ(picture.state.cursorColumn, 2);
  EXPECT_EQ(&shadow.Picture(), &picture) << "kept until the next Feed";

  shadow.Resize(20, 120);
  shadow.Feed("\r" + std::string(120, 'w'));
  const ScreenPicture& resized = shadow.Picture();
  EXPECT_EQ(resized.grid.columns, 120);
  EXPECT_EQ(resized.state.bottom, 19);
  EXPECT_TRUE(resized.state.pendingWrap);
}

// The state alone, as often as the relay asks while output goes on: the
// picture's, without its cells, at the size the shadow was told.
TEST(ShadowScreen, TellsTheStateAloneAsThePictureHasIt) {
  ShadowScreen shadow(30, 100);
  shadow.Feed("\x1b[5;20r\x1b[31mtext\x1b[");
  const ScreenState state = shadow.State();
  EXPECT_FALSE(state.betweenSequences);
  EXPECT_EQ(state.top, 4);
  EXPECT_EQ(state.rows, 30);
  EXPECT_EQ(state, shadow.Picture().state);
  shadow.Feed("m");
  EXPECT_TRUE(shadow.State().betweenSequences) << "asked afresh after a Feed";
  shadow.Resize(20, 120);
  EXPECT_EQ(shadow.State().columns, 120) << "and after a Resize";
}

// A screen this large goes in more than one message.
TEST(ShadowScreen, TakesALargePictureInParts) {
  ShadowScreen shadow(kMostRows + 50, kMostColumns);
  std::string rows;
  for (int row = 0; row < kMostRows; ++row)
    rows += std::string(kMostColumns, static_cast<char>('a' + row % 26));
  shadow.Feed(rows);
  const ScreenPicture& picture = shadow.Picture();
  EXPECT_EQ(picture.grid.rows, kMostRows) << "bounded to the largest the shadow keeps";
  EXPECT_EQ(picture.grid.At(kMostRows - 1, 0).chars[0],
            static_cast<char32_t>('a' + (kMostRows - 1) % 26));
  EXPECT_EQ(shadow.Link().Restarts(), 0);
}

// A shadow started afresh knows nothing, but it is at the terminal's size
// from its first message on.
TEST(ShadowScreen, AShadowStartedAfreshIsToldTheSize) {
  ASSERT_TRUE(kPipesIgnored);
  ShadowScreen shadow(40, 90);
  shadow.Feed("before");
  ASSERT_EQ(shadow.Picture().grid.At(0, 0).chars[0], U'b');
  ASSERT_EQ(kill(shadow.Link().Pid(), SIGKILL), 0);
  const ScreenPicture& lost = shadow.Picture();  // cached: nothing asked yet
  EXPECT_EQ(lost.grid.At(0, 0).chars[0], U'b');
  shadow.Feed("x");  // may be lost with the shadow that died
  const ScreenPicture& blank = shadow.Picture();
  EXPECT_EQ(blank.grid.rows, 40);
  EXPECT_EQ(blank.grid.columns, 90);
  EXPECT_GE(shadow.Link().Restarts(), 1);
  shadow.Feed("\x1b[2;3Hafter");
  const ScreenPicture& after = shadow.Picture();
  EXPECT_EQ(after.grid.rows, 40);
  EXPECT_EQ(after.grid.columns, 90);
  EXPECT_EQ(RowText(after.grid, 1), "  after");
}

TEST(ShadowScreen, AShadowStartedAfreshTellsTheStateOfABlankScreen) {
  ASSERT_TRUE(kPipesIgnored);
  ShadowScreen shadow(40, 90);
  shadow.Feed("\x1b[?7l\x1b[3;9r");
  ASSERT_FALSE(shadow.State().autowrap);
  ASSERT_EQ(kill(shadow.Link().Pid(), SIGKILL), 0);
  EXPECT_FALSE(shadow.State().autowrap) << "kept: nothing asked yet";
  shadow.Feed("x");  // may be lost with the shadow that died
  EXPECT_EQ(shadow.State(), BlankState(40, 90));
  EXPECT_GE(shadow.Link().Restarts(), 1);
}

}  // namespace
}  // namespace zcg::terminal
