#pragma once
#include <string>

// The mark of a copy that is resident, for copies started inside its shell
// to find. The shell's environment carries the copy's pid and a random token
// ("4711:9f3c..."), and the copy listens on a Linux abstract-namespace
// socket named after both. The socket goes with the copy's deactivation or
// its death, so a copy started after either finds nobody answering and
// runs; a pid alone would still name a deactivated copy, or another
// process once it is reused.
namespace zcg::terminal {

inline constexpr char kResidentVariable[] = "ZCG_PID";

// Whether the copy named by `marker` (the variable's value; may be null)
// still answers.
bool CopyAnswers(const char* marker);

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
  int Fd() const { return fd_; }
  void DropCallers();

 private:
  int fd_ = -1;
};

}  // namespace zcg::terminal
