/*
 * Drives tmux by its command line: Run starts a tmux client through the shell and gathers what it
 * prints, and Rows, Keys and the destructor are built on it. WaitUntil reads the pane afresh
 * through Rows until the caller's condition holds.
 */
#include "machine/terminal/testing/tmux_server.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "machine/terminal/testing/zcg_under_test.h"

namespace zcg::terminal {

// The process id in the name keeps test programs that run at the same time on separate servers.
TmuxServer::TmuxServer() : socket_("zcg-test-" + std::to_string(getpid())) {}

TmuxServer::~TmuxServer() { Run("kill-server"); }

bool TmuxServer::Installed() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

std::string TmuxServer::Run(const std::string& arguments) const {
  // The shell parses this line, so callers quote arguments for it. A failed command shows in the
  // returned text alone, not as an error.
  const std::string command = "tmux -u -L " + socket_ + " -f /dev/null " + arguments + " 2>&1";
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    pclose(pipe);
  }
  return output;
}

std::vector<std::string> TmuxServer::Rows(const std::string& target) const {
  // The empty entry at index 0 makes the pane's top row index 1.
  std::vector<std::string> rows{""};
  std::istringstream in(Run("capture-pane -p -t " + target));
  for (std::string line; std::getline(in, line);) rows.push_back(line);
  rows.resize(40);
  return rows;
}

bool TmuxServer::WaitUntil(const std::function<bool(const std::vector<std::string>&)>& condition,
                           const std::string& target) const {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition(Rows(target))) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

void TmuxServer::Keys(const std::string& keys, const std::string& target) const {
  Run("send-keys -t " + target + " " + keys);
}

}  // namespace zcg::terminal
