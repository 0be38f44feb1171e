/*
 * These tests run the real binary inside tmux and judge it by what appears on screen. The first
 * starts it in a pane with a shell of its own and reads the pane's rows; the second opens its menu
 * as a pop-up and reads the screen of an attached client. Keys and waits alternate: a key goes in
 * only after the screen shows the previous one has taken effect. Both tests skip when tmux is
 * absent.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "machine/terminal/testing/tmux_server.h"
#include "machine/terminal/testing/zcg_steps.h"
#include "machine/terminal/testing/zcg_under_test.h"

// The main path once more with tmux as the user's terminal.
namespace zcg::terminal {
namespace {

// Rows are read from index 1, so an index equals the screen row, and `rows` must hold at least 31
// entries.
std::string Shown(const std::vector<std::string>& rows) {
  std::string text;
  for (std::size_t row = 1; row <= 30; ++row) text += rows[row] + "\n";
  return text;
}

TEST(ZcgInTmux, BannerMenuPageQuitAndDeactivation) {
  if (!TmuxServer::Installed()) GTEST_SKIP() << "tmux is absent";
  // The process id keeps the directories of test runs going on at the same time apart.
  const std::string directory =
      std::filesystem::temp_directory_path() / ("zcg-tmux-" + std::to_string(getpid()));
  std::filesystem::create_directories(directory);
  {
    // SHELL names a program without arguments, so this wrapper supplies the options that keep
    // bash's start-up files from changing the expected rows.
    std::ofstream shell(directory + "/shell");
    shell << "#!/bin/sh\nexec /bin/bash --norc --noprofile\n";
  }
  std::filesystem::permissions(directory + "/shell", std::filesystem::perms::owner_all);
  TmuxServer tmux;
  // The backslash before $? leaves it for the shell in the pane, which expands it once the program
  // has ended. The sleep keeps the pane open so that the EXIT row can still be read.
  tmux.Run("new-session -d -s main -x 100 -y 30 \"env -i PATH=/usr/bin:/bin HOME=" + directory +
           " LC_ALL=C.UTF-8 TERM=screen SHELL=" + directory +
           "/shell PS1='$ ' INPUTRC=/dev/null HISTFILE=/dev/null " + ZcgUnderTest::Binary() +
           "; echo EXIT=\\$?; sleep 60\"");

  ASSERT_TRUE(tmux.WaitUntil([](const auto& rows) {
    return rows[1] == "ZCG - Zentrix Coder's Pocket Guide v1.0" && rows[5] == "$";
  })) << Shown(tmux.Rows());
  tmux.Keys("'echo hello' Enter");
  // The command was typed on row 5 and its output fills row 6, so a prompt on row 7 means it has
  // finished.
  ASSERT_TRUE(tmux.WaitUntil([](const auto& rows) { return rows[7] == "$"; }));
  const std::string before = Shown(tmux.Rows());

  // The program's screen is the 80 x 25 window nearest the pane's middle
  // that holds the cursor: its top left is the pane's row 3, column 3.
  tmux.Keys("M-p");
  ASSERT_TRUE(tmux.WaitUntil([](const auto& rows) {
    return rows[13] == std::string(32, ' ') + "│  Main Menu  │";
  })) << Shown(tmux.Rows());
  const auto menu = tmux.Rows();
  // substr counts bytes, not columns. Only blanks stand to the left here, one byte each, so byte
  // 32 is column 33.
  EXPECT_EQ(menu[12].substr(32), "┌─────────────┐");
  EXPECT_EQ(menu[15].substr(32), "│ ASCII Chart │");
  EXPECT_EQ(menu[19].substr(32), "└─────────────┘");
  EXPECT_EQ(menu[26].substr(24), " ZCG - Zentrix Coder's Pocket Guide");
  EXPECT_EQ(menu[27].substr(12, 8), " Made by");
  EXPECT_EQ(menu[1], "ZCG - Zentrix Coder's Pocket Guide v1.0") << "above the window: untouched";
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitUntil([](const auto& rows) {
    return rows[8].find("│0   ☺ ☻ ♥") != std::string::npos;
  })) << Shown(tmux.Rows());
  tmux.Keys("x");
  ASSERT_TRUE(tmux.WaitUntil(
      [](const auto& rows) { return rows[13].find("Main Menu") != std::string::npos; }));
  tmux.Keys("Up Enter");
  // Leaving the menu must bring back all 30 rows exactly as they were before it opened.
  EXPECT_TRUE(tmux.WaitUntil([&](const auto& rows) { return Shown(rows) == before; }))
      << Shown(tmux.Rows());

  tmux.Keys("M-p");
  ASSERT_TRUE(tmux.WaitUntil(
      [](const auto& rows) { return rows[13].find("Main Menu") != std::string::npos; }));
  tmux.Keys("q");
  EXPECT_TRUE(tmux.WaitUntil([](const auto& rows) {
    return rows[9] == "Deactivated" && rows[10] == "$";
  })) << Shown(tmux.Rows());
  tmux.Keys("exit Enter");
  EXPECT_TRUE(tmux.WaitUntil([](const auto& rows) {
    return std::find(rows.begin() + 10, rows.end(), "EXIT=0") != rows.end();
  })) << Shown(tmux.Rows());
  std::filesystem::remove_all(directory);
}

// The key binding the README gives: tmux's own pop-up runs the menu once,
// and Quit closes it. A client on a pseudo-terminal of the test's own shows
// the pop-up, which capture-pane does not.
TEST(ZcgInTmux, DisplayPopUpOpensTheMenuAndQuitClosesIt) {
  if (!TmuxServer::Installed()) GTEST_SKIP() << "tmux is absent";
  TmuxServer tmux;
  tmux.Run(
      "new-session -d -s main -x 100 -y 30 \"env -i PATH=/usr/bin:/bin TERM=screen PS1='$ ' "
      "/bin/bash --norc --noprofile\"");
  RunOptions client;
  client.rows = 30;
  client.columns = 100;
  client.program = "/usr/bin/tmux";
  // The socket name leads the client to the server that `tmux` started, and /dev/null keeps a
  // user's configuration out.
  client.arguments = {"-u", "-L", tmux.Socket(), "-f", "/dev/null", "attach", "-t", "main"};
  ZcgUnderTest terminal(client);
  ASSERT_TRUE(terminal.WaitUntil([&] { return terminal.Terminal().RowText(1) == "$"; }))
      << terminal.Terminal().ScreenText();

  // Without a border (-B) the program gets the full 80 x 25. The command lasts as long as the
  // pop-up, so it goes to the background to let the test carry on.
  tmux.Run("display-popup -B -E -w 80 -h 25 -t main '" + ZcgUnderTest::Binary() +
           " menu' >/dev/null 2>&1 &");
  ASSERT_TRUE(terminal.WaitUntil([&] { return MenuIsUp(terminal.Terminal()); }))
      << terminal.Terminal().ScreenText();
  // The window is the whole pop-up, down to its last row.
  EXPECT_TRUE(terminal.WaitForText("Made by Zentrix Software")) << terminal.Terminal().ScreenText();
  terminal.WaitForQuiet(std::chrono::milliseconds(100));
  terminal.Type("\r");
  ASSERT_TRUE(terminal.WaitForText("│0   ☺ ☻ ♥ ♦ ♣ ♠ • ◘ ○ ◙ ♂ ♀ ♪ ♫ ☼│"))
      << terminal.Terminal().ScreenText();
  terminal.Type("x");
  ASSERT_TRUE(terminal.WaitUntil([&] { return !terminal.Terminal().Shows("Pocket Guide   │"); }));
  ASSERT_TRUE(terminal.WaitUntil([&] { return MenuIsUp(terminal.Terminal()); }));
  terminal.WaitForQuiet(std::chrono::milliseconds(100));
  ChooseQuit(terminal);
  // The prompt alone proves little: a pop-up of 25 rows centred in 30 leaves row 1 in view, so the
  // menu must be gone too.
  EXPECT_TRUE(terminal.WaitUntil([&] {
    return terminal.Terminal().RowText(1) == "$" && !terminal.Terminal().Shows("Main Menu");
  })) << terminal.Terminal().ScreenText();
}

}  // namespace
}  // namespace zcg::terminal
