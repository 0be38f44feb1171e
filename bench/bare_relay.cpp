// A bare relay: runs a command (or the shell) on a pseudo-terminal of the
// outer terminal's size and copies bytes both ways, nothing parsed and
// nothing changed. It is the yardstick for any program that hosts a shell:
// what one more pseudo-terminal and one more process in the path cost, and
// nothing else. bench/side_by_side.py measures it beside ZCG, tmux and GNU
// screen.
//
// Usage: bare_relay [COMMAND [ARG...]]    (no command: $SHELL, else /bin/sh)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_child_ended = 0;
volatile sig_atomic_t g_ending_signal = 0;

void OnSignal(int signal_number) {
  if (signal_number == SIGWINCH) {
    g_resized = 1;
  } else if (signal_number == SIGCHLD) {
    g_child_ended = 1;
  } else {
    g_ending_signal = signal_number;
  }
}

// Blocking on purpose: while the outer terminal is slow to read, the relay
// stops reading the shell and the shell waits, as it would on the outer
// terminal itself; nothing is queued in between.
bool WriteAll(int fd, const char* data, ssize_t size) {
  while (size > 0) {
    const ssize_t put = write(fd, data, static_cast<size_t>(size));
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += put;
    size -= put;
  }
  return true;
}

// The child: a session of its own with the pseudo-terminal as its
// controlling terminal, in the outer terminal's modes so that it sees the
// erase and interrupt keys the user has.
[[noreturn]] void RunChild(int master, char** command, const termios* modes, const sigset_t& mask) {
  sigprocmask(SIG_SETMASK, &mask, nullptr);
  setsid();
  const char* name = ptsname(master);
  const int slave = name ? open(name, O_RDWR) : -1;
  if (slave < 0) {
    std::perror("bare_relay: opening the pseudo-terminal");
    _exit(127);
  }
  ioctl(slave, TIOCSCTTY, 0);
  if (modes) tcsetattr(slave, TCSANOW, modes);
  for (int fd = 0; fd <= 2; ++fd) dup2(slave, fd);
  if (slave > 2) close(slave);
  execvp(command[0], command);
  std::perror(command[0]);
  _exit(127);
}

// What the child wrote just before it ended is still in the pseudo-terminal.
void DrainWhatIsLeft(int master, char* buffer, size_t size) {
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  for (ssize_t got; (got = read(master, buffer, size)) > 0;) {
    if (!WriteAll(STDOUT_FILENO, buffer, got)) return;
  }
}

int ExitCodeOf(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

int main(int argc, char** argv) {
  const char* shell = std::getenv("SHELL");
  char* shell_command[] = {const_cast<char*>(shell && *shell ? shell : "/bin/sh"), nullptr};
  char** command = argc > 1 ? argv + 1 : shell_command;

  const bool on_terminal = isatty(STDIN_FILENO);
  termios outer_modes{};
  winsize size{};
  if (on_terminal && tcgetattr(STDIN_FILENO, &outer_modes) != 0) {
    std::perror("bare_relay: reading the terminal's modes");
    return 1;
  }
  const bool sized = on_terminal && ioctl(STDIN_FILENO, TIOCGWINSZ, &size) == 0;

  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    std::perror("bare_relay: making a pseudo-terminal");
    return 1;
  }
  if (sized) ioctl(master, TIOCSWINSZ, &size);

  // The signals are let in only while waiting in ppoll, so a resize or the
  // child's end cannot arrive between looking at the flags and waiting.
  constexpr int kHandled[] = {SIGWINCH, SIGCHLD, SIGHUP, SIGTERM};
  sigset_t handled;
  sigemptyset(&handled);
  for (int signal_number : kHandled) sigaddset(&handled, signal_number);
  sigset_t waiting_mask;
  sigprocmask(SIG_BLOCK, &handled, &waiting_mask);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (int signal_number : kHandled) sigaction(signal_number, &action, nullptr);

  const pid_t child = fork();
  if (child < 0) {
    std::perror("bare_relay: fork");
    return 1;
  }
  if (child == 0) RunChild(master, command, on_terminal ? &outer_modes : nullptr, waiting_mask);

  if (on_terminal) {
    termios raw = outer_modes;
    cfmakeraw(&raw);
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);  // TCSANOW: keys typed ahead are kept
  }

  static char buffer[1 << 16];
  pollfd fds[2] = {{master, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
  int status = 0;
  bool reaped = false;
  while (!g_ending_signal) {
    if (g_resized) {
      g_resized = 0;
      if (ioctl(STDIN_FILENO, TIOCGWINSZ, &size) == 0) ioctl(master, TIOCSWINSZ, &size);
    }
    if (g_child_ended) {
      g_child_ended = 0;
      if (waitpid(child, &status, WNOHANG) == child) {
        reaped = true;
        DrainWhatIsLeft(master, buffer, sizeof buffer);
        break;
      }
    }
    if (ppoll(fds, 2, nullptr, &waiting_mask) < 0) continue;  // a signal: the flags say which
    if (fds[0].revents) {
      const ssize_t got = read(master, buffer, sizeof buffer);
      if (got <= 0) break;  // EIO: every holder of the child's side has closed it
      if (!WriteAll(STDOUT_FILENO, buffer, got)) break;
    }
    if (fds[1].revents) {
      const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
      if (got <= 0) {
        fds[1].fd = -1;  // no more input, but the child's output is still wanted
      } else if (!WriteAll(master, buffer, got)) {
        break;
      }
    }
  }

  if (on_terminal) tcsetattr(STDIN_FILENO, TCSANOW, &outer_modes);
  // Closing our side hangs up the child's terminal: the kernel's own way of
  // telling its session that the terminal is gone.
  close(master);
  if (g_ending_signal) return 128 + g_ending_signal;
  if (!reaped) waitpid(child, &status, 0);
  return ExitCodeOf(status);
}
