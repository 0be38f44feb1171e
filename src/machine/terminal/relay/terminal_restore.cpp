#include "machine/terminal/relay/terminal_restore.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

namespace zcg::terminal {
namespace {

struct Kept {
  int inputFd = -1;
  int outputFd = -1;
  char bytes[1024];
  std::size_t length = 0;
  termios settings{};
  bool armed = false;
};

// Changed only with every signal blocked, so a handler never sees it half
// written.
Kept kept;

// sigprocmask fails only for an unknown `how`.
class AllSignalsBlocked {
 public:
  AllSignalsBlocked() {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &previous_);
  }
  ~AllSignalsBlocked() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

 private:
  sigset_t previous_;
};

}  // namespace

void KeepTerminalRestore(int inputFd, int outputFd, std::string_view bytes,
                         const termios& settings) {
  AllSignalsBlocked blocked;
  kept.inputFd = inputFd;
  kept.outputFd = outputFd;
  kept.length = std::min(bytes.size(), sizeof kept.bytes);
  std::copy_n(bytes.begin(), kept.length, kept.bytes);
  kept.settings = settings;
  kept.armed = true;
}

void ForgetTerminalRestore() {
  AllSignalsBlocked blocked;
  kept.armed = false;
}

// The process is dying: a terminal that takes no more bytes, or no
// settings, is left as it is, since nothing after this could try again.
void RestoreTerminalNow() {
  if (!kept.armed) return;
  kept.armed = false;
  std::size_t done = 0;
  while (done < kept.length) {
    const ssize_t n = write(kept.outputFd, kept.bytes + done, kept.length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  tcsetattr(kept.inputFd, TCSANOW, &kept.settings);
}

}  // namespace zcg::terminal
