#pragma once
#include <functional>
#include <vector>

#include "machine/terminal/system/unique_fd.h"

// Signals, as the main loop sees them: a handler writes each signal's
// number into a pipe, which poll(2) watches with everything else, so that a
// blocked wait ends at once and nothing runs in the handler that need not.
//
// The signals that end the process (every catchable one whose default
// action ends it, the real-time ones included) give the terminal back right
// in the handler and then take the action that was in place before, so the
// process ends as the signal meant, and a sanitizer still reports a crash.
namespace zcg::terminal {

// The signals above, one list for installing their handlers and for
// resetting them in a child.
void ForEachEndingSignal(const std::function<void(int)>& act);

class SignalWatch {
 public:
  SignalWatch();
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  int Fd() const { return readFd_.Get(); }
  // The signals caught since the last call, each once, in no set order.
  std::vector<int> Take();

  // Stops the process as SIGTSTP does by default; returns once it is
  // continued.
  void StopProcess();

  // For a child just forked: every disposition and the mask as a fresh
  // program expects them.
  static void ResetForChild();

 private:
  UniqueFd readFd_;
  UniqueFd writeFd_;
};

}  // namespace zcg::terminal
