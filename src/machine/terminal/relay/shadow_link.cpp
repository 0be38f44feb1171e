#include "machine/terminal/relay/shadow_link.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>

#include <algorithm>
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
// A shadow's pace is taken over this much of the time it was behind.
constexpr std::chrono::milliseconds kPaceStretch{100};

// What the pipe to the shadow holds is, like its queue, what a wake waits
// for; half the usual pipe still takes two of the shell's reads at once.
// Where the size cannot be set, the pipe keeps its own.
constexpr int kPipeBytes = 32 * 1024;

void HoldLittle(int fd) { static_cast<void>(fcntl(fd, F_SETPIPE_SZ, kPipeBytes)); }

}  // namespace

ShadowLink::ShadowLink(SandboxedChild::Serve serve) : serve_(std::move(serve)) {
  starts_.push_back(Clock::now());
  child_ = std::make_unique<SandboxedChild>(kName, serve_);
  HoldLittle(child_->ToChild());
  lastProgress_ = Clock::now();
}

void ShadowLink::Post(std::uint8_t type, std::string_view payload, std::size_t most) {
  if (!child_) return;  // nobody to tell; the next shadow starts knowing nothing
  if (!Owes()) lastProgress_ = Clock::now();  // its patience starts now
  // Framed in the queue itself: the shell's output is copied once.
  std::size_t at = 0;
  do {
    const std::string_view piece = payload.substr(at, std::max<std::size_t>(most, 1));
    queued_.Add(wire::FrameHead(type, piece.size()));
    queued_.Add(piece);
    at += piece.size();
  } while (at < payload.size());
  Flush();
}

void ShadowLink::Flush() {
  if (!child_) return;
  const Clock::time_point now = Clock::now();
  const OutgoingQueue::Written written = queued_.WriteTo(child_->ToChild());
  written_ += written.bytes;
  if (written.failed) {
    Lose();  // EPIPE: the shadow has died
    return;
  }
  if (leftOver_) MeasurePace(written.bytes, now - lastFlush_);
  lastFlush_ = now;
  leftOver_ = !queued_.Empty();
}

// A write that left bytes in the queue left the pipe full, so what the next
// one puts in is what the shadow took out meanwhile. The queue it may keep
// is what it gets through in kMostBehind at that pace: the most for a
// shadow that keeps up, and little for one slowed by what it reads, since
// the queue already waiting is what a wake would wait for.
void ShadowLink::MeasurePace(std::size_t taken, Clock::duration over) {
  paceBytes_ += taken;
  paceTime_ += over;
  if (paceTime_ < kPaceStretch) return;
  const double behind = static_cast<double>(paceBytes_) *
                        std::chrono::duration<double>(kMostBehind).count() /
                        std::chrono::duration<double>(paceTime_).count();
  mostQueued_ = static_cast<std::size_t>(
      std::clamp(behind, static_cast<double>(kLeastQueued), static_cast<double>(kMostQueued)));
  paceBytes_ = 0;
  paceTime_ = {};
}

// True when the shadow has taken bytes out of its pipe since last seen.
// FIONREAD on either end of a pipe tells what it holds.
bool ShadowLink::SeeTaken() {
  int unread = 0;
  if (ioctl(child_->ToChild(), FIONREAD, &unread) < 0 || unread < 0) return false;
  const std::uint64_t taken = written_ - static_cast<std::uint64_t>(unread);
  if (taken == taken_) return false;
  taken_ = taken;
  return true;
}

// True when the shadow has taken and sent nothing for its patience. The pipe
// is looked at only then, so that a shadow keeping up costs no call.
bool ShadowLink::Stalled() {
  const Clock::time_point now = Clock::now();
  if (now - lastProgress_ < patience_) return false;
  if (!SeeTaken()) return true;
  lastProgress_ = now;
  return false;
}

// False when the shadow has been lost.
bool ShadowLink::ReadMessages() {
  if (!child_) return false;
  char bytes[kReadBytes];
  std::size_t total = 0;
  while (total < kReadBudget) {
    const ssize_t n = ReadSome(child_->FromChild(), bytes, sizeof bytes);
    if (n > 0) {
      lastProgress_ = Clock::now();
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

// A shadow that sends has taken what came before its answer: seen at once,
// so that once it has taken all, a relay asleep has nothing to look at later.
void ShadowLink::Readable() {
  if (ReadMessages()) SeeTaken();
}
void ShadowLink::Writable() { Flush(); }

void ShadowLink::CheckAlive() {
  if (child_ && Owes() && Stalled()) Lose();
  if (!child_ && startAt_ && Clock::now() >= *startAt_) {
    ++generation_;
    Start();
  }
}

std::optional<Clock::time_point> ShadowLink::NextCheck() const {
  if (!child_) return startAt_;
  if (Owes()) return lastProgress_ + patience_;
  return std::nullopt;
}

std::optional<std::string> ShadowLink::Ask(std::uint8_t type, std::string_view payload,
                                           std::uint8_t answer) {
  if (!child_) return std::nullopt;
  const int generation = generation_;
  Post(type, payload);
  // What waits ahead of the request goes first, for as long as the shadow
  // keeps taking it, within the bound; the answer then has the patience.
  const Clock::time_point bound = Clock::now() + kMostWait;
  for (;;) {
    if (generation_ != generation || !child_) return std::nullopt;
    for (auto message = inbox_.begin(); message != inbox_.end(); ++message) {
      if (message->type != answer) continue;
      std::string found = std::move(message->payload);
      inbox_.erase(message);
      return found;
    }
    if (Clock::now() >= bound || Stalled()) {
      Lose();
      return std::nullopt;
    }
    const Clock::time_point deadline = std::min(bound, lastProgress_ + patience_);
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
  written_ = taken_ = 0;
  leftOver_ = false;
  paceBytes_ = 0;
  paceTime_ = {};
  mostQueued_ = kLeastQueued;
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
    HoldLittle(child_->ToChild());
    lastProgress_ = Clock::now();
  } catch (const std::system_error&) {
    child_.reset();
    startAt_ = Clock::now() + kStartPause;
  }
}

}  // namespace zcg::terminal
