#include "machine/terminal/relay/signal_watch.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <system_error>

#include "machine/terminal/relay/terminal_restore.h"

namespace zcg::terminal {
namespace {

constexpr int kWatched[] = {SIGWINCH, SIGCHLD, SIGTSTP, SIGCONT};

// The actions in place before ours, by signal: the default, or a
// sanitizer's handler, which must still get its turn to report.
struct sigaction previous[NSIG];

int pipeWriteFd = -1;

// A fault the kernel raised at an instruction that will fault again when
// the handler returns: with the previous action back in place, that second
// fault reaches it just as the first would have.
bool RefaultsOnReturn(int signal, const siginfo_t* info) {
  const bool fault = signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL;
  return fault && info && info->si_code > 0;
}

void OnWatched(int signal) {
  const int saved = errno;
  const auto byte = static_cast<unsigned char>(signal);
  // Fails only when the pipe is full, and then it holds wake-ups enough.
  [[maybe_unused]] const ssize_t n = write(pipeWriteFd, &byte, 1);
  errno = saved;
}

// Only async-signal-safe calls, and none whose failure could be acted on.
void OnEnding(int signal, siginfo_t* info, void*) {
  RestoreTerminalNow();
  struct sigaction then = previous[signal];
  // An ignored signal ended up here only because we caught it; it still
  // means to end the process.
  if (!(then.sa_flags & SA_SIGINFO) && then.sa_handler == SIG_IGN) then.sa_handler = SIG_DFL;
  sigaction(signal, &then, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  if (RefaultsOnReturn(signal, info)) return;
  raise(signal);
}

void Install(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);  // a listed signal is always valid
}

// A stack of its own for the ending handlers, so that a stack overflow can
// still give the terminal back. Untouched pages of it cost no memory.
alignas(16) char handlerStack[256 * 1024];

// Unless a sanitizer has put one in place already, for its own reports.
void UseHandlerStack() {
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;
  stack_t ours{};
  ours.ss_sp = handlerStack;
  ours.ss_size = sizeof handlerStack;
  sigaltstack(&ours, nullptr);  // without it an overflow simply ends the process, as before
}

void InstallEnding(int signal) {
  struct sigaction action {};
  action.sa_sigaction = &OnEnding;
  action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
  // A second ending signal waits until the terminal has been given back.
  sigfillset(&action.sa_mask);
  sigaction(signal, &action, &previous[signal]);  // a listed signal is always valid
}

}  // namespace

void ForEachEndingSignal(const std::function<void(int)>& act) {
  // Every signal whose default action ends the process and that can be
  // caught, but SIGPIPE, which stays ignored so that a write's result tells.
  static constexpr int kStandard[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP,   SIGABRT,
                                      SIGBUS,  SIGFPE,    SIGUSR1, SIGSEGV, SIGUSR2,   SIGALRM,
                                      SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,
                                      SIGIO,   SIGPWR,    SIGSYS};
  for (const int signal : kStandard) act(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) act(signal);
}

SignalWatch::SignalWatch() {
  int fds[2];
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0)
    throw std::system_error(errno, std::generic_category(), "creating the signal pipe");
  readFd_.Reset(fds[0]);
  writeFd_.Reset(fds[1]);
  pipeWriteFd = writeFd_.Get();
  for (const int signal : kWatched) Install(signal, &OnWatched, SA_RESTART);
  UseHandlerStack();
  ForEachEndingSignal(&InstallEnding);
  // A terminal or shell gone away shows in the write's result instead.
  Install(SIGPIPE, SIG_IGN, 0);
}

SignalWatch::~SignalWatch() {
  for (const int signal : kWatched) Install(signal, SIG_DFL, 0);
  // Actions that were in place once are valid again.
  ForEachEndingSignal([](int signal) { sigaction(signal, &previous[signal], nullptr); });
  Install(SIGPIPE, SIG_DFL, 0);
  // No handler writes any more; the pipe closes with its owners.
  pipeWriteFd = -1;
}

std::vector<int> SignalWatch::Take() {
  std::vector<int> caught;
  unsigned char bytes[64];
  for (;;) {
    // EAGAIN is an empty pipe. After any other failure what is left stays
    // in the pipe, which poll(2) shows again at once.
    const ssize_t n = read(readFd_.Get(), bytes, sizeof bytes);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i)
      if (std::find(caught.begin(), caught.end(), bytes[i]) == caught.end())
        caught.push_back(bytes[i]);
  }
  return caught;
}

void SignalWatch::StopProcess() {
  Install(SIGTSTP, SIG_DFL, 0);
  raise(SIGTSTP);  // fails only for a signal that does not exist
  Install(SIGTSTP, &OnWatched, SA_RESTART);
}

void SignalWatch::ResetForChild() {
  for (const int signal : kWatched) Install(signal, SIG_DFL, 0);
  ForEachEndingSignal([](int signal) { Install(signal, SIG_DFL, 0); });
  Install(SIGPIPE, SIG_DFL, 0);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);  // fails only for an unknown `how`
}

}  // namespace zcg::terminal
