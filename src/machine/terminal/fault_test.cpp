#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <vterm.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <span>
#include <sstream>
#include <utility>

#include "machine/terminal/testing/zcg_steps.h"

// Faults from outside, through a pseudo-terminal: signals, the shell's
// death, resizes, floods, a large paste and a terminal that hangs up. zcg
// either carries on or ends cleanly, and loses nothing of the user's.
namespace zcg::terminal {
namespace {

using std::chrono::milliseconds;

constexpr std::string_view kChartRow = "│0   ☺ ☻ ♥ ♦ ♣ ♠ • ◘ ○ ◙ ♂ ♀ ♪ ♫ ☼│";

// The run's directory is HOME, TMPDIR and the working directory in one:
// where a swap file would go.
std::set<std::string> Entries(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    names.insert(entry.path().filename());
  return names;
}

const std::set<std::string> kOnlyTheShellScript = {"shell"};

testing::AssertionResult AllGone(const std::vector<ProcessStamp>& processes) {
  std::string left;
  for (const ProcessStamp& process : processes)
    if (!Gone(process)) left += " " + process.name + " (" + std::to_string(process.pid) + ")";
  if (left.empty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "still running:" << left;
}

// So that a failing test leaves nothing running.
void KillLeftovers(const std::vector<ProcessStamp>& processes) {
  for (const ProcessStamp& process : processes)
    if (!Gone(process)) kill(process.pid, SIGKILL);
}

// A row's label as a test's name, for the rows that read as words: each
// word capitalised and the words run together, so "hung by SIGSTOP" is
// HungBySIGSTOP.
std::string NameOf(std::string_view label) {
  std::string name;
  bool wordStart = true;
  for (const char c : label) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
      wordStart = true;
      continue;
    }
    name += wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    wordStart = false;
  }
  return name;
}

template <typename Row>
std::string RowName(const testing::TestParamInfo<Row>& row) {
  return NameOf(row.param.label);
}

// A job of the shell's that only the shell's end ends.
void StartBackgroundJob(ZcgUnderTest& zcg) {
  RunCommand(zcg, "sleep 1000 & echo started-$((6*7))");
  ASSERT_TRUE(zcg.WaitForText("started-42")) << zcg.Terminal().ScreenText();
}

// --- Ending signals ---

struct EndingSignal {
  std::string label;
  int signal;
  bool awake;  // the menu up, else asleep at the prompt
};

void EndBy(const EndingSignal& row) {
  ZcgUnderTest zcg;
  ASSERT_NO_FATAL_FAILURE(WaitForPrompt(zcg));
  ASSERT_NO_FATAL_FAILURE(SetApplicationKeyModes(zcg));
  ASSERT_NO_FATAL_FAILURE(StartBackgroundJob(zcg));
  DisplayCells screen;
  if (row.awake) {
    // A screen full of colours, so that what puts it back is long.
    RunCommand(zcg,
               "clear; for i in $(seq 24); do printf '\\033[3%d;4%dmline %d \\342\\224\\200%.0s' "
               "$((i % 8)) $(((i + 3) % 8)) $i $(seq 10); printf '\\033[m\\n'; done");
    ASSERT_TRUE(zcg.WaitForText("line 24 ")) << zcg.Terminal().ScreenText();
    zcg.WaitForQuiet();
    screen = zcg.Terminal().Screen();
    ASSERT_NO_FATAL_FAILURE(OpenMenu(zcg));
  }
  const std::vector<ProcessStamp> below = zcg.Descendants();
  ASSERT_GE(below.size(), 2u) << "the shell and its job";
  EXPECT_EQ(Entries(zcg.Directory()), kOnlyTheShellScript) << "the program's state is in memory";

  zcg.Signal(row.signal);
  const std::optional<int> status = zcg.WaitForExit();
  ASSERT_TRUE(status) << zcg.Terminal().ScreenText();
  zcg.WaitForQuiet(milliseconds(50));
  if (SanitizerReports(row.signal)) {
    // The report comes after the terminal is given back, so it shows on the
    // user's screen, and the sanitizer ends the process itself.
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) != 0) << *status;
    EXPECT_NE(zcg.Output().find("AddressSanitizer"), std::string::npos) << "the report shown";
    EXPECT_FALSE(zcg.Terminal().AltScreen());
    EXPECT_TRUE(SameSettings(zcg.SettingsAtStart(), zcg.Settings()));
  } else {
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == row.signal) << *status;
    ExpectGivenBack(zcg);
    EXPECT_EQ(zcg.Encode([](TerminalModel& t) { t.PressKey(VTERM_KEY_UP); }), "\x1bOA")
        << "the shell's modes are the shell's";
    if (row.awake) {
      EXPECT_TRUE(SameScreen(screen, zcg.Terminal().Screen())) << "the screen under the pop-up";
    }
  }
  EXPECT_TRUE(zcg.WaitUntil([&] { return bool(AllGone(below)); })) << AllGone(below);
  KillLeftovers(below);
  EXPECT_EQ(Entries(zcg.Directory()), kOnlyTheShellScript) << "nothing left behind";
}

