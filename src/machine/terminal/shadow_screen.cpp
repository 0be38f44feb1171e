/*
 * Sends output, scrolls and painted cells to the shadow process one way, and asks for a picture
 * only when something is read. Each such message drops the kept picture, so the next read fetches
 * one that follows it, and reads in between share a single answer. The bell is held apart from the
 * picture, because it must last until it is taken.
 */
#include "machine/terminal/shadow_screen.h"

#include "machine/terminal/shadow/picture_codec.h"
#include "machine/terminal/shadow/shadow_server.h"
#include "machine/terminal/wire/message_pipe.h"

namespace zcg::terminal {

ShadowScreen::ShadowScreen() : link_(&ServeHostedScreen) {}

void ShadowScreen::Feed(std::string_view output) {
  link_.Post(shadow_message::kOutput, output);
  picture_.reset();
}

std::string ShadowScreen::TakeReplies() {
  std::string replies;
  for (const std::string& part : link_.Take(shadow_message::kReplies)) replies += part;
  return replies;
}

const ScreenPicture& ShadowScreen::Current() {
  if (picture_) return *picture_;
  const std::optional<std::string> answer =
      link_.Ask(shadow_message::kPicture, {}, shadow_message::kScreen);
  std::optional<ScreenPicture> got = answer ? DecodePicture(*answer) : std::nullopt;
  if (answer && !got) link_.Discard();  // no shadow sends that
  if (!got) {
    // The blank picture is kept like a real one, so a failed ask is not repeated by every read
    // before the next message.
    picture_.emplace();  // started afresh: nothing is known
    return *picture_;
  }
  // Merged, not assigned: a later picture without a bell must not wipe out one not yet taken.
  bell_ = bell_ || got->bell;
  picture_ = std::move(got);
  return *picture_;
}

bool ShadowScreen::TakeBell() {
  Current();
  const bool rang = bell_;
  bell_ = false;
  return rang;
}

void ShadowScreen::ReadCells(DisplayCells& cells) { cells = Current().cells; }
HostedCursor ShadowScreen::Cursor() { return Current().cursor; }
KeyModes ShadowScreen::Modes() { return Current().modes; }

void ShadowScreen::ScrollUp(int rows) {
  std::string payload;
  wire::Put(payload, rows);
  link_.Post(shadow_message::kScrollUp, payload);
  picture_.reset();
}

void ShadowScreen::Paint(const std::vector<CellChange>& changes,
                         std::optional<HostedCursor> cursor) {
  std::string payload;
  wire::Put(payload, cursor.has_value());
  // A cursor is written even when there is none, so the count and cells always follow at the same
  // place.
  wire::Put(payload, cursor.value_or(HostedCursor{}));
  wire::Put(payload, static_cast<std::uint32_t>(changes.size()));
  for (const CellChange& change : changes) wire::Put(payload, change);
  link_.Post(shadow_message::kPaint, payload);
  picture_.reset();
}

}  // namespace zcg::terminal
