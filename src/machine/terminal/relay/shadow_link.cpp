#include "machine/terminal/relay/shadow_link.h"

#include <poll.h>

#include <cerrno>
#include <system_error>

#include "machine/terminal/system/deadline.h"
#include "machine/terminal/system/fd_io.h"

namespace zcg::terminal {
namespace {

constexpr std::size_t kReadBytes = 64 * 1024;
// One pass reads no more than this, so that a shadow that keeps writing
// cannot keep the relay from the terminal and the shell.
constexpr std::size_t kReadBudget = 1024 * 1024;
// Unasked messages kept: a shadow sends nothing unasked, so these are only
// ever what a broken one sent, and a few are enough.
constexpr std::size_t kMostUnasked = 256;

}  // namespace

ShadowLink::ShadowLink(SandboxedChild::Serve serve) : serve_(std::move(serve)) {
  starts_.push_back(Clock::now());
  child_ = std::make_unique<SandboxedChild>(kName, serve_);
  lastProgress_ = Clock::now();
}

void ShadowLink::Post(std::uint8_t type, std::string_view payload) {
  if (!child_) return;  // nobody to tell; the next shadow starts knowing nothing
  if (queued_.Empty()) lastProgress_ = Clock::now();
  // Framed in the queue itself: the shell's output is copied once.
  queued_.Add(wire::FrameHead(type, payload.size()));
  queued_.Add(payload);
  Flush();
}

void ShadowLink::Flush() {
  if (!child_) return;
  const OutgoingQueue::Written written = queued_.WriteTo(child_->ToChild());
  if (written.bytes > 0) lastProgress_ = Clock::now();
  if (written.failed) Lose();  // EPIPE: the shadow has died
}

// False when the shadow has been lost.
bool ShadowLink::ReadMessages() {
  if (!child_) return false;
  char bytes[kReadBytes];
  std::size_t total = 0;
  while (total < kReadBudget) {
    const ssize_t n = ReadSome(child_->FromChild(), bytes, sizeof bytes);
    if (n > 0) {
      reader_.Add({bytes, static_cast<std::size_t>(n)});
      total += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EAGAIN) break;
    Lose();  // the end of its pipe: it has died
    return false;
  }
  while (std::optional<wire::Message> message = reader_.Next())
    inbox_.push_back(std::move(*message));
  if (reader_.Broken() || inbox_.size() > kMostUnasked) {
    Lose();  // no shadow sends that
    return false;
  }
  return true;
}

void ShadowLink::Readable() { ReadMessages(); }
void ShadowLink::Writable() { Flush(); }

void ShadowLink::CheckAlive() {
  if (child_ && !queued_.Empty() && Clock::now() - lastProgress_ > kPatience) Lose();
  if (!child_ && startAt_ && Clock::now() >= *startAt_) {
    ++generation_;
    Start();
  }
}

std::optional<Clock::time_point> ShadowLink::NextCheck() const {
  if (!child_) return startAt_;
  if (!queued_.Empty()) return lastProgress_ + kPatience;
  return std::nullopt;
}

std::optional<std::string> ShadowLink::Ask(std::uint8_t type, std::string_view payload,
                                           std::uint8_t answer) {
  if (!child_) return std::nullopt;
  const int generation = generation_;
  Post(type, payload);
  // What waits ahead of the request goes first, as long as the shadow
  // takes it; the answer then has a second.
  std::optional<Clock::time_point> until;
  for (;;) {
    if (generation_ != generation || !child_) return std::nullopt;
    for (auto message = inbox_.begin(); message != inbox_.end(); ++message) {
      if (message->type != answer) continue;
      std::string found = std::move(message->payload);
      inbox_.erase(message);
      return found;
    }
    if (!until && !Sending()) until = Clock::now() + kPatience;
    const Clock::time_point deadline = until ? *until : lastProgress_ + kPatience;
    if (Clock::now() >= deadline) {
      Lose();
      return std::nullopt;
    }
    pollfd fds[] = {{child_->FromChild(), POLLIN, 0},
                    {child_->ToChild(), static_cast<short>(Sending() ? POLLOUT : 0), 0}};
    if (poll(fds, 2, MillisecondsUntil(deadline)) < 0 && errno != EINTR) {
      Lose();
      return std::nullopt;
    }
    if (fds[1].revents != 0) Flush();
    if (fds[0].revents != 0) ReadMessages();
  }
}

std::vector<std::string> ShadowLink::Take(std::uint8_t type) {
  std::vector<std::string> taken;
  for (auto message = inbox_.begin(); message != inbox_.end();) {
    if (message->type == type) {
      taken.push_back(std::move(message->payload));
      message = inbox_.erase(message);
    } else {
      ++message;
    }
  }
  return taken;
}

void ShadowLink::Lose() {
  if (child_) child_->Kill();
  child_.reset();
  queued_.Clear();
  reader_ = {};
  inbox_.clear();
  ++generation_;
  const Clock::time_point now = Clock::now();
  while (!starts_.empty() && now - starts_.front() > kStartWindow) starts_.pop_front();
  if (starts_.size() < static_cast<std::size_t>(kStartsPerWindow)) {
    Start();
  } else {
    startAt_ = now + kStartPause;
  }
}

// A start that fails leaves no shadow and tries again later: the relay
// carries on either way.
void ShadowLink::Start() {
  startAt_.reset();
  starts_.push_back(Clock::now());
  try {
    child_ = std::make_unique<SandboxedChild>(kName, serve_);
    lastProgress_ = Clock::now();
  } catch (const std::system_error&) {
    child_.reset();
    startAt_ = Clock::now() + kStartPause;
  }
}

}  // namespace zcg::terminal
