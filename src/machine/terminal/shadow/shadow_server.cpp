#include "machine/terminal/shadow/shadow_server.h"

#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "machine/terminal/shadow/hosted_screen.h"
#include "machine/terminal/shadow/picture_codec.h"
#include "machine/terminal/wire/message_pipe.h"

namespace zcg::terminal {
namespace {

constexpr std::size_t kReadBytes = 64 * 1024;

// False when the relay has gone.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return false;
    }
  }
  return true;
}

std::string Picture(HostedScreen& hosted) {
  ScreenPicture picture;
  hosted.ReadCells(picture.cells);
  picture.cursor = hosted.Cursor();
  picture.modes = hosted.Modes();
  picture.bell = hosted.TakeBell();
  return EncodePicture(picture);
}

void Paint(HostedScreen& hosted, std::string_view payload) {
  bool hasCursor = false;
  HostedCursor cursor;
  std::uint32_t count = 0;
  if (!wire::Get(payload, hasCursor) || !wire::Get(payload, cursor) || !wire::Get(payload, count))
    return;
  std::vector<CellChange> changes;
  for (std::uint32_t i = 0; i < count; ++i) {
    CellChange change;
    if (!wire::Get(payload, change)) return;
    if (change.row < 0 || change.row >= kRows || change.column < 0 || change.column >= kColumns)
      return;
    changes.push_back(change);
  }
  hosted.Paint(changes, hasCursor ? std::optional(cursor) : std::nullopt);
}

}  // namespace

void ServeHostedScreen(int input, int output) {
  HostedScreen hosted;
  wire::MessageReader reader;
  char bytes[kReadBytes];
  for (;;) {
    const ssize_t n = read(input, bytes, sizeof bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    reader.Add({bytes, static_cast<std::size_t>(n)});
    std::string answers;
    while (std::optional<wire::Message> message = reader.Next()) {
      switch (message->type) {
        case shadow_message::kOutput:
          hosted.Feed(message->payload);
          break;
        case shadow_message::kPicture:
          wire::Frame(shadow_message::kScreen, Picture(hosted), answers);
          break;
        case shadow_message::kScrollUp: {
          std::string_view payload = message->payload;
          int rows = 0;
          if (wire::Get(payload, rows) && rows > 0 && rows <= kRows) hosted.ScrollUp(rows);
          break;
        }
        case shadow_message::kPaint:
          Paint(hosted, message->payload);
          break;
        default:
          break;
      }
    }
    if (reader.Broken()) return;
    if (std::string replies = hosted.TakeReplies(); !replies.empty())
      wire::Frame(shadow_message::kReplies, replies, answers);
    if (!answers.empty() && !WriteAll(output, answers)) return;
  }
}

}  // namespace zcg::terminal
