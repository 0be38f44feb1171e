#include "machine/terminal/start_checks.h"

#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>

#include "console/ports/video_port.h"

namespace zcg::terminal {

namespace {

std::string Codeset() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset ? codeset : "";
}

// ZCG reads no text in the user's language: it needs UTF-8 only to write
// the glyphs, so a locale that is absent or not UTF-8 (a fresh container,
// a LANG forwarded by ssh, LC_ALL=C) is no reason to refuse while the C
// library has C.UTF-8 built in.
std::string TakeUtf8Locale() {
  // Another category's locale missing (LC_TIME, say) fails the whole of
  // LC_ALL; only the characters' locale matters here.
  if (std::setlocale(LC_ALL, "") || std::setlocale(LC_CTYPE, "")) {
    if (std::string codeset = Codeset(); codeset == "UTF-8") return codeset;
  }
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "C");
  return Codeset();
}

}  // namespace

std::optional<std::string> Refusal(const StartFacts& facts) {
  if (!facts.inputIsTerminal || !facts.outputIsTerminal)
    return "zcg: standard input and output must be a terminal\n";
  if (!facts.term || facts.term->empty() || *facts.term == "dumb")
    return "zcg: the terminal type (TERM) is " +
           (facts.term && !facts.term->empty() ? "\"" + *facts.term + "\""
                                               : std::string("not set")) +
           ", and ZCG draws with cursor addressing and colours; set TERM, for example "
           "TERM=xterm-256color\n";
  if (facts.codeset != "UTF-8")
    return "zcg: no UTF-8 locale can be had on this machine, not even C.UTF-8; set " +
           (facts.localeVariable.empty() ? std::string("LANG") : facts.localeVariable) +
           " to a UTF-8 locale that locale -a lists\n";
  return std::nullopt;
}

StartFacts GatherStartFacts() {
  StartFacts facts;
  facts.inputIsTerminal = isatty(STDIN_FILENO) == 1;
  facts.outputIsTerminal = isatty(STDOUT_FILENO) == 1;
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) {
      facts.localeVariable = variable;
      break;
    }
  }
  facts.codeset = TakeUtf8Locale();
  if (const char* term = std::getenv("TERM"))
    facts.term = term;
  else
    facts.term.reset();
  return facts;
}

}  // namespace zcg::terminal
