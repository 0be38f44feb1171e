// Figures for the terminal machine, printed, not asserted: the bytes a
// frame costs, how soon the menu stands after the hot key, and what the
// process spends while nothing happens, awake and asleep.
//
//   zcg_bench [seconds to wait idle, 10 by default]
#include <unistd.h>
#include <vterm.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "machine/terminal/testing/zcg_under_test.h"

namespace {

using zcg::terminal::TerminalModel;
using zcg::terminal::ZcgUnderTest;
using Clock = std::chrono::steady_clock;

// As UsageOf fills it, totals since the process began; as IdleFor returns it, the difference
// between two such totals.
struct Usage {
  double cpuMilliseconds = 0;
  long wakeUps = 0;  // context switches, voluntary and not
};

// Reads the kernel's running totals from /proc, so a cost is had by calling it before and after a
// step and subtracting. The process must still have its /proc entry: from an empty line the substr
// below would throw.
Usage UsageOf(pid_t pid) {
  Usage usage;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The second field is the command's name in parentheses, which may itself hold spaces or
  // parentheses. Cutting two characters past the last ')' makes the first field read the third.
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  // Fields 14 and 15 are the user and system time, counted in clock ticks.
  for (int i = 3; fields >> field; ++i)
    if (i == 14 || i == 15) ticks += std::stol(field);
  // At 100 ticks a second, 3 ticks are 30 ms, and no smaller step than 10 ms can show.
  usage.cpuMilliseconds =
      1000.0 * static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  // The text matches both the voluntary and the nonvoluntary line, so the two counts are added;
  // stol skips the blank after the colon.
  while (std::getline(status, line))
    if (line.find("ctxt_switches:") != std::string::npos)
      usage.wakeUps += std::stol(line.substr(line.find(':') + 1));
  return usage;
}

// The condition given to WaitUntil never holds, so the time limit is what bounds the wait. Bytes
// written meanwhile are reported, since the process was then not idle.
Usage IdleFor(ZcgUnderTest& zcg, std::chrono::seconds seconds) {
  const Usage before = UsageOf(zcg.Pid());
  const std::size_t output = zcg.Output().size();
  zcg.WaitUntil([] { return false; }, seconds);
  const Usage after = UsageOf(zcg.Pid());
  if (zcg.Output().size() != output)
    std::printf("  (wrote %zu bytes meanwhile)\n", zcg.Output().size() - output);
  return {after.cpuMilliseconds - before.cpuMilliseconds, after.wakeUps - before.wakeUps};
}

// Asks for both the foot of the box and the text on row 25, so a half-drawn menu does not count as
// up. The rows are fixed, for the terminal size main uses; negated, it holds as soon as either
// mark is gone.
bool MenuIsUp(ZcgUnderTest& zcg) {
  return zcg.Terminal().RowText(17).find("└─────────────┘") != std::string::npos &&
         zcg.Terminal().RowText(25).find("Zentrix.") != std::string::npos;
}

// The whole menu anywhere on a larger terminal.
bool MenuStands(ZcgUnderTest& zcg) {
  TerminalModel& terminal = zcg.Terminal();
  bool box = false;
  // Goes from the top down and remembers the box, so the text counts only on the row of the box's
  // foot or below it.
  for (int row = 1; row <= terminal.Rows(); ++row) {
    const std::string text = terminal.RowText(row);
    box = box || text.find("└─────────────┘") != std::string::npos;
    if (box && text.find("Zentrix.") != std::string::npos) return true;
  }
  return false;
}

// A wake asks the terminal where its cursor is and waits a while for the
// answer, so the figures are taken on a terminal that answers, as a user's
// does.
zcg::terminal::RunOptions AnsweringTerminal(int rows, int columns) {
  zcg::terminal::RunOptions options;
  options.rows = rows;
  options.columns = columns;
  options.answersQueries = true;
  return options;
}

// A wake over a full 200 x 60 screen: the shadow's picture is 12000 cells.
double LargeWakeMilliseconds() {
  ZcgUnderTest zcg(AnsweringTerminal(60, 200));
  zcg.WaitUntil([&] { return zcg.Terminal().RowText(5) == "$"; });
  // Numbers 1 to 70 with spaces make 200 characters, cut to 199 so that no line fills the last
  // column. The 59 lines leave the next prompt on row 60, which is how the wait below knows the
  // screen is full.
  zcg.Type("clear; for i in $(seq 59); do seq -s ' ' 70 | cut -c1-199; done\r");
  zcg.WaitUntil([&] { return zcg.Terminal().RowText(60) == "$"; });
  zcg.WaitForQuiet();
  const Clock::time_point pressed = Clock::now();
  zcg.Type("\x1bp");
  zcg.WaitUntil([&] { return MenuStands(zcg); });
  zcg.WaitForQuiet();
  // Measured to the last output, not to now, so the quiet time waited out above is not counted.
  const auto took = std::chrono::duration<double, std::milli>(zcg.LastOutputAt() - pressed);
  zcg.Type("\x1b[A\r");
  zcg.WaitForQuiet();
  zcg.Type("exit\r");
  zcg.WaitForExit();
  return took.count();
}

// A 10 MB bracketed paste while the menu is up: the relay's CPU time.
double PasteWhileAwakeMilliseconds(ZcgUnderTest& zcg) {
  // The size is of the text alone; the paste brackets are added around it. The result is processor
  // time, not time elapsed.
  const std::string text(10'000'000, 'x');
  const Usage before = UsageOf(zcg.Pid());
  zcg.Type("\x1b[200~" + text + "\x1b[201~");
  zcg.WaitForQuiet();
  return UsageOf(zcg.Pid()).cpuMilliseconds - before.cpuMilliseconds;
}

}  // namespace

