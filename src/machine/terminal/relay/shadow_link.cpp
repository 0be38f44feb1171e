#include "machine/terminal/relay/shadow_link.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace zcg::terminal {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kReadBytes = 64 * 1024;

int MillisecondsLeft(Clock::time_point until) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
}

}  // namespace

ShadowLink::ShadowLink(SandboxedChild::Serve serve)
    : serve_(std::move(serve)),
      child_(std::make_unique<SandboxedChild>(kName, serve_)),
      lastProgress_(Clock::now()) {}

void ShadowLink::Post(std::uint8_t type, std::string_view payload) {
  if (queued_.empty()) lastProgress_ = Clock::now();
  wire::Frame(type, payload, queued_);
  Flush();
}

void ShadowLink::Flush() {
  while (sentFrom_ < queued_.size()) {
    const ssize_t n =
        write(child_->ToChild(), queued_.data() + sentFrom_, queued_.size() - sentFrom_);
    if (n > 0) {
      sentFrom_ += static_cast<std::size_t>(n);
      lastProgress_ = Clock::now();
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      break;
    } else {
      Restart();  // EPIPE: the shadow has died
      return;
    }
  }
  if (sentFrom_ == queued_.size()) {
    queued_.clear();
    sentFrom_ = 0;
  } else if (sentFrom_ > queued_.size() / 2) {
    queued_.erase(0, sentFrom_);
    sentFrom_ = 0;
  }
}

// False when the shadow has gone and was started afresh.
bool ShadowLink::ReadSome() {
  char bytes[kReadBytes];
  for (;;) {
    const ssize_t n = read(child_->FromChild(), bytes, sizeof bytes);
    if (n > 0) {
      reader_.Add({bytes, static_cast<std::size_t>(n)});
      lastProgress_ = Clock::now();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) break;
    Restart();  // the end of its pipe: it has died
    return false;
  }
  while (std::optional<wire::Message> message = reader_.Next())
    inbox_.push_back(std::move(*message));
  if (reader_.Broken()) {
    Restart();
    return false;
  }
  return true;
}

void ShadowLink::Readable() { ReadSome(); }
void ShadowLink::Writable() { Flush(); }

void ShadowLink::CheckAlive() {
  if (!queued_.empty() && Clock::now() - lastProgress_ > kPatience) Restart();
}

std::optional<std::string> ShadowLink::Ask(std::uint8_t type, std::string_view payload,
                                           std::uint8_t answer) {
  const int restartsBefore = restarts_;
  Post(type, payload);
  lastProgress_ = Clock::now();
  for (;;) {
    const Clock::time_point until = lastProgress_ + kPatience;
    if (restarts_ != restartsBefore) return std::nullopt;
    for (auto message = inbox_.begin(); message != inbox_.end(); ++message) {
      if (message->type != answer) continue;
      std::string found = std::move(message->payload);
      inbox_.erase(message);
      return found;
    }
    if (Clock::now() >= until) {
      Restart();
      return std::nullopt;
    }
    pollfd fds[] = {{child_->FromChild(), POLLIN, 0},
                    {child_->ToChild(), static_cast<short>(Sending() ? POLLOUT : 0), 0}};
    if (poll(fds, 2, MillisecondsLeft(until)) < 0 && errno != EINTR) {
      Restart();
      return std::nullopt;
    }
    if (fds[1].revents != 0) Flush();
    if (fds[0].revents != 0) ReadSome();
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

void ShadowLink::Restart() {
  child_->Kill();
  child_ = std::make_unique<SandboxedChild>(kName, serve_);
  queued_.clear();
  sentFrom_ = 0;
  reader_ = {};
  inbox_.clear();
  lastProgress_ = Clock::now();
  ++restarts_;
}

}  // namespace zcg::terminal
