#pragma once
#include <string>

#include "machine/terminal/system/unique_fd.h"

// The mark of a copy that is resident, for copies started inside its shell
// to find. The shell's environment carries the copy's pid and a random token
// ("4711:9f3c..."), and the copy listens on a Linux abstract-namespace
// socket named after both. The socket goes with the copy's deactivation or
// its death, so a copy started after either finds nobody answering and
// runs; a pid alone would still name a deactivated copy, or another
// process once it is reused.
//
// Abstract names are public (any process can read them from
// /proc/net/unix and bind one first), so an answer counts only when the
// kernel vouches that the listener is the process the marker names, and
// that process is an ancestor of the one asking: a copy can only be
// resident above the shell it started.
namespace zcg::terminal {

inline constexpr char kResidentVariable[] = "ZCG_PID";

// Whether the copy named by `marker` (the variable's value; may be null)
// still answers.
bool CopyAnswers(const char* marker);

// Whether `pid` is the parent of this process, or the parent's parent, and
// so on up to init.
bool IsAncestor(int pid);

class ResidentMarker {
 public:
  ResidentMarker() = default;
  ~ResidentMarker();
  ResidentMarker(const ResidentMarker&) = delete;
  ResidentMarker& operator=(const ResidentMarker&) = delete;

  // Starts answering; gives the value for the variable. Throws
  // std::system_error when no socket can be had.
  std::string Raise();
  // Stops answering, for good.
  void Lower();
  // Connections to accept and drop: -1 when not raised.
  int Fd() const { return fd_.Get(); }
  void DropCallers();

 private:
  UniqueFd fd_;
};

}  // namespace zcg::terminal