// One session is driven through in order, each step starting from the state the last one left: the
// idle wait and the paste need the menu up, the asleep figure needs it gone. The figures are kept
// and printed together at the end.
int main(int argc, char** argv) {
  const std::chrono::seconds idle(argc > 1 ? std::stoi(argv[1]) : 10);
  ZcgUnderTest zcg(AnsweringTerminal(zcg::kRows, zcg::kColumns));
  if (!zcg.WaitUntil([&] { return zcg.Terminal().RowText(5) == "$"; })) {
    std::fprintf(stderr, "zcg did not start\n");
    return 1;
  }
  zcg.WaitForQuiet();

  std::size_t mark = zcg.Output().size();
  const Clock::time_point pressed = Clock::now();
  zcg.Type("\x1bp");
  zcg.WaitUntil([&] { return MenuIsUp(zcg); });
  zcg.WaitForQuiet();
  const std::size_t menuBytes = zcg.Output().size() - mark;
  const auto toMenu = std::chrono::duration<double, std::milli>(zcg.LastOutputAt() - pressed);

  mark = zcg.Output().size();
  zcg.Press([](TerminalModel& t) { t.PressKey(VTERM_KEY_DOWN); });
  zcg.WaitForQuiet();
  const std::size_t moveBytes = zcg.Output().size() - mark;

  const Usage awake = IdleFor(zcg, idle);
  const double pasteCpu = PasteWhileAwakeMilliseconds(zcg);
  // With the move measured above, these make three steps down from the first entry, to the fourth,
  // Quit, which Enter then chooses.
  zcg.Press([](TerminalModel& t) { t.PressKey(VTERM_KEY_DOWN); });
  zcg.Press([](TerminalModel& t) { t.PressKey(VTERM_KEY_DOWN); });
  zcg.Type("\r");
  zcg.WaitUntil([&] { return !MenuIsUp(zcg); });
  zcg.WaitForQuiet();
  const Usage asleep = IdleFor(zcg, idle);

  // Each page from the menu, and the converter's answer to one entry.
  const auto bytesFor = [&](std::string_view keys) {
    const std::size_t before = zcg.Output().size();
    zcg.Type(keys);
    zcg.WaitForQuiet();
    return zcg.Output().size() - before;
  };
  // Woken afresh, the highlight is on the first entry, so Enter alone opens the ASCII chart; each
  // later page is one step further down.
  zcg.Type("\x1bp");
  zcg.WaitUntil([&] { return MenuIsUp(zcg); });
  zcg.WaitForQuiet();
  const std::size_t asciiBytes = bytesFor("\r");
  // Goes back to the menu; the bytes of the redraw are left out of the figures.
  bytesFor(" ");
  // Both keys go in one count, so it includes whatever the highlight move draws before the page.
  const std::size_t converterBytes = bytesFor("\x1b[B\r");
  const std::size_t answerBytes = bytesFor("h1f\r");
  bytesFor(" ");
  const std::size_t coloursBytes = bytesFor("\x1b[B\r");
  bytesFor(" ");
  const std::size_t quitBytes = bytesFor("\x1b[B\r");

  std::printf("| figure | value |\n| --- | ---: |\n");
  std::printf("| bytes for the whole menu | %zu |\n", menuBytes);
  std::printf("| bytes for one highlight move | %zu |\n", moveBytes);
  std::printf("| bytes for the ASCII chart | %zu |\n", asciiBytes);
  std::printf("| bytes for the number converter | %zu |\n", converterBytes);
  std::printf("| bytes for the converter's answer to h1f | %zu |\n", answerBytes);
  std::printf("| bytes for the EGA colour chart | %zu |\n", coloursBytes);
  std::printf("| bytes for Quit (the screen given back) | %zu |\n", quitBytes);
  std::printf("| hot key to the menu's last byte | %.2f ms |\n", toMenu.count());
  std::printf("| menu waiting %lld s: CPU time | %.0f ms |\n", static_cast<long long>(idle.count()),
              awake.cpuMilliseconds);
  std::printf("| menu waiting %lld s: wake-ups | %ld |\n", static_cast<long long>(idle.count()),
              awake.wakeUps);
  std::printf("| asleep %lld s: CPU time | %.0f ms |\n", static_cast<long long>(idle.count()),
              asleep.cpuMilliseconds);
  std::printf("| asleep %lld s: wake-ups | %ld |\n", static_cast<long long>(idle.count()),
              asleep.wakeUps);
  // Typed only after Quit has given the screen back, so that the shell gets it. The large-screen
  // run below starts its own session once this one has ended.
  zcg.Type("exit\r");
  zcg.WaitForExit();
  std::printf("| 10 MB bracketed paste while the menu is up: CPU time | %.0f ms |\n", pasteCpu);
  std::printf("| hot key to the menu's last byte, 200 x 60 full screen | %.2f ms |\n",
              LargeWakeMilliseconds());
  return 0;
}
