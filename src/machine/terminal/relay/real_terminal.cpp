#include "machine/terminal/relay/real_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

#include "machine/terminal/relay/terminal_restore.h"
#include "machine/terminal/system/fd_io.h"

namespace zcg::terminal {
namespace {

// XTSAVE of the Alt/Meta modes, then set.
constexpr std::string_view kTake = "\x1b[?1036;1039s\x1b[?1036;1039h";
constexpr std::string_view kRelease = "\x1b[?1036;1039r";
constexpr std::string_view kScreenGiveBackStart = "\x1b[?2026l";

termios RawSettings(const termios& original) {
  termios raw = original;
  raw.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

// A signal that ends the wait for output to drain leaves the settings as
// they were: they are set again.
bool SetSettings(int fd, const termios& settings) {
  return Retried([&] { return tcsetattr(fd, TCSADRAIN, &settings); }) == 0;
}

}  // namespace

RealTerminal::RealTerminal(int inputFd, int outputFd) : inputFd_(inputFd), outputFd_(outputFd) {}

RealTerminal::~RealTerminal() {
  Release();
  ClosePassFd();
}

// A description of its own: O_NONBLOCK set on standard output would hold for
// the shell that started the machine too. A terminal that cannot be opened
// so (a socket, /proc missing) is written to as before, waiting for it.
void RealTerminal::OpenPassFd() {
  if (passFd_ >= 0) return;
  const std::string path = "/proc/self/fd/" + std::to_string(outputFd_);
  passFd_ =
      Retried([&] { return open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC); });
}

void RealTerminal::ClosePassFd() {
  if (passFd_ >= 0) close(passFd_);
  passFd_ = -1;
}

void RealTerminal::Pass(std::string_view bytes) {
  if (passFd_ < 0 || gone_) {
    Write(bytes);
    return;
  }
  passing_.Add(bytes);
  Writable();
}

void RealTerminal::Writable() {
  if (passFd_ >= 0 && passing_.WriteTo(passFd_).failed) {
    passing_.Clear();
    gone_ = true;
  }
}

void RealTerminal::Take() {
  if (tcgetattr(inputFd_, &original_) != 0)
    throw std::system_error(errno, std::generic_category(), "reading the terminal's settings");
  const termios raw = RawSettings(original_);
  if (!SetSettings(inputFd_, raw))
    throw std::system_error(errno, std::generic_category(), "setting raw mode");
  taken_ = true;
  screenGiveBack_.clear();
  KeepRestore();
  OpenPassFd();
  Write(kTake);
}

void RealTerminal::Release() {
  if (!taken_) return;
  taken_ = false;
  ForgetTerminalRestore();
  Write(ReleaseSequence(false));
  // A terminal that refuses its settings back has gone: there is nothing
  // left to give them to.
  SetSettings(inputFd_, original_);
}

// A terminal that refuses raw mode now has gone, and its next read, which
// finds it so, ends the machine.
void RealTerminal::ReassertRawMode() {
  if (!taken_) return;
  SetSettings(inputFd_, RawSettings(original_));
}

ScreenSize RealTerminal::Size() const {
  winsize size{};
  // A terminal that cannot tell its size is taken to be the program's.
  if (ioctl(outputFd_, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return {};
  return {size.ws_row, size.ws_col};
}

std::optional<std::string_view> RealTerminal::Read() {
  const ssize_t n = ReadSome(inputFd_, input_, sizeof input_);
  if (n > 0) return std::string_view(input_, static_cast<std::size_t>(n));
  if (n < 0 && errno == EAGAIN) return std::string_view();
  return std::nullopt;
}

void RealTerminal::Write(std::string_view bytes) {
  while (Passing() && !gone_) {
    pollfd ready{passFd_, POLLOUT, 0};
    if (poll(&ready, 1, -1) < 0 && errno != EINTR) gone_ = true;
    Writable();
  }
  while (!bytes.empty() && !gone_) {
    const ssize_t n = WriteSome(outputFd_, bytes);
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EAGAIN) {
      pollfd ready{outputFd_, POLLOUT, 0};
      // Unable to wait, the loop could only spin: the terminal counts as gone.
      if (poll(&ready, 1, -1) < 0 && errno != EINTR) gone_ = true;
    } else {
      gone_ = true;
    }
  }
}

void RealTerminal::KeepScreenGiveBack(std::string bytes) {
  screenGiveBack_ = std::move(bytes);
  KeepRestore();
}

std::string RealTerminal::ReleaseSequence(bool withScreen) const {
  // First a sequence a dying frame was cut off in, or one the application's
  // output left open (a release asleep may find it anywhere), is ended.
  std::string out(kEndWhatIsOpen);
  if (withScreen && !screenGiveBack_.empty())
    out.append(kScreenGiveBackStart).append(screenGiveBack_);
  out += kRelease;
  return out;
}

void RealTerminal::KeepRestore() {
  if (taken_) KeepTerminalRestore(inputFd_, outputFd_, ReleaseSequence(true), original_);
}

}  // namespace zcg::terminal
