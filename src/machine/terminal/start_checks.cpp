#include "machine/terminal/start_checks.h"

#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <clocale>

#include "console/ports/video_port.h"

namespace zcg::terminal {

std::optional<std::string> Refusal(const StartFacts& facts) {
  if (!facts.inputIsTerminal || !facts.outputIsTerminal)
    return "zcg: standard input and output must be a terminal\n";
  if (facts.codeset != "UTF-8")
    return "zcg: the locale must use UTF-8 (it uses " +
           (facts.codeset.empty() ? std::string("none") : facts.codeset) +
           "); set LANG, for example LANG=C.UTF-8\n";
  if (facts.rows < kRows || facts.columns < kColumns)
    return "zcg: the terminal must be at least 80 columns by 25 rows (it is " +
           std::to_string(facts.columns) + " by " + std::to_string(facts.rows) + ")\n";
  return std::nullopt;
}

StartFacts GatherStartFacts() {
  StartFacts facts;
  facts.inputIsTerminal = isatty(STDIN_FILENO) == 1;
  facts.outputIsTerminal = isatty(STDOUT_FILENO) == 1;
  std::setlocale(LC_ALL, "");
  const char* codeset = nl_langinfo(CODESET);
  facts.codeset = codeset ? codeset : "";
  winsize size{};
  if (facts.outputIsTerminal && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0) {
    facts.rows = size.ws_row;
    facts.columns = size.ws_col;
  }
  return facts;
}

}  // namespace zcg::terminal