void PrintTo(const EndingSignal& row, std::ostream* out) { *out << row.label; }

class EndingSignalTest : public testing::TestWithParam<EndingSignal> {};

TEST_P(EndingSignalTest, GivesEverythingBack) { EndBy(GetParam()); }

// Every signal whose default action ends a process, asleep; the common ones
// awake too; the first and last real-time signals stand for the rest.
std::vector<EndingSignal> EndingSignals() {
  std::vector<EndingSignal> rows;
  for (const int signal : {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                           SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGALRM, SIGTERM, SIGSTKFLT,
                           SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS})
    rows.push_back({std::string("SIG") + sigabbrev_np(signal) + "Asleep", signal, false});
  rows.push_back({"SIGRTMINAsleep", SIGRTMIN, false});
  rows.push_back({"SIGRTMAXAsleep", SIGRTMAX, false});
  for (const int signal : {SIGTERM, SIGHUP, SIGINT})
    rows.push_back({std::string("SIG") + sigabbrev_np(signal) + "Awake", signal, true});
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Faults, EndingSignalTest, testing::ValuesIn(EndingSignals()),
                         [](const testing::TestParamInfo<EndingSignal>& row) {
                           return row.param.label;
                         });

// --- The shell killed ---

struct ShellKilled {
  const char* label;
  bool awake;
};

void PrintTo(const ShellKilled& row, std::ostream* out) { *out << row.label; }

class ShellKilledTest : public testing::TestWithParam<ShellKilled> {};

// Asleep, the shell's end is zcg's at once; awake, the program carries on
// until the user leaves it, and the sleep that follows ends zcg.
TEST_P(ShellKilledTest, EndsZcgCleanly) {
  const bool awake = GetParam().awake;
  ZcgUnderTest zcg;
  ASSERT_NO_FATAL_FAILURE(WaitForPrompt(zcg));
  ASSERT_NO_FATAL_FAILURE(SetApplicationKeyModes(zcg));
  if (awake) {
    ASSERT_NO_FATAL_FAILURE(OpenMenu(zcg));
  }
  const std::optional<ProcessStamp> shell = zcg.Shell();
  ASSERT_TRUE(shell);
  kill(shell->pid, SIGKILL);
  if (awake) {
    ASSERT_TRUE(zcg.WaitUntil([&] { return Gone(*shell); }));
    zcg.Type("\r");
    ASSERT_TRUE(zcg.WaitForText(kChartRow)) << zcg.Terminal().ScreenText();
    zcg.Type("x");
    ASSERT_TRUE(zcg.WaitUntil([&] { return MenuIsUp(zcg.Terminal()); }));
    ASSERT_NO_FATAL_FAILURE(ChooseQuit(zcg));
  }
  const std::optional<int> status = zcg.WaitForExit();
  ASSERT_TRUE(status) << zcg.Terminal().ScreenText();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  zcg.WaitForQuiet(milliseconds(50));
  ExpectGivenBack(zcg);
}

