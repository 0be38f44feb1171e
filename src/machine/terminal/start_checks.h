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
  std::string codeset;                        // nl_langinfo(CODESET) under the user's locale
  std::optional<std::string> term = "xterm";  // TERM, when set
  // The locale the environment names (LC_ALL, else LC_CTYPE, else LANG)
  // and that variable; empty when none is set. Not installed: the C library
  // fell back to the C locale.
  std::string localeName;
  std::string localeVariable;
  bool localeInstalled = true;
};

// The message, with its line break, when ZCG cannot run on these facts.
std::optional<std::string> Refusal(const StartFacts& facts);

// Takes the user's locale and looks at standard input and output.
StartFacts GatherStartFacts();

}  // namespace zcg::terminal
