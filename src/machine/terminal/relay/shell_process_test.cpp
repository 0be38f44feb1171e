/*
 * Checks in one table how ChooseShell falls back from the environment's shell to the database's
 * and then to /bin/sh, with file checks and link resolution replaced by lambdas.
 */
#include "machine/terminal/relay/shell_process.h"

#include <gtest/gtest.h>

namespace zcg::terminal {
namespace {

TEST(ShellProcess, ChoosesTheUsersShellButNeverThisProgram) {
  const auto usable = [](const std::string& path) { return path != "/missing"; };
  // Only the link resolves elsewhere, to the path passed below as this program's own, so its row
  // is turned down for its target and not for its spelling.
  const auto resolve = [](const std::string& path) {
    return path == "/usr/bin/zcg-link" ? std::string("/opt/zcg") : path;
  };
  struct Row {
    const char* label;
    const char* environment;
    const char* database;
    std::string shell;
  };
  const Row rows[] = {
      {"$SHELL", "/bin/zsh", "/bin/bash", "/bin/zsh"},
      {"no $SHELL", nullptr, "/bin/bash", "/bin/bash"},
      {"empty $SHELL", "", "/bin/bash", "/bin/bash"},
      {"$SHELL missing", "/missing", "/bin/bash", "/bin/bash"},
      {"$SHELL is this program", "/opt/zcg", "/bin/bash", "/bin/bash"},
      {"through a link", "/usr/bin/zcg-link", "/bin/bash", "/bin/bash"},
      {"neither", nullptr, nullptr, "/bin/sh"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(ChooseShell(row.environment, row.database, "/opt/zcg", usable, resolve), row.shell);
  }
}

}  // namespace
}  // namespace zcg::terminal
