#include "machine/terminal/relay/shadow_client.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "machine/terminal/wire/message_pipe.h"

namespace zcg::terminal {
namespace {

// The encoded picture of the largest screen, with room to spare: its every
// cell with a character and five marks in a style of its own takes 29
// bytes. Anything longer is no shadow's.
constexpr std::size_t kLongestPicture = 32u * 1024 * 1024;

}  // namespace

ShadowClient::ShadowClient(SandboxedChild::Serve serve, int rows, int columns)
    : link_(std::move(serve)),
      rows_(std::clamp(rows, 1, kMostRows)),
      columns_(std::clamp(columns, 1, kMostColumns)) {
  PostSize();
}

void ShadowClient::Feed(std::string_view output) {
  Sized();
  link_.Post(shadow_message::kOutput, output, shadow_message::kOutputPiece);
  picture_.reset();
  state_.reset();
}

void ShadowClient::Resize(int rows, int columns) {
  rows_ = std::clamp(rows, 1, kMostRows);
  columns_ = std::clamp(columns, 1, kMostColumns);
  PostSize();
  picture_.reset();
  state_.reset();
}

void ShadowClient::Shift(int rows) {
  Sized();
  std::string payload;
  wire::Put(payload, rows);
  link_.Post(shadow_message::kShift, payload);
  picture_.reset();
  state_.reset();
}

void ShadowClient::PullBack(bool pullsBack) {
  pullsBack_ = pullsBack;
  Sized();
  link_.Post(shadow_message::kPullBack, std::string(1, pullsBack ? '\1' : '\0'));
}

void ShadowClient::Reflows(bool reflows) {
  reflows_ = reflows;
  Sized();
  link_.Post(shadow_message::kReflows, std::string(1, reflows ? '\1' : '\0'));
}

void ShadowClient::Rest() { link_.Post(shadow_message::kRest, {}); }

// A shadow of another generation than the one last told (or none) hears
// the size before anything else.
void ShadowClient::Sized() {
  if (link_.Generation() != sizedGeneration_) PostSize();
}

// Taken before posting: if the post itself costs the shadow, the next one is
// told again.
void ShadowClient::PostSize() {
  if (sizedGeneration_ >= 0 && link_.Generation() != sizedGeneration_) startedAfresh_ = true;
  sizedGeneration_ = link_.Generation();
  link_.ScreenIs(rows_, columns_);
  std::string payload;
  wire::Put(payload, rows_);
  wire::Put(payload, columns_);
  link_.Post(shadow_message::kResize, payload);
  if (pullsBack_) link_.Post(shadow_message::kPullBack, std::string(1, '\1'));
  if (reflows_) link_.Post(shadow_message::kReflows, std::string(1, '\1'));
}

bool ShadowClient::StartedAfresh() {
  Sized();
  return std::exchange(startedAfresh_, false);
}

void ShadowClient::Tend(bool readable, bool writable) {
  if (writable) link_.Writable();
  if (readable) {
    link_.Readable();
    link_.Take(shadow_message::kRested);  // the link has seen what it says
  }
  link_.CheckAlive();
}

const ScreenPicture& ShadowClient::Picture() {
  if (picture_) return *picture_;
  picture_ = Fetch();
  if (!picture_) picture_ = BlankPicture(rows_, columns_);  // started afresh: nothing is known
  return *picture_;
}

// A picture already taken holds it.
ScreenState ShadowClient::State() {
  if (picture_) return picture_->state;
  if (!state_) state_ = FetchState();
  if (!state_) state_ = BlankState(rows_, columns_);  // started afresh: nothing is known
  return *state_;
}

// A shadow that sends a state no shadow would, or one of another size than
// it was told, is started afresh.
std::optional<ScreenState> ShadowClient::FetchState() {
  Sized();
  const std::optional<std::string> answer =
      link_.Ask(shadow_message::kState, {}, shadow_message::kStateAnswer);
  if (!answer) return std::nullopt;
  std::optional<ScreenState> state = DecodeState(*answer);
  if (state && state->rows == rows_ && state->columns == columns_) return state;
  link_.Discard();
  return std::nullopt;
}

// The picture's parts, in turn, all of one size. A shadow that sends what
// no shadow would (an empty picture among it) is started afresh.
std::optional<ScreenPicture> ShadowClient::Fetch() {
  Sized();
  std::string bytes;
  std::uint32_t size = 0;
  do {
    std::string request;
    wire::Put(request, static_cast<std::uint32_t>(bytes.size()));
    const std::optional<std::string> answer =
        link_.Ask(shadow_message::kPicture, request, shadow_message::kScreen);
    if (!answer) return std::nullopt;
    std::string_view part = *answer;
    std::uint32_t partSize = 0;
    const bool fits =
        wire::Get(part, partSize) && partSize <= kLongestPicture &&
        (bytes.empty() || partSize == size) && partSize > bytes.size() &&
        part.size() == std::min<std::size_t>(shadow_message::kPicturePart, partSize - bytes.size());
    if (!fits) {
      link_.Discard();
      return std::nullopt;
    }
    size = partSize;
    if (bytes.empty()) bytes.reserve(size);
    bytes.append(part);
  } while (bytes.size() < size);
  std::optional<ScreenPicture> picture = DecodePicture(bytes);
  if (picture && picture->grid.rows == rows_ && picture->grid.columns == columns_) return picture;
  link_.Discard();  // every size it was told it takes
  return std::nullopt;
}

}  // namespace zcg::terminal