INSTANTIATE_TEST_SUITE_P(Faults, ShellKilledTest,
                         testing::Values(ShellKilled{"asleep", false}, ShellKilled{"awake", true}),
                         RowName<ShellKilled>);

// --- Output that stops inside a character ---

// The application pauses in the middle of a character, so that zcg reads
// its first bytes alone.
TEST(Faults, ACharacterTheApplicationWritesInTwoPartsShowsWhole) {
  ZcgUnderTest zcg;
  ASSERT_NO_FATAL_FAILURE(WaitForPrompt(zcg));
  RunCommand(zcg,
             "clear; printf 'A\\342'; sleep 0.2; printf '\\224\\202B\\342\\224'; sleep 0.2; "
             "printf '\\202C\\n'");
  EXPECT_TRUE(zcg.WaitUntil([&] { return zcg.Terminal().RowText(2) == "$"; }))
      << zcg.Terminal().ScreenText();
  EXPECT_EQ(zcg.Terminal().RowText(1), "A│B│C");
}

// The next pop-up opens and closes, and the shell still answers, its
// command and the answer where they belong: the cursor was given back
// where the shell's prompt is.
void ExpectThePopUpAndTheShellToWork(ZcgUnderTest& zcg) {
  ASSERT_NO_FATAL_FAILURE(OpenMenu(zcg));
  ASSERT_NO_FATAL_FAILURE(ChooseQuit(zcg));
  RunCommand(zcg, "echo alive-$((6*7))");
  ASSERT_TRUE(zcg.WaitForText("alive-42")) << zcg.Terminal().ScreenText();
  bool inPlace = false;
  for (int row = 2; row <= kRows; ++row)
    inPlace = inPlace || (zcg.Terminal().RowText(row) == "alive-42" &&
                          zcg.Terminal().RowText(row - 1) == "$ echo alive-$((6*7))");
  EXPECT_TRUE(inPlace) << zcg.Terminal().ScreenText();
}

// --- The shadow that reads the output ---

struct ShadowFault {
  const char* label;
  int signal;
};

void PrintTo(const ShadowFault& row, std::ostream* out) { *out << row.label; }

class ShadowFaultTest : public testing::TestWithParam<ShadowFault> {};

// The process that parses the shell's output crashes or stops: zcg starts
// it afresh, the application draws its screen again, the shell is never
// touched, and the next pop-up opens.
TEST_P(ShadowFaultTest, CostsOnlyAFreshShadow) {
  const ShadowFault& row = GetParam();
  ZcgUnderTest zcg;
  ASSERT_NO_FATAL_FAILURE(WaitForPrompt(zcg));
  const std::optional<ProcessStamp> shell = zcg.Shell();
  const std::optional<ProcessStamp> shadow = zcg.Shadow();
  ASSERT_TRUE(shell && shadow);
  ASSERT_EQ(kill(shadow->pid, row.signal), 0);
  // A stopped shadow is found out once output waits for it: more than its
  // pipe holds.
  RunCommand(zcg, "seq 30000");
  ASSERT_TRUE(zcg.WaitUntil([&] {
    const std::optional<ProcessStamp> now = zcg.Shadow();
    return now && now->pid != shadow->pid && Gone(*shadow);
  })) << "a fresh shadow, the old one gone";
  RunCommand(zcg, "echo after-$((6*7))");
  ASSERT_TRUE(zcg.WaitForText("after-42")) << zcg.Terminal().ScreenText();
  EXPECT_FALSE(Gone(*shell));
  ExpectThePopUpAndTheShellToWork(zcg);
}

INSTANTIATE_TEST_SUITE_P(Faults, ShadowFaultTest,
                         testing::Values(ShadowFault{"crashed by SIGSEGV", SIGSEGV},
                                         ShadowFault{"hung by SIGSTOP", SIGSTOP}),
                         RowName<ShadowFault>);

