#include "machine/terminal/shadow/shadow_server.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "machine/terminal/wire/message_pipe.h"
#include "machine/terminal/wire/picture_codec.h"

namespace zcg::terminal {
namespace {

// The shadow's loop on a thread of its own, behind two pipes, as the relay
// sees it.
class Shadow {
 public:
  Shadow() {
    EXPECT_EQ(pipe(to_), 0);
    EXPECT_EQ(pipe(from_), 0);
    serving_ = std::thread([this] { ServeHostedScreen(to_[0], from_[1]); });
  }
  ~Shadow() {
    close(to_[1]);
    serving_.join();
    close(to_[0]);
    close(from_[0]);
    close(from_[1]);
  }
  Shadow(const Shadow&) = delete;
  Shadow& operator=(const Shadow&) = delete;

  void Send(std::uint8_t type, std::string_view payload) {
    std::string framed;
    wire::Frame(type, payload, framed);
    for (std::string_view rest = framed; !rest.empty();) {
      const ssize_t n = write(to_[1], rest.data(), rest.size());
      ASSERT_GT(n, 0);
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  void Resize(int rows, int columns) {
    std::string payload;
    wire::Put(payload, rows);
    wire::Put(payload, columns);
    Send(shadow_message::kResize, payload);
  }
  // The next message the shadow sends, whatever it is.
  wire::Message Next() {
    for (;;) {
      if (std::optional<wire::Message> message = reader_.Next()) return *message;
      char bytes[64 * 1024];
      const ssize_t n = read(from_[0], bytes, sizeof bytes);
      if (n <= 0) return {};
      reader_.Add({bytes, static_cast<std::size_t>(n)});
    }
  }
  // The picture, asked for part by part; nothing if the shadow sent
  // anything else on the way.
  std::optional<ScreenPicture> Picture() {
    std::string bytes;
    std::uint32_t size = 0;
    parts = 0;
    do {
      std::string offset;
      wire::Put(offset, static_cast<std::uint32_t>(bytes.size()));
      Send(shadow_message::kPicture, offset);
      const wire::Message message = Next();
      if (message.type != shadow_message::kScreen) return std::nullopt;
      std::string_view payload = message.payload;
      if (!wire::Get(payload, size) || payload.size() > shadow_message::kPicturePart)
        return std::nullopt;
      bytes.append(payload);
      ++parts;
    } while (bytes.size() < size);
    return DecodePicture(bytes);
  }
  int parts = 0;

 private:
  int to_[2] = {-1, -1};
  int from_[2] = {-1, -1};
  std::thread serving_;
  wire::MessageReader reader_;
};

// The real terminal answers the application's queries; the shadow, which
// sees the same bytes, must not answer them a second time.
TEST(ShadowServer, AnswersNoQueryOnlyThePicture) {
  Shadow shadow;
  shadow.Send(shadow_message::kOutput,
              "ok\x1b[c\x1b[>c\x1b[5n\x1b[6n\x1b[?1$p\x1bP$qm\x1b\\\x1bP$qz\x1b\\\x1b]10;?\a\x05");
  const std::optional<ScreenPicture> picture = shadow.Picture();
  ASSERT_TRUE(picture) << "the first thing it sends is the picture asked for";
  EXPECT_EQ(picture->grid.At(0, 1).chars[0], U'k');
  EXPECT_EQ(picture->state.cursorColumn, 2);
}

// Asked for the state alone, it sends the state the picture has, and no
// cells; a request with a payload is no shadow's to answer.
TEST(ShadowServer, AnswersTheStateAloneAsThePictureHasIt) {
  Shadow shadow;
  shadow.Resize(30, 100);
  shadow.Send(shadow_message::kOutput, "\x1b[5;20r\x1b[31mtext\x1b[");
  shadow.Send(shadow_message::kState, "x");
  shadow.Send(shadow_message::kState, "");
  const wire::Message answer = shadow.Next();
  ASSERT_EQ(answer.type, shadow_message::kStateAnswer);
  const std::optional<ScreenState> state = DecodeState(answer.payload);
  ASSERT_TRUE(state);
  EXPECT_FALSE(state->betweenSequences);
  EXPECT_EQ(state->top, 4);
  const std::optional<ScreenPicture> picture = shadow.Picture();
  ASSERT_TRUE(picture) << "the next answer is the picture's: the first request had none";
  EXPECT_EQ(picture->state, *state);
}

// Told the relay sleeps, it says so once it has taken what came before,
// gives memory back and keeps the screen, its state and a sequence cut
// short.
TEST(ShadowServer, RestsAndKeepsTheScreen) {
  Shadow shadow;
  shadow.Send(shadow_message::kOutput, "\x1b[3;10r\x1b[32mgreen\x1b[");
  shadow.Send(shadow_message::kRest, "");
  const wire::Message rested = shadow.Next();
  EXPECT_EQ(rested.type, shadow_message::kRested);
  EXPECT_TRUE(rested.payload.empty());
  shadow.Send(shadow_message::kOutput, "1mX");
  const std::optional<ScreenPicture> picture = shadow.Picture();
  ASSERT_TRUE(picture) << "the next thing it sends is the picture asked for";
  EXPECT_EQ(picture->grid.At(0, 0).chars[0], U'g');
  EXPECT_EQ(picture->grid.At(0, 5).chars[0], U'X');
  EXPECT_TRUE(picture->grid.At(0, 5).style.bold);
  EXPECT_EQ(picture->grid.At(0, 5).style.foreground, Colour::Indexed(2));
  EXPECT_EQ(picture->state.top, 2);
}

TEST(ShadowServer, TakesTheTerminalsSizeWithinBounds) {
  const struct Row {
    const char* label;
    int rows, columns;  // asked for after 30 x 100
    int gotRows, gotColumns;
  } rows[] = {
      {"a size", 40, 132, 40, 132},  {"one cell", 1, 1, 1, 1},
      {"no rows", 0, 50, 30, 100},   {"columns past the most", 50, kMostColumns + 1, 30, 100},
      {"negative", -5, 10, 30, 100},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    Shadow shadow;
    const std::optional<ScreenPicture> before = shadow.Picture();
    ASSERT_TRUE(before);
    EXPECT_EQ(before->grid.rows, kRows) << "80 x 25 until told";
    shadow.Resize(30, 100);
    shadow.Resize(row.rows, row.columns);
    shadow.Send(shadow_message::kResize, "short");
    const std::optional<ScreenPicture> picture = shadow.Picture();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->grid.rows, row.gotRows);
    EXPECT_EQ(picture->grid.columns, row.gotColumns);
    EXPECT_EQ(picture->state.rows, row.gotRows);
    EXPECT_EQ(picture->state.bottom, row.gotRows - 1);
  }
}

// The largest screen, full, is more than one message may hold.
TEST(ShadowServer, SendsALargePictureInParts) {
  Shadow shadow;
  shadow.Resize(kMostRows, kMostColumns);
  std::string lines;
  for (int row = 0; row < kMostRows; ++row)
    lines += std::string(kMostColumns, static_cast<char>('a' + row % 26));
  shadow.Send(shadow_message::kOutput, lines);
  const std::optional<ScreenPicture> picture = shadow.Picture();
  ASSERT_TRUE(picture);
  EXPECT_GT(shadow.parts, 1);
  EXPECT_EQ(picture->grid.At(kMostRows - 1, kMostColumns - 1).chars[0],
            static_cast<char32_t>('a' + (kMostRows - 1) % 26));
  EXPECT_TRUE(picture->state.pendingWrap);
}

}  // namespace
}  // namespace zcg::terminal
