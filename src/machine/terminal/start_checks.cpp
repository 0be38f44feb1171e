/*
 * Gathers what the environment, the C library and the standard streams say, then turns the first
 * obstacle found into a message. GatherStartFacts does the looking and sets the process's locale;
 * Refusal reads only the struct it is given. It checks the streams, then TERM, then the locale.
 */
#include "machine/terminal/start_checks.h"

#include <langinfo.h>
#include <unistd.h>

#include <cctype>
#include <clocale>
#include <cstdlib>

#include "console/ports/video_port.h"

namespace zcg::terminal {

namespace {

bool NamesUtf8(const std::string& locale) {
  std::string lower;
  // tolower is undefined for a negative char other than EOF, hence the cast to unsigned char.
  for (const char c : locale)
    lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

// The C library's name for plain ASCII is the standard's, which few users
// would recognise.
std::string CodesetName(const std::string& codeset) {
  if (codeset.empty()) return "none";
  if (codeset == "ANSI_X3.4-1968") return "ASCII";
  return codeset;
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
  // Must come before the plain codeset check, which would hide the cause: with LANG=en_US.UTF-8
  // not installed and the codeset ANSI_X3.4-1968, the user would be told to use the UTF-8 they had
  // already asked for.
  if (facts.codeset != "UTF-8" && !facts.localeInstalled && NamesUtf8(facts.localeName))
    return "zcg: " + facts.localeVariable + " names the locale " + facts.localeName +
           ", which is not installed on this machine; install it, or set LANG=C.UTF-8\n";
  if (facts.codeset != "UTF-8")
    return "zcg: the locale must use UTF-8 (it uses " + CodesetName(facts.codeset) +
           "); set LANG, for example LANG=C.UTF-8\n";
  return std::nullopt;
}

StartFacts GatherStartFacts() {
  StartFacts facts;
  facts.inputIsTerminal = isatty(STDIN_FILENO) == 1;
  facts.outputIsTerminal = isatty(STDOUT_FILENO) == 1;
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    // A variable set to nothing counts as unset, so an empty LC_ALL lets LC_CTYPE or LANG decide.
    if (value && *value) {
      facts.localeVariable = variable;
      facts.localeName = value;
      break;
    }
  }
  // Another category's locale missing (LC_TIME, say) fails the whole of
  // LC_ALL; only the characters' locale matters here.
  facts.localeInstalled =
      std::setlocale(LC_ALL, "") != nullptr || std::setlocale(LC_CTYPE, "") != nullptr;
  // An unset TERM must clear the struct's default of xterm, or Refusal would let it pass.
  if (const char* term = std::getenv("TERM"))
    facts.term = term;
  else
    facts.term.reset();
  // Has to follow setlocale: before it, this would describe the C locale.
  const char* codeset = nl_langinfo(CODESET);
  facts.codeset = codeset ? codeset : "";
  return facts;
}

}  // namespace zcg::terminal
