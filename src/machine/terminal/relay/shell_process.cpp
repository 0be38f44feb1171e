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
#include "machine/terminal/system/fd_io.h"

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
  // These fail only for want of memory, and a shell short of a variable is
  // still better than none.
  for (const auto& [name, value] : start.environment) setenv(name.c_str(), value.c_str(), 1);
  // The shell's size comes from the pseudo-terminal, not from these.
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
  size.ws_row = static_cast<unsigned short>(start.rows);
  size.ws_col = static_cast<unsigned short>(start.columns);
  int master = -1;
  // No handler of the relay's may run in the child before it has reset
  // them all (see RunShell).
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);  // fails only for an unknown `how`
  pid_ = forkpty(&master, nullptr, &settings, &size);
  if (pid_ == 0) RunShell(start);
  const int forkError = errno;
  sigprocmask(SIG_SETMASK, &before, nullptr);
  if (pid_ < 0) throw std::system_error(forkError, std::generic_category(), "starting the shell");
  master_.Reset(master);
  // A blocking master would let a shell that writes nothing stall the relay,
  // and a copy inherited by anything started later would keep the pseudo-
  // terminal from hanging up when the relay closes it.
  const int flags = fcntl(master_.Get(), F_GETFL);
  if (flags < 0 || fcntl(master_.Get(), F_SETFL, flags | O_NONBLOCK) != 0 ||
      fcntl(master_.Get(), F_SETFD, FD_CLOEXEC) != 0) {
    const int error = errno;
    // The destructor does not run for a constructor that throws: the shell
    // is ended and collected here, and the master closes with its owner.
    kill(pid_, SIGKILL);  // our own child: it cannot fail
    Retried([&] { return waitpid(pid_, nullptr, 0); });
    throw std::system_error(error, std::generic_category(), "setting up the shell's terminal");
  }
}

// Closing the master hangs up whatever still runs on the pseudo-terminal.
ShellProcess::~ShellProcess() {
  master_.Reset();
  Reap();
}

bool ShellProcess::Reap() {
  if (ended_) return true;
  int status = 0;
  const pid_t reaped = waitpid(pid_, &status, WNOHANG);
  // With WNOHANG the only failure is ECHILD: no child of that pid is left
  // to wait for, so its end has been taken already.
  if ((reaped == pid_ && (WIFEXITED(status) || WIFSIGNALED(status))) ||
      (reaped < 0 && errno == ECHILD))
    ended_ = true;
  return ended_;
}

// tcgetpgrp's -1, a pseudo-terminal that cannot say, never matches the shell.
bool ShellProcess::InForeground() const { return !ended_ && tcgetpgrp(master_.Get()) == pid_; }

void ShellProcess::SignalForeground(int signal) const {
  const pid_t group = tcgetpgrp(master_.Get());
  // A group that has ended meanwhile has nothing left to signal.
  if (group > 0) kill(-group, signal);
}

bool ShellProcess::Resize(int rows, int columns) const {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  return ioctl(master_.Get(), TIOCSWINSZ, &size) == 0;
}

}  // namespace zcg::terminal
