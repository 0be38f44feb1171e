/*
 * Drives a real tmux server through a table of resizes. Each row builds its own session and
 * scratch directory, prints the same long lines in both windows, resizes them, opens and quits the
 * menu, then compares the panes. The order matters: history is emptied before the lines are
 * printed, and both shells are back at their prompt before the resize. A failed ASSERT leaves the
 * test at once, skipping the later rows and that row's cleanup.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "machine/terminal/testing/tmux_server.h"
#include "machine/terminal/testing/zcg_under_test.h"

// Wrapped lines through a change of width in tmux, which lays them out
// again: window 0 runs zcg and its shell, window 1 the shell alone, both
// resized alike, and after Quit the two panes' text and cursor must match.
// ZCG knows tmux by its answers, its environment cleared.
namespace zcg::terminal {
namespace {

TEST(ZcgReflow, QuitAfterAWidthChangeGivesBackTheLinesAsTmuxLaidThemOut) {
  if (!TmuxServer::Installed()) GTEST_SKIP() << "tmux is absent";
  const struct Row {
    const char* label;
    int startColumns, columns, rows;
    bool menuUpAtTheResize;
  } rows[] = {
      {"widened while asleep", 80, 120, 25, false},
      {"narrowed while asleep", 120, 85, 25, false},
      {"widened and taller while asleep", 80, 100, 30, false},
      {"widened with the menu up", 80, 120, 25, true},
      {"narrowed with the menu up", 120, 90, 25, true},
  };
  TmuxServer tmux;
  int rowNumber = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // The process id keeps parallel runs apart, the counter the rows of one run.
    const std::string directory =
        std::filesystem::temp_directory_path() /
        ("zcg-reflow-" + std::to_string(getpid()) + "-" + std::to_string(++rowNumber));
    std::filesystem::create_directories(directory);
    // Startup files are skipped because they could replace the PS1 that the waits below look for.
    std::ofstream(directory + "/shell") << "#!/bin/sh\nexec /bin/bash --norc --noprofile\n";
    std::filesystem::permissions(directory + "/shell", std::filesystem::perms::owner_all);
    // Zero-padded numbers of 45, 90, 135, 180, 225 and 270 digits. At 80 columns they fill
    // 1+2+2+3+3+4 = 15 rows, at 120 only 1+1+2+2+2+3 = 11, so a change of width moves everything
    // below them.
    std::ofstream(directory + "/lines")
        << "for n in 1 2 3 4 5 6; do printf \"%0$((n * 45))d\\n\" $n; done; echo end\n";
    const std::string environment = "env -i PATH=/usr/bin:/bin HOME=" + directory +
                                    " LC_ALL=C.UTF-8 TERM=screen SHELL=" + directory +
                                    "/shell PS1='$ ' INPUTRC=/dev/null HISTFILE=/dev/null ";
    // The trailing sleep keeps the pane open if the program ends early, so its screen can still be
    // captured; without the status line no row is lost to it.
    tmux.Run("new-session -d -s main -x " + std::to_string(row.startColumns) + " -y 25 -c " +
             directory + " \"" + environment + ZcgUnderTest::Binary() +
             "; sleep 60\" \\; set -g status off");
    tmux.Run("resize-window -t main:0 -x " + std::to_string(row.startColumns) + " -y 25");
    tmux.Run("new-window -d -t main:1 -c " + directory + " \"" + environment + directory +
             "/shell; sleep 60\"");
    tmux.Run("resize-window -t main:1 -x " + std::to_string(row.startColumns) + " -y 25");
    // Captured without joining wrapped rows, so a different wrap counts as a difference even when
    // the text is the same.
    const auto screen = [&](int window) {
      const std::string target = "main:" + std::to_string(window);
      return tmux.Run("capture-pane -p -t " + target) +
             tmux.Run("display -p -t " + target + " '#{cursor_y},#{cursor_x}'");
    };
    const auto menuUp = [](const std::vector<std::string>& shown) {
      for (const std::string& line : shown)
        if (line.find("Main Menu") != std::string::npos) return true;
      return false;
    };
    // Needs the prompt right below the last output: the script has then finished, not merely
    // printed.
    const auto ended = [](const std::vector<std::string>& shown) {
      for (std::size_t i = 1; i + 1 < shown.size(); ++i)
        if (shown[i] == "end" && shown[i + 1] == "$") return true;
      return false;
    };
    ASSERT_TRUE(tmux.WaitUntil([](const auto& shown) { return shown[5] == "$"; })) << screen(0);
    // What the banner left in window 0's history must not be pulled back.
    for (const char* window : {"main:0", "main:1"}) {
      tmux.Keys("clear Enter", window);
      ASSERT_TRUE(tmux.WaitUntil([](const auto& shown) { return shown[1] == "$"; }, window));
      // Only after the prompt is back, since clearing the screen can itself push rows into the
      // history.
      tmux.Run(std::string("clear-history -t ") + window);
      tmux.Keys("'. ./lines' Enter", window);
      ASSERT_TRUE(tmux.WaitUntil(ended, window)) << screen(0);
    }
    const std::string size =
        " -x " + std::to_string(row.columns) + " -y " + std::to_string(row.rows);
    if (row.menuUpAtTheResize) {
      tmux.Keys("M-p");
      ASSERT_TRUE(tmux.WaitUntil(menuUp)) << screen(0);
    }
    tmux.Run("resize-window -t main:0" + size);
    tmux.Run("resize-window -t main:1" + size);
    // A fixed pause, as no text on the screen tells when the resize has been dealt with.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (!row.menuUpAtTheResize) {
      tmux.Keys("M-p");
      ASSERT_TRUE(tmux.WaitUntil(menuUp)) << screen(0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    tmux.Keys("Up Enter");
    ASSERT_TRUE(tmux.WaitUntil([&](const auto& shown) { return !menuUp(shown); }));
    // Both panes are captured afresh at each poll, so a repaint still under way is not a failure.
    // EXPECT rather than ASSERT lets the cleanup and the remaining rows run.
    EXPECT_TRUE(tmux.WaitUntil([&](const auto&) { return screen(0) == screen(1); }))
        << screen(0) << "\nwanted\n"
        << screen(1);
    // Frees the name main, which the next row's session takes again.
    tmux.Run("kill-session -t main");
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
  }
}

}  // namespace
}  // namespace zcg::terminal