// What the shadow may touch: its two pipes, under a seccomp filter (which
// the sanitizer build leaves out, for its reports' sake).
TEST(Faults, TheShadowHoldsOnlyItsPipesUnderAFilter) {
  ZcgUnderTest zcg;
  ASSERT_NO_FATAL_FAILURE(WaitForPrompt(zcg));
  const std::optional<ProcessStamp> shadow = zcg.Shadow();
  ASSERT_TRUE(shadow);
  const std::string proc = "/proc/" + std::to_string(shadow->pid);
  std::set<std::string> descriptors;
  for (const auto& entry : std::filesystem::directory_iterator(proc + "/fd"))
    descriptors.insert(entry.path().filename());
  std::ifstream status(proc + "/status");
  std::string seccomp;
  for (std::string line; std::getline(status, line);)
    if (line.rfind("Seccomp:", 0) == 0) seccomp = line;
  if (SanitizerReports(SIGSEGV)) {
    EXPECT_EQ(descriptors, (std::set<std::string>{"0", "1", "2"}));
  } else {
    EXPECT_EQ(descriptors, (std::set<std::string>{"0", "1"}));
    EXPECT_EQ(seccomp, "Seccomp:\t2");
  }
}

// --- Output the emulator crashed on ---

struct HostileOutput {
  const char* label;
  std::string command;  // writes the output
};

void PrintTo(const HostileOutput& row, std::ostream* out) { *out << row.label; }

class HostileOutputTest : public testing::TestWithParam<HostileOutput> {};

// libvterm 0.1.4 crashed on it, and the shell hung up with zcg. Both carry
// on, and the next pop-up opens.
TEST_P(HostileOutputTest, LeavesZcgAndTheShellRunning) {
  const HostileOutput& row = GetParam();
  ZcgUnderTest zcg;
  ASSERT_NO_FATAL_FAILURE(WaitForPrompt(zcg));
  RunCommand(zcg, row.command + "; echo after-$((6*7))");
  ASSERT_TRUE(zcg.WaitForText("after-42")) << zcg.Terminal().ScreenText();
  EXPECT_FALSE(zcg.WaitForExit(milliseconds(0)));
  ExpectThePopUpAndTheShellToWork(zcg);
}

// U+3099 `count` times: a combining mark libvterm counts as two columns.
std::string VoicedMarks(int count) {
  return "$(printf '\\xe3\\x82\\x99%.0s' {1.." + std::to_string(count) + "})";
}

INSTANTIATE_TEST_SUITE_P(Faults, HostileOutputTest,
                         testing::Values(HostileOutput{"a letter with forty voiced sound marks",
                                                       "printf \"a" + VoicedMarks(40) + "\\n\""},
                                         HostileOutput{
                                             "the marks after a return, with nothing to join",
                                             "printf \"x\\r" + VoicedMarks(41) + "\\n\""}),
                         RowName<HostileOutput>);

// --- A resize storm ---

// The page is opened and the terminal takes the sizes one after another as
// fast as they come, ten times over, each differing from the one before it
// or the kernel would not tell; ZCG sees only some of them. Back at 25 x 80
// the page is drawn again over whatever the terminal made of them, takes a
// key and is quit.
void StormUnderThePage(ZcgUnderTest& zcg, std::span<const std::pair<int, int>> sizes) {
  ASSERT_NO_FATAL_FAILURE(OpenMenu(zcg));
  zcg.Type("\r");
  ASSERT_TRUE(zcg.WaitForText(kChartRow));
  for (int round = 0; round < 10; ++round)
    for (const auto& [rows, columns] : sizes) zcg.Resize(rows, columns);
  zcg.Resize(30, 90);
  zcg.Resize(25, 80);
  zcg.Terminal().Feed("\x1b[H\x1b[2J");  // what the storm left is lost to a repaint
  ASSERT_TRUE(zcg.WaitForText(kChartRow)) << zcg.Terminal().ScreenText();
  zcg.Type("x");
  ASSERT_TRUE(zcg.WaitUntil([&] { return MenuIsUp(zcg.Terminal()); }));
  ASSERT_NO_FATAL_FAILURE(ChooseQuit(zcg));
}

