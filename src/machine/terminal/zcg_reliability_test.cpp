#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>

#include "machine/terminal/relay/shadow_link.h"
#include "machine/terminal/testing/terminal_model.h"
#include "machine/terminal/testing/tmux_server.h"
#include "machine/terminal/testing/zcg_steps.h"
#include "machine/terminal/testing/zcg_under_test.h"

// What ZCG can neither see nor prevent: an application that leaves a string
// open, a shadow lost so often that none runs for a while, a stop from
// outside. Each row runs an application that draws a whole screen, goes
// through one of them with the pop-up, and compares the whole screen after
// Quit with what a terminal shows from the application's own bytes, without
// ZCG: through the model terminal, a second libvterm fed those bytes; through
// tmux, a second window that runs the application alone.
namespace zcg::terminal {
namespace {

using std::chrono::milliseconds;

// Every row written to its last column but one in a colour of its own, so
// that a cell blanked, or left over from the pop-up, shows; the cursor in the
// middle, so that the window is the whole screen.
std::string ApplicationScreen() {
  std::string screen = "\x1b[H\x1b[2J";
  for (int row = 1; row <= kRows; ++row) {
    std::string text = "row " + std::to_string(row) + " ";
    while (text.size() < kColumns - 1) text += static_cast<char>('a' + (text.size() + row) % 26);
    screen += "\x1b[" + std::to_string(row) + ";1H\x1b[3" + std::to_string(row % 7 + 1) + "m" +
              text + "\x1b[m";
  }
  return screen + "\x1b[12;40H";
}

constexpr std::string_view kStringEnd = "\x1b\\";
constexpr std::string_view kLastWords = "\x1b[25;1Hdone";

// The application: draws its screen, writes `open` (a string it leaves
// open, or nothing) and waits for the file `go`; then ends the string, draws
// again if the size changed meanwhile, and writes its last words. Wherever it
// is not inside its string it draws all it shows again at each change of
// size, as a full-screen program does (ZCG asks for that after a restart, a
// stop, or a wake that found the terminal's cursor elsewhere). Its argument
// names the files it leaves behind.
constexpr std::string_view kApplication = R"(me=$1
shows=draw
redraw=0
trap 'redraw=1' WINCH
idle() {
  until [ -e "$1" ]; do
    sleep 0.02
    if [ "$2" = draws ] && [ $redraw = 1 ]; then redraw=0; cat $shows; fi
  done
}
cat draw open; touch "drawn-$me"
if [ -s open ]; then idle go; else idle go draws; fi
cat close; if [ $redraw = 1 ]; then redraw=0; cat draw; fi
cat last; shows="draw last"; touch "closed-$me"
idle end draws
)";

void WriteFile(const std::string& path, std::string_view text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

void WriteApplication(const std::string& directory, std::string_view open) {
  WriteFile(directory + "/app", kApplication);
  WriteFile(directory + "/draw", ApplicationScreen());
  WriteFile(directory + "/open", open);
  WriteFile(directory + "/close", open.empty() ? "" : kStringEnd);
  WriteFile(directory + "/last", kLastWords);
}

// What a terminal shows from the application's bytes alone.
struct Reference {
  TerminalModel model{kRows, kColumns};
  explicit Reference(std::string_view open) {
    model.Feed(ApplicationScreen());
    model.Feed(open);
  }
  void Closed(std::string_view open) {
    model.Feed(open.empty() ? "" : kStringEnd);
    model.Feed(kLastWords);
  }
};

enum class Through { kModel, kTmux };

enum class Case {
  kWakeInAString,     // the hot key while the string is open
  kRestartInAString,  // the shadow lost while it is open
  kWakeInThePause,    // the hot key while no shadow runs
  kStopAsleep,        // SIGSTOP and SIGCONT, text written meanwhile
  kStopAwake,         // the same with the menu up
};

struct Row {
  const char* label;
  Through through;
  Case what;
  std::string_view open;
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.label; }

// --- Through the model terminal ---

bool ShowsTheReference(ZcgUnderTest& zcg, const Reference& reference) {
  return zcg.Terminal().Screen() == reference.model.Screen() &&
         zcg.Terminal().CursorNow() == reference.model.CursorNow();
}

void ExpectTheReference(ZcgUnderTest& zcg, const Reference& reference) {
  zcg.WaitUntil([&] { return ShowsTheReference(zcg, reference); });
  EXPECT_TRUE(SameScreen(reference.model.Screen(), zcg.Terminal().Screen()))
      << zcg.Terminal().ScreenText();
  EXPECT_EQ(zcg.Terminal().CursorNow(), reference.model.CursorNow());
}

void StartApplication(ZcgUnderTest& zcg, std::string_view open) {
  ASSERT_NO_FATAL_FAILURE(WaitForPrompt(zcg));
  WriteApplication(zcg.Directory(), open);
  RunCommand(zcg, "bash app zcg");
  ASSERT_TRUE(zcg.WaitUntil([&] { return Exists(zcg.Directory() + "/drawn-zcg"); }));
  zcg.WaitForQuiet();
}

// The shadow killed, and the next one awaited: true when it came, false
// when none runs (the starts were used up).
bool LoseTheShadow(ZcgUnderTest& zcg) {
  const std::optional<ProcessStamp> shadow = zcg.Shadow();
  if (!shadow) return false;
  kill(shadow->pid, SIGKILL);
  return zcg.WaitUntil(
      [&] {
        const std::optional<ProcessStamp> now = zcg.Shadow();
        return now && now->pid != shadow->pid;
      },
      milliseconds(2000));
}

void Stop(ZcgUnderTest& zcg) {
  zcg.Signal(SIGSTOP);
  ASSERT_TRUE(zcg.WaitForStop());
  // What the shell that started zcg writes while it is stopped.
  zcg.Terminal().Feed("\r\n$ jobs\r\n[1]+  Stopped                 zcg\r\n$ fg\r\nzcg\r\n");
  zcg.Signal(SIGCONT);
}

// Lost while the string is open, the shadow takes the screen with it: the
// next one starts on a blank screen, which the application draws again once
// it has ended its string.
void RunThroughTheModel(const Row& row) {
  ZcgUnderTest zcg;
  ASSERT_NO_FATAL_FAILURE(StartApplication(zcg, row.open));
  Reference reference(row.open);
  const auto closeTheString = [&] {
    WriteFile(zcg.Directory() + "/go", "");
    ASSERT_TRUE(zcg.WaitUntil([&] { return Exists(zcg.Directory() + "/closed-zcg"); }));
    reference.Closed(row.open);
  };
  switch (row.what) {
    case Case::kWakeInAString:
      ASSERT_TRUE(ShowsTheReference(zcg, reference)) << zcg.Terminal().ScreenText();
      ASSERT_NO_FATAL_FAILURE(OpenMenu(zcg));
      ASSERT_NO_FATAL_FAILURE(ChooseQuit(zcg));
      ExpectTheReference(zcg, reference);
      ASSERT_NO_FATAL_FAILURE(closeTheString());
      break;
    case Case::kRestartInAString: {
      ASSERT_TRUE(LoseTheShadow(zcg));
      zcg.WaitForQuiet();
      const DisplayCells cleared = zcg.Terminal().Screen();
      ASSERT_NO_FATAL_FAILURE(OpenMenu(zcg));
      ASSERT_NO_FATAL_FAILURE(ChooseQuit(zcg));
      EXPECT_TRUE(SameScreen(cleared, zcg.Terminal().Screen())) << zcg.Terminal().ScreenText();
      ASSERT_NO_FATAL_FAILURE(closeTheString());
      break;
    }
    case Case::kWakeInThePause: {
      int losses = 0;
      while (LoseTheShadow(zcg)) ASSERT_LT(++losses, 10) << "the starts are rationed";
      ASSERT_FALSE(zcg.Shadow());
      ExpectTheReference(zcg, reference);
      const std::size_t from = zcg.Output().size();
      zcg.Type(kAltP);
      ASSERT_TRUE(zcg.WaitUntil([&] { return zcg.Output().find('\a', from) != std::string::npos; }))
          << "the bell";
      zcg.WaitForQuiet();
      EXPECT_FALSE(MenuIsUp(zcg.Terminal())) << "nothing drawn";
      ExpectTheReference(zcg, reference);
      ASSERT_TRUE(zcg.WaitUntil([&] { return zcg.Shadow().has_value(); }, milliseconds(8000)))
          << "the next start";
      break;
    }
    case Case::kStopAsleep:
      ASSERT_NO_FATAL_FAILURE(Stop(zcg));
      break;
    case Case::kStopAwake:
      ASSERT_NO_FATAL_FAILURE(OpenMenu(zcg));
      ASSERT_NO_FATAL_FAILURE(Stop(zcg));
      ASSERT_TRUE(zcg.WaitUntil([&] { return MenuIsUp(zcg.Terminal()); }))
          << zcg.Terminal().ScreenText();
      ASSERT_NO_FATAL_FAILURE(ChooseQuit(zcg));
      break;
  }
  ExpectTheReference(zcg, reference);
  zcg.WaitForQuiet();
  ASSERT_NO_FATAL_FAILURE(OpenMenu(zcg));
  ASSERT_NO_FATAL_FAILURE(ChooseQuit(zcg));
  ExpectTheReference(zcg, reference);
  WriteFile(zcg.Directory() + "/end", "");
}

// --- Through tmux ---

// Window 0 runs zcg, which runs the application; window 1 runs the
// application alone. Both are 80 x 25.
class TmuxRun {
 public:
  explicit TmuxRun(std::string_view open)
      : directory_(std::filesystem::temp_directory_path() /
                   ("zcg-reliability-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(directory_);
    WriteFile(directory_ + "/shell", "#!/bin/sh\nexec /bin/bash --norc --noprofile\n");
    std::filesystem::permissions(directory_ + "/shell", std::filesystem::perms::owner_all);
    WriteApplication(directory_, open);
    const std::string environment = "env -i PATH=/usr/bin:/bin HOME=" + directory_ +
                                    " LC_ALL=C.UTF-8 TERM=screen SHELL=" + directory_ +
                                    "/shell PS1='$ ' INPUTRC=/dev/null HISTFILE=/dev/null ";
    tmux_.Run("new-session -d -s main -x 80 -y 25 -c " + directory_ + " \"" + environment +
              ZcgUnderTest::Binary() + "; sleep 60\" \\; set -g status off");
    tmux_.Run("new-window -d -t main:1 -c " + directory_ + " \"" + environment +
              "bash app alone; sleep 60\"");
  }
  ~TmuxRun() {
    WriteFile(directory_ + "/end", "");
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }

  TmuxServer& Tmux() { return tmux_; }
  const std::string& Directory() const { return directory_; }

  // Pane `window`'s cells with their colours, and its cursor.
  std::string Screen(int window) const {
    const std::string target = "main:" + std::to_string(window);
    return tmux_.Run("capture-pane -p -e -t " + target) +
           tmux_.Run("display -p -t " + target + " '#{cursor_y},#{cursor_x}'");
  }
  bool SameScreens() const { return Screen(0) == Screen(1); }

  // Kills the shadow of the zcg in window 0 and waits for the next.
  bool LoseTheShadow() const {
    const std::optional<ProcessStamp> shadow = ShadowOfZcg();
    if (!shadow) return false;
    kill(shadow->pid, SIGKILL);
    return tmux_.WaitUntil([&](const auto&) {
      const std::optional<ProcessStamp> now = ShadowOfZcg();
      return now && now->pid != shadow->pid;
    });
  }

  bool WaitForFile(const std::string& name) const {
    return tmux_.WaitUntil([&](const auto&) { return Exists(directory_ + "/" + name); });
  }

 private:
  // Only a process below this server's pane: never another run's shadow.
  std::optional<ProcessStamp> ShadowOfZcg() const {
    const std::string answer = tmux_.Run("display -p -t main:0 '#{pane_pid}'");
    if (answer.empty() || answer.find_first_not_of("0123456789\n") != std::string::npos)
      return std::nullopt;
    const pid_t pane = std::atoi(answer.c_str());
    if (pane <= 1) return std::nullopt;
    for (const ProcessStamp& process : DescendantsOf(pane))
      if (process.name == ShadowLink::kName) return process;
    return std::nullopt;
  }

  std::string directory_;
  TmuxServer tmux_;
};

bool MenuIn(const std::vector<std::string>& rows) {
  for (const std::string& row : rows)
    if (row.find("│  Main Menu  │") != std::string::npos) return true;
  return false;
}

void RunThroughTmux(const Row& row) {
  if (!TmuxServer::Installed()) GTEST_SKIP() << "tmux is absent";
  TmuxRun run(row.open);
  TmuxServer& tmux = run.Tmux();
  ASSERT_TRUE(tmux.WaitUntil([](const auto& rows) { return rows[5] == "$"; })) << run.Screen(0);
  tmux.Keys("'bash app zcg' Enter");
  ASSERT_TRUE(run.WaitForFile("drawn-zcg") && run.WaitForFile("drawn-alone"));
  ASSERT_TRUE(tmux.WaitUntil([&](const auto&) { return run.SameScreens(); }))
      << run.Screen(0) << "\nwanted\n"
      << run.Screen(1);

  const auto wakeAndQuit = [&] {
    tmux.Keys("M-p");
    ASSERT_TRUE(tmux.WaitUntil(MenuIn)) << run.Screen(0);
    tmux.Keys("Up Enter");
    ASSERT_TRUE(tmux.WaitUntil([](const auto& rows) { return !MenuIn(rows); }));
  };
  const auto expectTheApplicationsScreen = [&] {
    EXPECT_TRUE(tmux.WaitUntil([&](const auto&) { return run.SameScreens(); }))
        << run.Screen(0) << "\nwanted\n"
        << run.Screen(1);
  };
  if (row.what == Case::kRestartInAString) {
    // The string held the reset back in tmux, which left the screen as it
    // was under a shadow that knew it blank.
    ASSERT_TRUE(run.LoseTheShadow());
    const auto blank = [](const auto& rows) {
      return std::all_of(rows.begin(), rows.end(), [](const auto& r) { return r.empty(); });
    };
    EXPECT_TRUE(tmux.WaitUntil(blank)) << run.Screen(0);
    ASSERT_NO_FATAL_FAILURE(wakeAndQuit());
    EXPECT_TRUE(tmux.WaitUntil(blank)) << run.Screen(0);
  } else {
    ASSERT_NO_FATAL_FAILURE(wakeAndQuit());
    expectTheApplicationsScreen();
  }

  WriteFile(run.Directory() + "/go", "");
  ASSERT_TRUE(run.WaitForFile("closed-zcg") && run.WaitForFile("closed-alone"));
  expectTheApplicationsScreen();
  ASSERT_NO_FATAL_FAILURE(wakeAndQuit());
  expectTheApplicationsScreen();
}

class ReliabilityTest : public testing::TestWithParam<Row> {};

TEST_P(ReliabilityTest, TheScreenAfterQuitIsTheApplications) {
  const Row& row = GetParam();
  if (row.through == Through::kModel) {
    RunThroughTheModel(row);
  } else {
    RunThroughTmux(row);
  }
}

constexpr std::string_view kDcs = "\x1bP$q";
constexpr std::string_view kOsc = "\x1b]2;a title";
constexpr std::string_view kApc = "\x1b_an application's own";
constexpr std::string_view kSixel = "\x1bPq#0;2;0;0;0~~";

INSTANTIATE_TEST_SUITE_P(
    Reliability, ReliabilityTest,
    testing::Values(Row{"ADcsInTheModel", Through::kModel, Case::kWakeInAString, kDcs},
                    Row{"AnOscInTheModel", Through::kModel, Case::kWakeInAString, kOsc},
                    Row{"AnApcInTheModel", Through::kModel, Case::kWakeInAString, kApc},
                    Row{"ASixelInTheModel", Through::kModel, Case::kWakeInAString, kSixel},
                    Row{"ADcsInTmux", Through::kTmux, Case::kWakeInAString, kDcs},
                    Row{"AnOscInTmux", Through::kTmux, Case::kWakeInAString, kOsc},
                    Row{"AnApcInTmux", Through::kTmux, Case::kWakeInAString, kApc},
                    Row{"ASixelInTmux", Through::kTmux, Case::kWakeInAString, kSixel},
                    Row{"ARestartInAnOsc", Through::kModel, Case::kRestartInAString, kOsc},
                    Row{"ARestartInADcs", Through::kModel, Case::kRestartInAString, kDcs},
                    Row{"ARestartInADcsInTmux", Through::kTmux, Case::kRestartInAString, kDcs},
                    Row{"AWakeWhileNoShadowRuns", Through::kModel, Case::kWakeInThePause, ""},
                    Row{"AStopFromOutsideAsleep", Through::kModel, Case::kStopAsleep, ""},
                    Row{"AStopFromOutsideAwake", Through::kModel, Case::kStopAwake, ""}),
    [](const testing::TestParamInfo<Row>& row) { return std::string(row.param.label); });

}  // namespace
}  // namespace zcg::terminal
