#include "machine/terminal/relay/terminal_restore.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "machine/terminal/system/fd_io.h"

namespace zcg::terminal {
namespace {

// The bytes may be many (a whole window of cells to paint back), so they
// are kept whole, however long: a cut would leave the screen and the modes
// half given back.
struct Kept {
  int inputFd = -1;
  int outputFd = -1;
  std::string bytes;
  termios settings{};
  bool armed = false;
};

// Changed only with every signal blocked, so a handler never sees it half
// written; the handler only reads it.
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
  kept.bytes.assign(bytes);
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
  WriteAll(kept.outputFd, kept.bytes);
  tcsetattr(kept.inputFd, TCSANOW, &kept.settings);
}

}  // namespace zcg::terminal
