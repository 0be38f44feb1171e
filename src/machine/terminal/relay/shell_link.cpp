#include "machine/terminal/relay/shell_link.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "machine/terminal/system/fd_io.h"

namespace zcg::terminal {
namespace {

// One read a pass: under a flood, a key typed waits for no more than that
// one read to be passed on before it is read and sent, and its echo for no
// more than the next. Reads of 16 KiB keep the echo within half a
// millisecond of a bare relay's under a flood; reads of 4 KiB, nearer
// still, cost a third of the speed of whole-screen repaints, 64 KiB two
// milliseconds of echo.
constexpr std::size_t kReadBytes = 16 * 1024;
constexpr std::size_t kReadBudget = kReadBytes;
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
  const auto until = Clock::now() + kReadTime;
  while (total < kReadBudget && Clock::now() < until) {
    const ssize_t n = ReadSome(Fd(), buffer, sizeof buffer);
    if (n > 0) {
      reader.Feed({buffer, static_cast<std::size_t>(n)});
      total += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EAGAIN) break;
    return Output::kEnded;
  }
  return total > 0 ? Output::kSome : Output::kNone;
}

ShellLink::Output ShellLink::ReadFewInto(OutputReader& reader, std::size_t most,
                                         Clock::time_point until) {
  pollfd ready{Fd(), POLLIN, 0};
  if (Retried([&] { return poll(&ready, 1, MillisecondsUntil(until)); }) <= 0) return Output::kNone;
  char buffer[kReadBytes];
  const ssize_t n = ReadSome(Fd(), buffer, std::min(most, sizeof buffer));
  if (n > 0) {
    reader.Feed({buffer, static_cast<std::size_t>(n)});
    return Output::kSome;
  }
  return n < 0 && errno == EAGAIN ? Output::kNone : Output::kEnded;
}

void ShellLink::Send(std::string_view bytes) {
  queued_.Add(bytes);
  Flush();
}

void ShellLink::Flush() {
  if (queued_.WriteTo(Fd()).failed) queued_.Clear();  // nobody reads any more
}

bool ShellLink::Backlogged() const { return queued_.Size() > kMostQueued; }

}  // namespace zcg::terminal
