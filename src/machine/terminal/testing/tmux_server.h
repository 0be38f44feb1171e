#pragma once
#include <functional>
#include <string>
#include <vector>

// For tests: a tmux server of the test's own (its own socket, no
// configuration), as the user's terminal. Its server is killed with it.
namespace zcg::terminal {

class TmuxServer {
 public:
  TmuxServer();
  ~TmuxServer();
  TmuxServer(const TmuxServer&) = delete;
  TmuxServer& operator=(const TmuxServer&) = delete;

  static bool Installed();

  // A tmux command line on this server; what it printed, standard error too.
  std::string Run(const std::string& arguments) const;

  // The rows of pane `target` as text, 1-based: Rows()[1] is the top, and
  // rows past the pane's are empty up to the 40th.
  std::vector<std::string> Rows(const std::string& target = "main") const;
  // Polls the rows until `condition` holds or the patience runs out.
  bool WaitUntil(const std::function<bool(const std::vector<std::string>&)>& condition,
                 const std::string& target = "main") const;
  // tmux's key names, as send-keys takes them.
  void Keys(const std::string& keys, const std::string& target = "main") const;
  // The server's socket name (tmux -L), for a client attached on a terminal
  // of its own.
  const std::string& Socket() const { return socket_; }

 private:
  std::string socket_;
};

}  // namespace zcg::terminal
