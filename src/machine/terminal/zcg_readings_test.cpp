#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "machine/terminal/testing/tmux_server.h"
#include "machine/terminal/testing/zcg_steps.h"
#include "machine/terminal/testing/zcg_under_test.h"

// What Quit paints back where the terminal and the shadow's emulator could
// read the application's output apart, and the forms it paints it in.
namespace zcg::terminal {
namespace {

// The SGR sequences that stand right before `text` in `bytes`, from the last
// of them back to the first byte that is not one.
std::string PenBefore(std::string_view bytes, std::string_view text) {
  std::size_t end = bytes.find(text);
  if (end == std::string_view::npos) return "(not written)";
  std::size_t begin = end;
  while (begin > 0 && bytes[begin - 1] == 'm') {
    const std::size_t escape = bytes.rfind("\x1b[", begin - 1);
    if (escape == std::string_view::npos) break;
    const std::string_view inside = bytes.substr(escape + 2, begin - 1 - (escape + 2));
    if (inside.find_first_not_of("0123456789;:") != std::string_view::npos) break;
    begin = escape;
  }
  return std::string(bytes.substr(begin, end - begin));
}

// Each attribute goes back in the form the application wrote it, in a
// sequence of its own; the reset the application wrote before it is one of
// its own too, never joined to what follows.
TEST(ZcgGiveBack, WritesEachAttributeInTheFormTheApplicationWrote) {
  const struct Row {
    const char* label;
    const char* written;  // after a reset of its own
    const char* text;
    const char* givenBack;  // after a reset, if one is needed
  } rows[] = {
      {"a double underline as 21", "\\033[21m", "aaaa", "\x1b[21m"},
      {"a double underline as 4:2", "\\033[4:2m", "bbbb", "\x1b[4:2m"},
      {"a curly underline, 4:3", "\\033[4:3m", "cccc", "\x1b[4:3m"},
      {"4;3 with semicolons: an underline and italic", "\\033[4;3m", "dddd", "\x1b[3m\x1b[4m"},
      {"58 with colons", "\\033[4;58:5:196m", "eeee", "\x1b[4m\x1b[58:5:196m"},
      {"58 with semicolons", "\\033[4;58;5;196m", "ffff", "\x1b[4m\x1b[58;5;196m"},
      {"58 in true colour with colons", "\\033[4;58:2::10:20:30m", "gggg",
       "\x1b[4m\x1b[58:2::10:20:30m"},
      {"an index with colons", "\\033[38:5:196m", "iiii", "\x1b[38:5:196m"},
      {"true colour with colons and the colour space", "\\033[48:2::1:2:3m", "jjjj",
       "\x1b[48:2::1:2:3m"},
      {"true colour with colons, no colour space", "\\033[48:2:1:2:3m", "kkkk", "\x1b[48:2:1:2:3m"},
      {"a foreground in true colour with colons, no colour space", "\\033[38:2:7:8:9m", "llll",
       "\x1b[38:2:7:8:9m"},
      {"58 in true colour with colons, no colour space", "\\033[4;58:2:10:20:30m", "pppp",
       "\x1b[4m\x1b[58:2:10:20:30m"},
      {"58 in true colour with semicolons", "\\033[4;58;2;10;20;30m", "nnnn",
       "\x1b[4m\x1b[58;2;10;20;30m"},
      {"ten parameters of true colour", "\\033[38;2;1;2;3;48;2;4;5;6m", "hhhh",
       "\x1b[38;2;1;2;3m\x1b[48;2;4;5;6m"},
  };
  ZcgUnderTest zcg;
  WaitForPrompt(zcg);
  std::string command = "clear; printf '";
  // Two to a row, under the menu's box.
  int cell = 0;
  for (const Row& row : rows) {
    command += "\\033[" + std::to_string(11 + cell / 2) + ";" + (cell % 2 == 0 ? "34" : "40") +
               "H\\033[m" + row.written + row.text;
    ++cell;
  }
  command += "\\033[m\\033[22;1H'";
  RunCommand(zcg, command);
  ASSERT_TRUE(zcg.WaitForText("hhhh")) << zcg.Terminal().ScreenText();
  ASSERT_TRUE(zcg.WaitForText("kkkk")) << zcg.Terminal().ScreenText();
  zcg.WaitForQuiet();
  ASSERT_NO_FATAL_FAILURE(OpenMenu(zcg));
  const std::size_t quitFrom = zcg.Output().size();
  ASSERT_NO_FATAL_FAILURE(ChooseQuit(zcg));
  ASSERT_TRUE(zcg.WaitUntil([&] { return !MenuIsUp(zcg.Terminal()); }));
  zcg.WaitForQuiet();
  const std::string back = zcg.Output().substr(quitFrom);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    std::string pen = PenBefore(back, row.text);
    if (pen.starts_with("\x1b[m")) pen.erase(0, 3);
    EXPECT_EQ(pen, row.givenBack) << testing::PrintToString(PenBefore(back, row.text));
  }
  EXPECT_EQ(back.find("\x1b[0;"), std::string::npos) << "no reset joined to what follows";
}

// Where libvterm 0.1.4 reads a sequence otherwise than the terminal, the
// screen after Quit is still the terminal's: the same bytes, with and
// without the pop-up between them, show the same screen and cursor. The
// model terminal reads them as tmux does. The application waits for the
// file "go" at the point where the pop-up comes; `after` is written once it
// is there.
TEST(ZcgReadings, QuitPaintsWhatTheTerminalShowsWhereLibvtermReadsOtherwise) {
  const struct Row {
    const char* label;
    const char* before;
    const char* after;
  } rows[] = {
      {"DECCOLM", "clear; seq 1 5; printf '\\033[12;34Hunder\\033[?3l'; echo after", ""},
      {"mode 47",
       "echo main; printf '\\033[?47h\\033[12;34H'; seq 100 104 | tr '\\n' ' '; "
       "printf '\\033[?47l'",
       ""},
      {"DECRC restores the character set DECSC saved",
       "printf '\\033[12;34H\\033(0\\0337\\033(B\\0338qqqq\\033(B\\n'", ""},
      {"DECSCNM", "printf '\\033[?5h\\033[12;34Hx\\033[7my\\033[m\\n'", "printf '\\033[?5l'"},
      {"the UK set", "printf '\\033[12;34H\\033(A#\\033(B#\\n'", ""},
      {"a pending wrap at the end of a row of double width",
       "printf '\\033[12;1H\\033#6'; printf \"%*s\" 40 \"\" | tr \" \" x", "printf 'Y\\n'"},
      {"rows of double width and height",
       "printf '\\033[11;1H\\033#6double width, forty characters to the end\\n"
       "\\033#3double height\\n\\033#4double height\\n'",
       ""},
      {"a pending wrap after an erase in the last column",
       "printf \"%*s\\033[K\" $COLUMNS \"\" | tr \" \" x", "printf 'Y\\n'"},
  };
  const auto run = [](const Row& row, bool popUp, DisplayCells& screen,
                      TerminalModel::Cursor& cursor) {
    ZcgUnderTest zcg;
    WaitForPrompt(zcg);
    const std::string go = zcg.Directory() + "/go";
    RunCommand(zcg, std::string(row.before) + "; until [ -e \"$HOME/go\" ]; do sleep 0.05; done; " +
                        (*row.after ? row.after : ":") + "; echo done-$((6*7))");
    zcg.WaitForQuiet();
    if (popUp) {
      ASSERT_NO_FATAL_FAILURE(OpenMenu(zcg));
      // In its own colours, whatever the screen's mode.
      for (int shown = 0; shown < kRows; ++shown) {
        if (zcg.Terminal().RowText(shown + 1).find("Main Menu") != std::string::npos) {
          EXPECT_FALSE(zcg.Terminal().Cell(shown, 40).style.reverse);
        }
      }
      ASSERT_NO_FATAL_FAILURE(ChooseQuit(zcg));
      ASSERT_TRUE(zcg.WaitUntil([&] { return !MenuIsUp(zcg.Terminal()); }));
    }
    std::ofstream{go};
    ASSERT_TRUE(zcg.WaitForText("done-42")) << zcg.Terminal().ScreenText();
    zcg.WaitForQuiet();
    screen = zcg.Terminal().Screen();
    // A pending wrap is set again only by writing its cell again, and an
    // erased one is written as a space, which shows the same.
    for (DisplayCell& cell : screen)
      if (cell.chars[0] == U' ' && cell.chars[1] == 0) cell.chars[0] = 0;
    cursor = zcg.Terminal().CursorNow();
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    DisplayCells want, got;
    TerminalModel::Cursor wantCursor, gotCursor;
    EXPECT_NO_FATAL_FAILURE(run(row, false, want, wantCursor));
    EXPECT_NO_FATAL_FAILURE(run(row, true, got, gotCursor));
    EXPECT_TRUE(SameScreen(want, got));
    EXPECT_EQ(gotCursor, wantCursor);
  }
}

// The same through tmux, which reads each of these as libvterm does not:
// window 0 runs zcg, and the application under it, window 1 the
// application alone, each 80 x 25, and the two panes' cells, colours and
// cursor must match after Quit.
TEST(ZcgReadings, QuitPaintsWhatTmuxShowsWhereLibvtermReadsOtherwise) {
  if (!TmuxServer::Installed()) GTEST_SKIP() << "tmux is absent";
  const struct Row {
    const char* label;
    const char* before;
    const char* after;
  } rows[] = {
      {"DECCOLM", "seq 1 5; printf '\\033[12;34Hunder\\033[?3l'; echo after", ""},
      {"mode 47",
       "echo main; printf '\\033[?47h\\033[12;34H'; seq 100 104 | tr '\\n' ' '; "
       "printf '\\033[?47l'",
       ""},
      {"DECSCNM", "printf '\\033[?5h\\033[12;34Hx\\033[7my\\033[m\\n'", "printf '\\033[?5l'"},
      {"the UK set", "printf '\\033[12;34H\\033(A#\\033(B#\\n'", ""},
      // tmux keeps the character under the erase, which libvterm erases:
      // here the two agree, and only the wrap is seen.
      {"a pending wrap after an erase in the last column",
       "printf '\\033[12;1H'; printf \"%*s\" 79 \"\" | tr \" \" x; printf ' \\033[K'",
       "printf 'Y\\n'"},
  };
  // tmux keeps the line-drawing set's cells as "q" in that set, where the
  // give-back writes the character they show, so DECRC's row is the model's
  // alone. A row's last cells and the pen after them are written out after
  // Quit, where tmux left them unwritten: its capture puts the pen's end on
  // the next line for those; it is moved there for the others too.
  const auto sameLines = [](std::string text) {
    std::string out;
    std::size_t at = 0;
    for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
      std::string_view line(text.data() + at, end - at);
      std::size_t keep = line.size();
      while (keep > 0 && line[keep - 1] == 'm') {
        const std::size_t escape = line.rfind('\x1b', keep - 1);
        if (escape == std::string_view::npos) break;
        keep = escape;
      }
      out += std::string(line.substr(0, keep)) + "\n" + std::string(line.substr(keep));
    }
    return out + text.substr(at);
  };
  TmuxServer tmux;
  int rowNumber = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const std::string directory =
        std::filesystem::temp_directory_path() /
        ("zcg-readings-" + std::to_string(getpid()) + "-" + std::to_string(++rowNumber));
    std::filesystem::create_directories(directory);
    std::ofstream(directory + "/shell") << "#!/bin/sh\nexec /bin/bash --norc --noprofile\n";
    std::filesystem::permissions(directory + "/shell", std::filesystem::perms::owner_all);
    // Each waits for its own "go"; the end holds the pane still.
    std::ofstream(directory + "/app")
        << "clear; " << row.before << "; until [ -e \"go-$1\" ]; do sleep 0.05; done; "
        << (*row.after ? row.after : ":") << "; echo done-$((6*7)); sleep 60\n";
    const std::string environment = "env -i PATH=/usr/bin:/bin HOME=" + directory +
                                    " LC_ALL=C.UTF-8 TERM=screen SHELL=" + directory +
                                    "/shell PS1='$ ' INPUTRC=/dev/null HISTFILE=/dev/null ";
    tmux.Run("new-session -d -s main -x 80 -y 25 -c " + directory + " \"" + environment +
             ZcgUnderTest::Binary() + "; sleep 60\" \\; set -g status off");
    tmux.Run("new-window -d -t main:1 -c " + directory + " \"" + environment +
             "bash app alone; sleep 60\"");
    const auto screen = [&](int window) {
      const std::string target = "main:" + std::to_string(window);
      return sameLines(tmux.Run("capture-pane -p -e -t " + target)) +
             tmux.Run("display -p -t " + target + " '#{cursor_y},#{cursor_x}'");
    };
    const auto menuUp = [](const std::vector<std::string>& shown) {
      for (const std::string& line : shown)
        if (line.find("│  Main Menu  │") != std::string::npos) return true;
      return false;
    };
    ASSERT_TRUE(tmux.WaitUntil([](const auto& shown) { return shown[5] == "$"; })) << screen(0);
    tmux.Keys("'bash app zcg' Enter");
    ASSERT_TRUE(tmux.WaitUntil([](const auto& shown) { return shown[1] != "$ bash app zcg"; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    tmux.Keys("M-p");
    ASSERT_TRUE(tmux.WaitUntil(menuUp)) << screen(0);
    tmux.Keys("Up Enter");
    ASSERT_TRUE(tmux.WaitUntil([&](const auto& shown) { return !menuUp(shown); }));
    std::ofstream(directory + "/go-zcg");
    std::ofstream(directory + "/go-alone");
    const auto done = [](const auto& shown) {
      for (const std::string& line : shown)
        if (line.find("done-42") != std::string::npos) return true;
      return false;
    };
    EXPECT_TRUE(tmux.WaitUntil(done, "main:0") && tmux.WaitUntil(done, "main:1"));
    EXPECT_TRUE(tmux.WaitUntil([&](const auto&) { return screen(0) == screen(1); }))
        << screen(0) << "\nwanted\n"
        << screen(1);
    tmux.Run("kill-session -t main");
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
  }
}

}  // namespace
}  // namespace zcg::terminal
