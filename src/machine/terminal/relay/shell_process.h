#pragma once
#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "machine/terminal/system/unique_fd.h"

// The user's shell on a pseudo-terminal of the real terminal's size. Its end
// is the machine's end.
namespace zcg::terminal {

// The shell to host: $SHELL, else the password database's, else /bin/sh;
// never this program itself, which would only refuse as a second copy.
// `usable` says whether a path names an executable, `self` is this
// program's own resolved path, `resolve` resolves one.
std::string ChooseShell(const char* environmentShell, const char* databaseShell,
                        const std::string& self,
                        const std::function<bool(const std::string&)>& usable,
                        const std::function<std::string(const std::string&)>& resolve);

struct ShellStart {
  std::string path;
  termios settings{};  // the user's control characters; IUTF8 is added
  int rows = 25;
  int columns = 80;
  std::vector<std::pair<std::string, std::string>> environment;  // set in the child
};

class ShellProcess {
 public:
  // Throws std::system_error when no pseudo-terminal or process can be had,
  // or the pseudo-terminal cannot be made non-blocking.
  explicit ShellProcess(const ShellStart& start);
  ~ShellProcess();
  ShellProcess(const ShellProcess&) = delete;
  ShellProcess& operator=(const ShellProcess&) = delete;

  int Master() const { return master_.Get(); }
  // Collects the shell's exit, when it has ended; true once it has.
  bool Reap();
  bool Ended() const { return ended_; }
  // The shell itself, not a program started from it, is the pseudo-
  // terminal's foreground process group.
  bool InForeground() const;
  void SignalForeground(int signal) const;
  // The pseudo-terminal's size; the kernel tells the foreground process
  // group with SIGWINCH. False when it could not be changed.
  bool Resize(int rows, int columns) const;

 private:
  pid_t pid_ = -1;
  UniqueFd master_;
  bool ended_ = false;
};

}  // namespace zcg::terminal
