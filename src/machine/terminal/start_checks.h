#pragma once
#include <optional>
#include <string>

// This machine's own refusals, made before it touches the terminal. Each is
// a clear message for standard error and exit code 1, the convention for a
// program that could not run at all.
namespace zcg::terminal {

inline constexpr int kRefusalExitCode = 1;

struct StartFacts {
  bool inputIsTerminal = false;
  bool outputIsTerminal = false;
  // nl_langinfo(CODESET) under the locale ZCG works in: the user's, or
  // C.UTF-8 when the user's is not UTF-8 or cannot be had.
  std::string codeset;
  std::optional<std::string> term = "xterm";  // TERM, when set
  // The variable that decides the characters' locale (LC_ALL, else
  // LC_CTYPE, else LANG), empty when none is set.
  std::string localeVariable;
};

// The message, with its line break, when ZCG cannot run on these facts.
std::optional<std::string> Refusal(const StartFacts& facts);

// Takes the user's locale for the characters when it is UTF-8, else
// C.UTF-8, and looks at standard input and output. Only this process's
// locale changes: the environment the shell inherits stays as it was.
StartFacts GatherStartFacts();

}  // namespace zcg::terminal
