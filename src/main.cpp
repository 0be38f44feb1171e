/*
 * Turns the command line into one action and its exit code. main parses the arguments and switches
 * on the action: help, version and usage errors are written at once, a page or a conversion is
 * printed, and the menu and the resident run each work on a machine object of their own. Those two
 * first ask Refusal whether the start conditions hold, and build the machine only when they do.
 * Results go to standard output, messages about failure to standard error.
 */
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <vector>

#include "control/one_shot.h"
#include "control/zcg_program.h"
#include "machine/terminal/command_line.h"
#include "machine/terminal/one_shot/menu_machine.h"
#include "machine/terminal/one_shot/page_picture.h"
#include "machine/terminal/one_shot/printed_cells.h"
#include "machine/terminal/start_checks.h"
#include "machine/terminal/terminal_machine.h"

namespace {

using namespace zcg::terminal;

// A page drawn once in memory and printed to standard output.
int PrintPage(zcg::OneShotPage page, ColourChoice colour) {
  PagePicture machine;
  zcg::ShowPage(machine.Ports(), page);
  const bool coloured =
      WantsColour(colour, isatty(STDOUT_FILENO) == 1, std::getenv("TERM"), std::getenv("NO_COLOR"));
  // If the machine holds no picture, a value-initialised CellBytes is printed in its place, so an
  // empty optional is never read.
  std::fputs(PrintedPage(machine.Picture().value_or(CellBytes{}), coloured).c_str(), stdout);
  // stdout is buffered, so a write error such as a full disk may show only at the flush; without
  // this check the exit code would still be 0.
  return std::fflush(stdout) == 0 ? 0 : kRefusalExitCode;
}

int PrintConversion(std::string_view entry) {
  const zcg::Conversion conversion = zcg::Convert(entry);
  if (!conversion.refusal.empty()) {
    std::fprintf(stderr, "zcg: %s\n", conversion.refusal.c_str());
    return kRefusalExitCode;
  }
  std::printf("%s\n%s\n", conversion.lines[0].c_str(), conversion.lines[1].c_str());
  return std::fflush(stdout) == 0 ? 0 : kRefusalExitCode;
}

int RunMenu() {
  if (const auto refusal = Refusal(GatherStartFacts())) {
    std::fputs(refusal->c_str(), stderr);
    return kRefusalExitCode;
  }
  // The constructor is inside the try as well, so a std::system_error it throws also ends in a
  // message and an exit code.
  try {
    MenuMachine machine;
    if (const auto refusal = machine.Open()) {
      machine.Finish();
      std::fputs(refusal->c_str(), stderr);
      return kRefusalExitCode;
    }
    zcg::ShowMenu(machine.Ports());
    machine.Finish();
    return 0;
  } catch (const std::system_error& failure) {
    std::fprintf(stderr, "zcg: %s\n", failure.what());
    return kRefusalExitCode;
  }
}

int RunResident(const CommandLine& line) {
  if (const auto refusal = Refusal(GatherStartFacts())) {
    std::fputs(refusal->c_str(), stderr);
    return kRefusalExitCode;
  }
  try {
    TerminalMachine machine;
    const int code = zcg::RunZcg(machine.Ports(), {line.hotKey.spec, line.hotKey.name});
    machine.Finish();
    return code;
  } catch (const std::system_error& failure) {
    std::fprintf(stderr, "zcg: %s\n", failure.what());
    return kRefusalExitCode;
  }
}

}  // namespace

// ZCG on the Linux terminal it is started in, one of its pages printed
// once, or its menu shown once.
int main(int argc, char** argv) {
  // argc can be 0; skipping the program name then would start the range past its end, so the start
  // moves by one only when argc is positive.
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const CommandLine line = ReadCommandLine(arguments, std::getenv(kHotKeyVariable));
  switch (line.action) {
    case CommandLine::kHelp:
      std::fputs(Usage(line.hotKey).c_str(), stdout);
      return 0;
    case CommandLine::kVersion:
      std::fputs(VersionLine().c_str(), stdout);
      return 0;
    case CommandLine::kBadUsage:
      std::fputs(UsageError(line.error).c_str(), stderr);
      return kUsageExitCode;
    case CommandLine::kConvert:
      return PrintConversion(line.entry);
    case CommandLine::kAscii:
      return PrintPage(zcg::OneShotPage::kAsciiChart, line.colour);
    case CommandLine::kColours:
      return PrintPage(zcg::OneShotPage::kEgaColors, line.colour);
    case CommandLine::kMenu:
      return RunMenu();
    case CommandLine::kRun:
      break;
  }
  return RunResident(line);
}
