#include "machine/terminal/relay/shell_process.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "console/ports/video_port.h"
#include "machine/terminal/relay/signal_watch.h"

namespace zcg::terminal {
namespace {

constexpr char kFallbackShell[] = "/bin/sh";

std::string BaseName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// In the child: nothing here may return.
[[noreturn]] void RunShell(const ShellStart& start) {
  SignalWatch::ResetForChild();
  for (const auto& [name, value] : start.environment) setenv(name.c_str(), value.c_str(), 1);
  // The hosted screen's size comes from the pseudo-terminal, not from these.
  unsetenv("COLUMNS");
  unsetenv("LINES");
  const std::string name = BaseName(start.path);
  execl(start.path.c_str(), name.c_str(), static_cast<char*>(nullptr));
  execl(kFallbackShell, "sh", static_cast<char*>(nullptr));
  _exit(127);
}

}  // namespace

std::string ChooseShell(const char* environmentShell, const char* databaseShell,
                        const std::string& self,
                        const std::function<bool(const std::string&)>& usable,
                        const std::function<std::string(const std::string&)>& resolve) {
  for (const char* candidate : {environmentShell, databaseShell}) {
    if (!candidate || *candidate == '\0') continue;
    const std::string path = candidate;
    if (usable(path) && resolve(path) != self) return path;
  }
  return kFallbackShell;
}

ShellProcess::ShellProcess(const ShellStart& start) {
  termios settings = start.settings;
  settings.c_iflag |= IUTF8;
  winsize size{};
  size.ws_row = kRows;
  size.ws_col = kColumns;
  pid_ = forkpty(&master_, nullptr, &settings, &size);
  if (pid_ < 0) throw std::system_error(errno, std::generic_category(), "starting the shell");
  if (pid_ == 0) RunShell(start);
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  fcntl(master_, F_SETFD, FD_CLOEXEC);
}

// Closing the master hangs up whatever still runs on the pseudo-terminal.
ShellProcess::~ShellProcess() {
  close(master_);
  Reap();
}

bool ShellProcess::Reap() {
  if (ended_) return true;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_ && (WIFEXITED(status) || WIFSIGNALED(status)))
    ended_ = true;
  return ended_;
}

bool ShellProcess::InForeground() const { return !ended_ && tcgetpgrp(master_) == pid_; }

void ShellProcess::SignalForeground(int signal) const {
  const pid_t group = tcgetpgrp(master_);
  if (group > 0) kill(-group, signal);
}

}  // namespace zcg::terminal

namespace zcg::terminal {

void ShellProcess::Resize(int rows, int columns) const {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(master_, TIOCSWINSZ, &size);
}

}  // namespace zcg::terminal