// A size with fewer rows than the shell has lines down to its cursor pushes
// the top ones out, and one narrower than a line cuts it, on a terminal as
// on the shadow; a terminal that pads below does not get them back, and
// which of the storm's sizes the shadow took is a matter of timing. So the
// screen is given back exactly after a storm of sizes that keep all the
// shell wrote; one down to a single cell must leave ZCG and the shell
// running and nothing of the pop-up behind.
TEST(Faults, AResizeStormWhileAPageIsUpLeavesZcgRunning) {
  ZcgUnderTest zcg;
  ASSERT_NO_FATAL_FAILURE(WaitForPrompt(zcg));
  RunCommand(zcg, "echo before-$((6*7))");
  ASSERT_TRUE(zcg.WaitForText("before-42"));
  zcg.WaitForQuiet();
  const DisplayCells before = zcg.Terminal().Screen();
  const TerminalModel::Cursor cursorBefore = zcg.Terminal().CursorNow();

  // The shell's seven lines, the longest of 40 columns, fit each of these.
  const std::pair<int, int> keeping[] = {{24, 80},  {25, 79}, {30, 100}, {7, 40},  {10, 41},
                                         {60, 200}, {25, 81}, {26, 80},  {7, 300}, {25, 80}};
  ASSERT_NO_FATAL_FAILURE(StormUnderThePage(zcg, keeping));
  EXPECT_TRUE(zcg.WaitUntil([&] { return zcg.Terminal().Screen() == before; }));
  EXPECT_TRUE(SameScreen(before, zcg.Terminal().Screen()));
  EXPECT_EQ(zcg.Terminal().CursorNow(), cursorBefore);

  const std::pair<int, int> sizes[] = {{24, 80},  {25, 79}, {30, 100}, {1, 1},   {10, 40},
                                       {60, 200}, {25, 81}, {26, 80},  {5, 300}, {25, 80}};
  ASSERT_NO_FATAL_FAILURE(StormUnderThePage(zcg, sizes));
  EXPECT_FALSE(zcg.Terminal().Shows("│")) << zcg.Terminal().ScreenText();
  RunCommand(zcg, "echo after-$((6*7))");
  EXPECT_TRUE(zcg.WaitForText("after-42")) << zcg.Terminal().ScreenText();
}

// --- A flood of output ---

// The line number of a row that `yes | cat -n` wrote, if it is one.
std::optional<long> FloodLine(const std::string& row) {
  std::istringstream fields(row);
  long number = 0;
  std::string word;
  if (!(fields >> number >> word) || word != "y" || !(fields >> std::ws).eof()) return std::nullopt;
  return number;
}

long LastFloodLine(TerminalModel& terminal) {
  long last = 0;
  for (int row = 1; row <= kRows; ++row)
    last = std::max(last, FloodLine(terminal.RowText(row)).value_or(0));
  return last;
}

// The row where Ctrl+C stopped the flood. The echo lands where the cursor
// stood, which may be the start of a line already written, when the flush
// that comes with the interrupt cut a line's CR from its LF.
bool Interrupted(const std::string& row) { return row.find("^C") != std::string::npos; }

// After the flood was stopped and a marker echoed, the screen is the
// shell's current one: unbroken lines of the flood, the interrupted line,
// the command and its output.
testing::AssertionResult FloodThenMarker(TerminalModel& terminal) {
  if (terminal.RowText(23) != "$ echo marker-$((6*7))" || terminal.RowText(24) != "marker-42" ||
      terminal.RowText(25) != "$")
    return testing::AssertionFailure() << "no marker below the flood";
  const std::string interrupted = terminal.RowText(22);
  if (!Interrupted(interrupted))
    return testing::AssertionFailure() << "row 22 is not the interrupted line: " << interrupted;
  for (int row = 1; row < 22; ++row) {
    const std::optional<long> line = FloodLine(terminal.RowText(row));
    const std::optional<long> next = FloodLine(terminal.RowText(row + 1));
    if (!line) return testing::AssertionFailure() << "row " << row << " is not the flood's";
    if (row + 1 < 22 && next != *line + 1)
      return testing::AssertionFailure() << "the flood breaks after row " << row;
  }
  return testing::AssertionSuccess();
}

