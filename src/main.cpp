/*
 * Settles the command line first: help, the version and a usage error end the program before the
 * start facts are gathered, so none of them depends on a refusal. Just a run that is not refused
 * builds the machine and lends its ports to RunZcg.
 */
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <vector>

#include "control/zcg_program.h"
#include "machine/terminal/command_line.h"
#include "machine/terminal/start_checks.h"
#include "machine/terminal/terminal_machine.h"

// ZCG on the Linux terminal it is started in.
int main(int argc, char** argv) {
  using namespace zcg::terminal;
  // Skips the program name; with argc 0 both ends are argv, an empty range instead of a reversed
  // one.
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
      std::fprintf(stderr, "zcg: %s\n\n%s", line.error.c_str(), Usage(line.hotKey).c_str());
      return kUsageExitCode;
    case CommandLine::kRun:
      break;
  }
  if (const auto refusal = Refusal(GatherStartFacts())) {
    std::fputs(refusal->c_str(), stderr);
    return kRefusalExitCode;
  }
  try {
    TerminalMachine machine;
    const int code = zcg::RunZcg(machine.Ports(), {line.hotKey.spec, line.hotKey.name});
    // An exception skips this call; unwinding destroys the machine before the handler prints.
    machine.Finish();
    return code;
  } catch (const std::system_error& failure) {
    std::fprintf(stderr, "zcg: %s\n", failure.what());
    return kRefusalExitCode;
  }
}
