/*
 * Turns watched signals into bytes in a non-blocking pipe, and has the ending ones restore the
 * terminal before they kill the process. The constructor publishes the pipe's write end before it
 * installs the handlers, and Take drains the read end. Handlers get no object, so they share one
 * file-wide descriptor, which serves one SignalWatch at a time.
 */
#include "machine/terminal/signal_watch.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "machine/terminal/terminal_restore.h"

namespace zcg::terminal {
namespace {

constexpr int kWatched[] = {SIGWINCH, SIGCHLD, SIGTSTP, SIGCONT};
constexpr int kEnding[] = {SIGTERM, SIGHUP, SIGINT,  SIGQUIT, SIGSEGV, SIGBUS,
                           SIGFPE,  SIGILL, SIGABRT, SIGTRAP, SIGSYS,  SIGXCPU};

int pipeWriteFd = -1;

void OnWatched(int signal) {
  // The interrupted code may be about to read errno, which a failed write to a full pipe would
  // change.
  const int saved = errno;
  const auto byte = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t n = write(pipeWriteFd, &byte, 1);
  errno = saved;
}

void OnEnding(int signal) {
  RestoreTerminalNow();
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  // Were the signal still blocked, raise would leave it pending and the handler would return.
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
}

void Install(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

}  // namespace

SignalWatch::SignalWatch() {
  int fds[2];
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0)
    throw std::system_error(errno, std::generic_category(), "creating the signal pipe");
  readFd_ = fds[0];
  writeFd_ = fds[1];
  pipeWriteFd = writeFd_;
  for (const int signal : kWatched) Install(signal, &OnWatched, SA_RESTART);
  for (const int signal : kEnding) Install(signal, &OnEnding, SA_RESETHAND | SA_NODEFER);
  // A terminal or shell gone away shows in the write's result instead.
  Install(SIGPIPE, SIG_IGN, 0);
}

SignalWatch::~SignalWatch() {
  // Handlers go first: one that ran after the close could write into a reused descriptor number.
  ResetForChild();
  close(readFd_);
  close(writeFd_);
  pipeWriteFd = -1;
}

std::vector<int> SignalWatch::Take() {
  std::vector<int> caught;
  unsigned char bytes[64];
  for (;;) {
    const ssize_t n = read(readFd_, bytes, sizeof bytes);
    // An empty pipe gives -1 with EAGAIN, which ends the loop.
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i)
      if (std::find(caught.begin(), caught.end(), bytes[i]) == caught.end())
        caught.push_back(bytes[i]);
  }
  return caught;
}

void SignalWatch::StopProcess() {
  Install(SIGTSTP, SIG_DFL, 0);
  raise(SIGTSTP);
  Install(SIGTSTP, &OnWatched, SA_RESTART);
}

void SignalWatch::ResetForChild() {
  for (const int signal : kWatched) Install(signal, SIG_DFL, 0);
  for (const int signal : kEnding) Install(signal, SIG_DFL, 0);
  // An ignored signal stays ignored across exec, unlike a handled one, so SIGPIPE needs this.
  Install(SIGPIPE, SIG_DFL, 0);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace zcg::terminal
