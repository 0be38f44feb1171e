#include "machine/terminal/relay/shell_link.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace zcg::terminal {
namespace {

constexpr std::size_t kReadBytes = 16 * 1024;
constexpr std::size_t kReadBudget = 256 * 1024;
// Bytes alone do not bound the wait, since the reader may take its time
// over each piece (an emulator parsing `yes | cat -n` in process took about
// 100 ms for 256 KiB, with the hot key unread all that time). So reading
// also stops after a few milliseconds.
constexpr std::chrono::milliseconds kReadTime{4};
constexpr std::size_t kMostQueued = 1024 * 1024;

}  // namespace

ShellLink::Output ShellLink::ReadInto(OutputReader& reader) {
  char buffer[kReadBytes];
  std::size_t total = 0;
  const auto until = std::chrono::steady_clock::now() + kReadTime;
  while (total < kReadBudget && std::chrono::steady_clock::now() < until) {
    const ssize_t n = read(Fd(), buffer, sizeof buffer);
    if (n > 0) {
      reader.Feed({buffer, static_cast<std::size_t>(n)});
      total += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) break;
    return Output::kEnded;
  }
  return total > 0 ? Output::kSome : Output::kNone;
}

void ShellLink::Send(std::string_view bytes) {
  queued_ += bytes;
  Flush();
}

void ShellLink::Flush() {
  while (!queued_.empty()) {
    const ssize_t n = write(Fd(), queued_.data(), queued_.size());
    if (n > 0) {
      queued_.erase(0, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      return;
    } else {
      queued_.clear();  // nobody reads any more
    }
  }
}

bool ShellLink::Backlogged() const { return queued_.size() > kMostQueued; }

}  // namespace zcg::terminal
