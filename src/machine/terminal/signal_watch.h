#pragma once
#include <vector>

// Signals, as the main loop sees them: a handler writes each signal's
// number into a pipe, which poll(2) watches with everything else, so that a
// blocked wait ends at once and nothing runs in the handler that need not.
//
// The signals that end the process (SIGTERM, SIGHUP, SIGINT, SIGQUIT and
// the fatal ones) give the terminal back right in the handler and then take
// their default action, so the process ends as the signal meant.
namespace zcg::terminal {

class SignalWatch {
 public:
  SignalWatch();
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  int Fd() const { return readFd_; }
  // The signals caught since the last call, each once, in no set order.
  std::vector<int> Take();

  // Stops the process as SIGTSTP does by default; returns once it is
  // continued.
  void StopProcess();

  // For a child just forked: every disposition and the mask as a fresh
  // program expects them.
  static void ResetForChild();

 private:
  int readFd_ = -1;
  int writeFd_ = -1;
};

}  // namespace zcg::terminal