struct Flood {
  const char* label;
  bool menuFirst;  // the menu up before the flood begins, else Alt+P during it
};

void PrintTo(const Flood& row, std::ostream* out) { *out << row.label; }

class FloodTest : public testing::TestWithParam<Flood> {};

TEST_P(FloodTest, TheHotKeyWakesPromptlyAndQuitLosesNothing) {
  const Flood& row = GetParam();
  ZcgUnderTest zcg;
  ASSERT_NO_FATAL_FAILURE(WaitForPrompt(zcg));
  if (row.menuFirst) {
    RunCommand(zcg, "until [ -e go ]; do sleep 0.01; done; yes | cat -n");
    ASSERT_NO_FATAL_FAILURE(OpenMenu(zcg));
    std::ofstream(zcg.Directory() + "/go").put('\n');
    ASSERT_TRUE(zcg.WaitUntil([&] {
      for (const ProcessStamp& process : zcg.Descendants())
        if (process.name == "yes") return true;
      return false;
    }));
  } else {
    RunCommand(zcg, "yes | cat -n");
    ASSERT_TRUE(zcg.WaitUntil([&] { return LastFloodLine(zcg.Terminal()) > 1000; }));
    zcg.Type(kAltP);
    ASSERT_TRUE(zcg.WaitUntil([&] { return MenuIsUp(zcg.Terminal()); }))
        << zcg.Terminal().ScreenText();
  }
  zcg.WaitForQuiet(milliseconds(100));
  const DisplayCells menu = zcg.Terminal().Screen();
  const long lastBeforeQuit = LastFloodLine(zcg.Terminal());
  zcg.WaitForQuiet();
  EXPECT_TRUE(SameScreen(menu, zcg.Terminal().Screen())) << "the flood waits while the menu is up";

  zcg.Press([](TerminalModel& t) { t.PressKey(VTERM_KEY_UP); });
  zcg.Type("\r");
  ASSERT_TRUE(zcg.WaitUntil([&] {
    return !MenuIsUp(zcg.Terminal()) && LastFloodLine(zcg.Terminal()) > lastBeforeQuit + 1000;
  })) << "the flood goes on after Quit";
  zcg.Type("\x03");
  ASSERT_TRUE(zcg.WaitUntil([&] {
    return zcg.Terminal().RowText(25) == "$" && Interrupted(zcg.Terminal().RowText(24));
  })) << zcg.Terminal().ScreenText();
  zcg.WaitForQuiet(milliseconds(100));
  RunCommand(zcg, "echo marker-$((6*7))");
  EXPECT_TRUE(zcg.WaitUntil([&] { return bool(FloodThenMarker(zcg.Terminal())); }));
  EXPECT_TRUE(FloodThenMarker(zcg.Terminal())) << zcg.Terminal().ScreenText();
  EXPECT_FALSE(MenuIsUp(zcg.Terminal()));
}

INSTANTIATE_TEST_SUITE_P(Faults, FloodTest,
                         testing::Values(Flood{"Alt+P during the flood", false},
                                         Flood{"the flood begins under the menu", true}),
                         RowName<Flood>);

// --- A large paste ---

// Printable bytes, lines and tabs: nothing the hot-key scanner could take,
// and nothing a line discipline in raw mode acts on.
std::string RandomText(std::size_t size) {
  std::mt19937 random(20260105);
  std::uniform_int_distribution<int> pick(0, 96);
  std::string text;
  text.reserve(size);
  while (text.size() < size) {
    const int c = pick(random);
    text += c == 95 ? '\n' : c == 96 ? '\t' : static_cast<char>(' ' + c);
  }
  return text;
}

std::string FileContents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

testing::AssertionResult SameBytes(const std::string& want, const std::string& got) {
  if (want == got) return testing::AssertionSuccess();
  const auto differ = std::mismatch(want.begin(), want.end(), got.begin(), got.end());
  return testing::AssertionFailure()
         << got.size() << " bytes of " << want.size() << " arrived; the first difference at byte "
         << differ.first - want.begin();
}

