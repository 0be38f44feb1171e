/*
 * Checks Refusal's exact answer for a table of facts, without reading the real environment. The
 * rows after the first take facts that pass and spoil them through a small function, so a failure
 * points at that change. Messages are compared whole, so new wording has to be entered here too.
 */
#include "machine/terminal/start_checks.h"

#include <gtest/gtest.h>

namespace zcg::terminal {
namespace {

TEST(StartChecks, RefusesWhereItCannotRun) {
  StartFacts fine;
  // The defaults of term and localeInstalled (xterm and true) complete a set that passes.
  fine.inputIsTerminal = fine.outputIsTerminal = true;
  fine.codeset = "UTF-8";
  auto with = [&](auto change) {
    // A copy, so no row's change leaks into the next.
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
      {"the C locale", with([](StartFacts& f) { f.codeset = "ANSI_X3.4-1968"; }),
       "zcg: the locale must use UTF-8 (it uses ASCII); set LANG, for example "
       "LANG=C.UTF-8\n"},
      {"a UTF-8 locale that is not installed", with([](StartFacts& f) {
         f.codeset = "ANSI_X3.4-1968", f.localeName = "en_US.UTF-8", f.localeVariable = "LANG";
         f.localeInstalled = false;
       }),
       "zcg: LANG names the locale en_US.UTF-8, which is not installed on this machine; "
       "install it, or set LANG=C.UTF-8\n"},
      {"another locale that is not installed", with([](StartFacts& f) {
         // xx_YY does not name UTF-8, so Refusal skips the message about a missing locale and
         // falls through to the one about the codeset.
         f.codeset = "ANSI_X3.4-1968", f.localeName = "xx_YY", f.localeVariable = "LC_ALL";
         f.localeInstalled = false;
       }),
       "zcg: the locale must use UTF-8 (it uses ASCII); set LANG, for example "
       "LANG=C.UTF-8\n"},
      {"TERM unset", with([](StartFacts& f) { f.term.reset(); }),
       "zcg: the terminal type (TERM) is not set, and ZCG draws with cursor addressing and "
       "colours; set TERM, for example TERM=xterm-256color\n"},
      {"TERM=dumb", with([](StartFacts& f) { f.term = "dumb"; }),
       "zcg: the terminal type (TERM) is \"dumb\", and ZCG draws with cursor addressing and "
       "colours; set TERM, for example TERM=xterm-256color\n"},
  };
  for (const Row& row : rows) {
    // Names the row in a failure, since all of them share one EXPECT_EQ.
    SCOPED_TRACE(row.label);
    EXPECT_EQ(Refusal(row.facts), row.message);
  }
}

}  // namespace
}  // namespace zcg::terminal
