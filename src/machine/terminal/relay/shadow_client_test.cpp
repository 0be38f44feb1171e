#include "machine/terminal/relay/shadow_client.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "machine/terminal/shadow/shadow_server.h"
#include "machine/terminal/wire/message_pipe.h"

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

TEST(ShadowClient, KeepsTheScreenAtTheTerminalsSize) {
  ShadowClient shadow(&ServeHostedScreen, 30, 100);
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
  EXPECT_FALSE(shadow.StartedAfresh()) << "the first shadow is no fresh one";

  shadow.Resize(20, 120);
  shadow.Feed("\r" + std::string(120, 'w'));
  const ScreenPicture& resized = shadow.Picture();
  EXPECT_EQ(resized.grid.columns, 120);
  EXPECT_EQ(resized.state.bottom, 19);
  EXPECT_TRUE(resized.state.pendingWrap);
}

// The state alone, as often as the relay asks while output goes on: the
// picture's, without its cells, at the size the shadow was told.
TEST(ShadowClient, TellsTheStateAloneAsThePictureHasIt) {
  ShadowClient shadow(&ServeHostedScreen, 30, 100);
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
TEST(ShadowClient, TakesALargePictureInParts) {
  ShadowClient shadow(&ServeHostedScreen, kMostRows + 50, kMostColumns);
  std::string rows;
  for (int row = 0; row < kMostRows; ++row)
    rows += std::string(kMostColumns, static_cast<char>('a' + row % 26));
  shadow.Feed(rows);
  const ScreenPicture& picture = shadow.Picture();
  EXPECT_EQ(picture.grid.rows, kMostRows) << "bounded to the largest the shadow keeps";
  EXPECT_EQ(picture.grid.At(kMostRows - 1, 0).chars[0],
            static_cast<char32_t>('a' + (kMostRows - 1) % 26));
  EXPECT_EQ(shadow.Generation(), 0);
}

// A shadow started afresh knows nothing, but it is at the terminal's size
// from its first message on.
TEST(ShadowClient, AShadowStartedAfreshIsToldTheSize) {
  ASSERT_TRUE(kPipesIgnored);
  ShadowClient shadow(&ServeHostedScreen, 40, 90);
  shadow.Feed("before");
  ASSERT_EQ(shadow.Picture().grid.At(0, 0).chars[0], U'b');
  ASSERT_EQ(kill(shadow.Pid(), SIGKILL), 0);
  const ScreenPicture& lost = shadow.Picture();  // cached: nothing asked yet
  EXPECT_EQ(lost.grid.At(0, 0).chars[0], U'b');
  shadow.Feed("x");  // may be lost with the shadow that died
  const ScreenPicture& blank = shadow.Picture();
  EXPECT_EQ(blank.grid.rows, 40);
  EXPECT_EQ(blank.grid.columns, 90);
  EXPECT_GE(shadow.Generation(), 1);
  EXPECT_TRUE(shadow.StartedAfresh());
  EXPECT_FALSE(shadow.StartedAfresh()) << "said once";
  shadow.Feed("\x1b[2;3Hafter");
  const ScreenPicture& after = shadow.Picture();
  EXPECT_EQ(after.grid.rows, 40);
  EXPECT_EQ(after.grid.columns, 90);
  EXPECT_EQ(RowText(after.grid, 1), "  after");
}

TEST(ShadowClient, AShadowStartedAfreshTellsTheStateOfABlankScreen) {
  ASSERT_TRUE(kPipesIgnored);
  ShadowClient shadow(&ServeHostedScreen, 40, 90);
  shadow.Feed("\x1b[?7l\x1b[3;9r");
  ASSERT_FALSE(shadow.State().autowrap);
  ASSERT_EQ(kill(shadow.Pid(), SIGKILL), 0);
  EXPECT_FALSE(shadow.State().autowrap) << "kept: nothing asked yet";
  shadow.Feed("x");  // may be lost with the shadow that died
  EXPECT_EQ(shadow.State(), BlankState(40, 90));
  EXPECT_GE(shadow.Generation(), 1);
}

// A shadow gone bad: its picture, at the size it was told, holds an escape
// sequence for the renderer to write out at the hand-back.
void ServeAnEscapeInACell(int input, int output) {
  wire::MessageReader reader;
  int rows = 0, columns = 0;
  char bytes[4096];
  for (ssize_t n; (n = read(input, bytes, sizeof bytes)) > 0;) {
    reader.Add({bytes, static_cast<std::size_t>(n)});
    while (std::optional<wire::Message> message = reader.Next()) {
      std::string_view payload = message->payload;
      if (message->type == shadow_message::kResize)
        static_cast<void>(wire::Get(payload, rows) && wire::Get(payload, columns));
      if (message->type != shadow_message::kPicture) continue;
      ScreenPicture picture = BlankPicture(rows, columns);
      for (int column = 0; column < 4; ++column)
        picture.grid.At(0, column).chars[0] = static_cast<char32_t>("\x1b[2J"[column]);
      const std::string encoded = EncodePicture(picture);
      std::string part, answer;
      wire::Put(part, static_cast<std::uint32_t>(encoded.size()));
      wire::Frame(shadow_message::kScreen, part + encoded, answer);
      if (write(output, answer.data(), answer.size()) < 0) return;
    }
  }
}

TEST(ShadowClient, AShadowWhoseCellHoldsAControlIsReplaced) {
  ShadowClient shadow(&ServeAnEscapeInACell, 10, 20);
  const pid_t first = shadow.Pid();
  shadow.Feed("text");
  const ScreenPicture& picture = shadow.Picture();
  EXPECT_EQ(picture.grid.At(0, 0).chars[0], char32_t{0}) << "a blank screen, not the shadow's";
  EXPECT_EQ(picture.grid.rows, 10);
  EXPECT_GE(shadow.Generation(), 1);
  EXPECT_NE(shadow.Pid(), first);
  EXPECT_TRUE(shadow.StartedAfresh());
}

}  // namespace
}  // namespace zcg::terminal