TEST(Faults, AMegabytePasteWhileAsleepArrivesByteForByte) {
  ZcgUnderTest zcg;
  ASSERT_NO_FATAL_FAILURE(WaitForPrompt(zcg));
  const std::string paste = RandomText(1 << 20);
  RunCommand(zcg, "stty raw -echo; echo ready-$((6*7)); head -c " + std::to_string(paste.size()) +
                      " > pasted.txt; stty sane; echo received-$((6*7))");
  ASSERT_TRUE(zcg.WaitForText("ready-42")) << zcg.Terminal().ScreenText();
  // Readline turns bracketed paste off while a command runs, so the paste
  // goes as it is.
  ASSERT_TRUE(
      zcg.WaitUntil([&] { return zcg.Encode([](TerminalModel& t) { t.Paste("x"); }) == "x"; }));
  zcg.Press([&](TerminalModel& t) { t.Paste(paste); });
  EXPECT_TRUE(zcg.WaitForText("received-42", milliseconds(30000))) << zcg.Terminal().ScreenText();
  EXPECT_TRUE(SameBytes(paste, FileContents(zcg.Directory() + "/pasted.txt")));
  EXPECT_FALSE(MenuIsUp(zcg.Terminal()));
}

// --- The terminal hung up ---

struct HangUp {
  const char* label;
  std::function<void(ZcgUnderTest&)> before;
};

void PrintTo(const HangUp& row, std::ostream* out) { *out << row.label; }

class HangUpTest : public testing::TestWithParam<HangUp> {};

// Ends as a hang-up ends a program, at once and without spinning on the
// dead terminal, and what runs on the hosted terminal ends with it.
TEST_P(HangUpTest, EndsZcgAndTheShell) {
  const HangUp& row = GetParam();
  ZcgUnderTest zcg;
  ASSERT_NO_FATAL_FAILURE(WaitForPrompt(zcg));
  ASSERT_NO_FATAL_FAILURE(StartBackgroundJob(zcg));
  ASSERT_NO_FATAL_FAILURE(row.before(zcg));
  const std::vector<ProcessStamp> below = zcg.Descendants();
  ASSERT_GE(below.size(), 2u) << "the shell and its job";
  const std::optional<ProcessStamp> atHangUp = StampOf(zcg.Pid());
  ASSERT_TRUE(atHangUp);

  zcg.HangUp();
  milliseconds cpu = atHangUp->cpu;
  const bool ended = zcg.WaitUntil([&] {
    if (const auto now = StampOf(zcg.Pid()); now && now->started == atHangUp->started)
      cpu = now->cpu;
    return zcg.WaitForExit(milliseconds(0)).has_value();
  });
  ASSERT_TRUE(ended) << "zcg outlived its terminal";
  const int status = *zcg.WaitForExit(milliseconds(0));
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << status;
  // A loop that polls a dead terminal burns a whole processor until it
  // ends; in a flood, zcg looks at the terminal every few milliseconds.
  EXPECT_LT((cpu - atHangUp->cpu).count(), 100) << "CPU time after the hang-up";
  EXPECT_TRUE(zcg.WaitUntil([&] { return bool(AllGone(below)); })) << AllGone(below);
  KillLeftovers(below);
}

INSTANTIATE_TEST_SUITE_P(Faults, HangUpTest,
                         testing::Values(HangUp{"asleep", [](ZcgUnderTest&) {}},
                                         HangUp{"awake", [](ZcgUnderTest& zcg) { OpenMenu(zcg); }},
                                         HangUp{"asleep in a flood",
                                                [](ZcgUnderTest& zcg) {
                                                  RunCommand(zcg, "yes | cat -n");
                                                  ASSERT_TRUE(zcg.WaitUntil([&] {
                                                    return LastFloodLine(zcg.Terminal()) > 1000;
                                                  }));
                                                }}),
                         RowName<HangUp>);

}  // namespace
}  // namespace zcg::terminal
