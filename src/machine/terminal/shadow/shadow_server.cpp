/*
 * Serves one hosted screen over a pair of descriptors, on a single thread. Bytes read from the
 * input are cut into messages, and each is handled in the order it came: output and settings
 * change the screen, while requests for the picture, the state or a rest add a framed answer. The
 * answers to one read are gathered and written together before the next read. A malformed payload
 * is dropped without an answer.
 */
#include "machine/terminal/shadow/shadow_server.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>
#include <utility>

#include "machine/terminal/shadow/hosted_screen.h"
#include "machine/terminal/system/fd_io.h"
#include "machine/terminal/system/resident_set.h"
#include "machine/terminal/wire/message_pipe.h"
#include "machine/terminal/wire/picture_codec.h"

namespace zcg::terminal {
namespace {

constexpr std::size_t kReadBytes = shadow_message::kOutputPiece;

std::string Picture(const HostedScreen& hosted) {
  ScreenPicture picture;
  hosted.ReadCells(picture.grid);
  picture.state = hosted.State();
  picture.modes = hosted.Modes();
  return EncodePicture(picture);
}

// A size no terminal has is ignored.
void Resize(HostedScreen& hosted, std::string_view payload) {
  int rows = 0, columns = 0;
  // Each Get takes its value off the front of the payload, rows first, so bytes left over mean a
  // wrong length and the size stays as it was.
  if (!wire::Get(payload, rows) || !wire::Get(payload, columns) || !payload.empty()) return;
  if (rows < 1 || rows > kMostRows || columns < 1 || columns > kMostColumns) return;
  hosted.Resize(rows, columns);
}

// A shift past the largest screen is bounded to it.
void Shift(HostedScreen& hosted, std::string_view payload) {
  int rows = 0;
  if (!wire::Get(payload, rows) || !payload.empty()) return;
  hosted.Shift(std::clamp(rows, -kMostRows, kMostRows));
}

void PullBack(HostedScreen& hosted, std::string_view payload) {
  std::uint8_t pullsBack = 0;
  // Exactly one byte is accepted; any value but 0 turns the setting on.
  if (!wire::Get(payload, pullsBack) || !payload.empty()) return;
  hosted.PullBack(pullsBack != 0);
}

void Reflows(HostedScreen& hosted, std::string_view payload) {
  std::uint8_t reflows = 0;
  if (!wire::Get(payload, reflows) || !payload.empty()) return;
  hosted.Reflows(reflows != 0);
}

// One part of the picture, taken afresh at offset 0 and kept for the parts
// after it; once the last has gone, the shadow keeps none of it.
void PicturePart(const HostedScreen& hosted, std::string_view payload, std::string& picture,
                 std::string& answers) {
  std::uint32_t offset = 0;
  if (!wire::Get(payload, offset) || !payload.empty()) return;
  // Later parts are cut from this kept encoding, so output fed between two requests cannot mix two
  // screens in one picture.
  if (offset == 0) picture = Picture(hosted);
  // An offset past the end gives an empty part; append would throw on it.
  const std::size_t from = std::min<std::size_t>(offset, picture.size());
  const std::size_t length = std::min(shadow_message::kPicturePart, picture.size() - from);
  std::string part;
  // The whole size leads every part, which tells the asker when to stop: with kPicturePart + 10
  // bytes, offset 0 brings a full part and offset kPicturePart the last 10.
  wire::Put(part, static_cast<std::uint32_t>(picture.size()));
  part.append(picture, from, length);
  wire::Frame(shadow_message::kScreen, part, answers);
  // Swapping frees the buffer, where clear() would keep its capacity.
  if (from + length == picture.size()) std::string().swap(picture);
}

void State(const HostedScreen& hosted, std::string_view payload, std::string& answers) {
  if (!payload.empty()) return;
  wire::Frame(shadow_message::kStateAnswer, EncodeState(hosted.State()), answers);
}

}  // namespace

void ServeHostedScreen(int input, int output) {
  HostedScreen hosted;
  wire::MessageReader reader;
  std::string picture;
  char bytes[kReadBytes];
  bool restDue = false;
  for (;;) {
    // Given back just before the wait, so that what runs on the way to it
    // is let go of too.
    if (std::exchange(restDue, false)) ShedCleanPages();
    const ssize_t n = ReadSome(input, bytes, sizeof bytes);
    // End of input and a failed read both end the serving.
    if (n <= 0) return;
    reader.Add({bytes, static_cast<std::size_t>(n)});
    std::string answers;
    while (std::optional<wire::Message> message = reader.Next()) {
      switch (message->type) {
        case shadow_message::kOutput:
          hosted.Feed(message->payload);
          break;
        case shadow_message::kPicture:
          PicturePart(hosted, message->payload, picture, answers);
          break;
        case shadow_message::kResize:
          Resize(hosted, message->payload);
          break;
        case shadow_message::kState:
          State(hosted, message->payload, answers);
          break;
        case shadow_message::kShift:
          Shift(hosted, message->payload);
          break;
        case shadow_message::kPullBack:
          PullBack(hosted, message->payload);
          break;
        case shadow_message::kReflows:
          Reflows(hosted, message->payload);
          break;
        case shadow_message::kRest:
          wire::Frame(shadow_message::kRested, {}, answers);
          // Only noted here: the pages are shed after this read's remaining messages are handled
          // and the answer is written.
          restDue = true;
          break;
        default:
          break;
      }
    }
    // Checked once the whole messages are handled; their answers are then dropped unsent.
    if (reader.Broken()) return;
    if (!answers.empty() && !WriteAll(output, answers)) return;
  }
}

}  // namespace zcg::terminal
