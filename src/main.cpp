#include <cstdio>
#include <system_error>

#include "control/zcg_program.h"
#include "machine/terminal/start_checks.h"
#include "machine/terminal/terminal_machine.h"

// ZCG on the Linux terminal it is started in.
int main() {
  using namespace zcg::terminal;
  if (const auto refusal = Refusal(GatherStartFacts())) {
    std::fputs(refusal->c_str(), stderr);
    return kRefusalExitCode;
  }
  try {
    TerminalMachine machine;
    const int code = zcg::RunZcg(machine.Ports());
    machine.Finish();
    return code;
  } catch (const std::system_error& failure) {
    std::fprintf(stderr, "zcg: %s\n", failure.what());
    return kRefusalExitCode;
  }
}
