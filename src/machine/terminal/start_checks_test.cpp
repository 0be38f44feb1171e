/*
 * Checks Refusal's exact wording against made-up facts, so the outcome depends on neither the
 * terminal nor the locale the tests run under. Each row starts from facts that pass and spoils one
 * condition, which ties the expected message to that condition alone.
 */
#include "machine/terminal/start_checks.h"

#include <gtest/gtest.h>

namespace zcg::terminal {
namespace {

TEST(StartChecks, RefusesWhereItCannotRun) {
  // The type stays at its default, \"xterm\", and localeVariable stays empty, which is why the
  // first locale row expects the message to fall back to LANG.
  StartFacts fine;
  fine.inputIsTerminal = fine.outputIsTerminal = true;
  fine.codeset = "UTF-8";
  // Changes a copy, so no row's change leaks into the next.
  auto with = [&](auto change) {
    StartFacts facts = fine;
    change(facts);
    return facts;
  };
  struct Row {
    const char* label;
    StartFacts facts;
    std::optional<std::string> message;
  };
  const Row rows[] = {
      {"a UTF-8 terminal of any size", fine, std::nullopt},
      {"input from a file", with([](StartFacts& f) { f.inputIsTerminal = false; }),
       "zcg: standard input and output must be a terminal\n"},
      {"output to a pipe", with([](StartFacts& f) { f.outputIsTerminal = false; }),
       "zcg: standard input and output must be a terminal\n"},
      // C.UTF-8 too is missing: only then is the locale a reason to stop, and
      // the message names the variable that decides it.
      {"no UTF-8 locale, LANG unset", with([](StartFacts& f) { f.codeset = "ANSI_X3.4-1968"; }),
       "zcg: no UTF-8 locale can be had on this machine, not even C.UTF-8; set LANG to a "
       "UTF-8 locale that locale -a lists\n"},
      {"no UTF-8 locale, LC_ALL set",
       with([](StartFacts& f) { f.codeset = "ANSI_X3.4-1968", f.localeVariable = "LC_ALL"; }),
       "zcg: no UTF-8 locale can be had on this machine, not even C.UTF-8; set LC_ALL to a "
       "UTF-8 locale that locale -a lists\n"},
      {"TERM unset", with([](StartFacts& f) { f.term.reset(); }),
       "zcg: the terminal type (TERM) is not set, and ZCG draws with cursor addressing and "
       "colours; set TERM, for example TERM=xterm-256color\n"},
      {"TERM=dumb", with([](StartFacts& f) { f.term = "dumb"; }),
       "zcg: the terminal type (TERM) is \"dumb\", and ZCG draws with cursor addressing and "
       "colours; set TERM, for example TERM=xterm-256color\n"},
  };
  for (const Row& row : rows) {
    // Every row shares the one EXPECT_EQ below, so the label is what tells a failing row from the
    // others.
    SCOPED_TRACE(row.label);
    EXPECT_EQ(Refusal(row.facts), row.message);
  }
}

}  // namespace
}  // namespace zcg::terminal
