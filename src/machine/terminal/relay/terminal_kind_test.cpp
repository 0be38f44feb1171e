/*
 * Table-driven tests for both ways of deciding on reflow: from environment variables, and from
 * replies embedded in terminal input. Each row carries a label that SCOPED_TRACE adds to a
 * failure, so the loops can run on through the remaining rows. The second table also checks which
 * bytes are left over as typed.
 */
#include "machine/terminal/relay/terminal_kind.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace zcg::terminal {
namespace {

TEST(TerminalKind, TheInnermostTerminalSaysWhetherAWidthChangeReflows) {
  // Several rows set variables that point to opposite answers, such as STY with VTE_VERSION, so
  // they pin the order of the checks and not just the individual names.
  const struct Row {
    const char* label;
    std::map<std::string, std::string> environment;
    bool reflows;
  } rows[] = {
      {"nothing known", {{"TERM", "xterm-256color"}}, false},
      {"a tmux pane in xterm",
       {{"TMUX", "/tmp/t,1,0"}, {"TERM", "tmux-256color"}, {"XTERM_VERSION", "XTerm(379)"}},
       true},
      {"GNU screen in VTE", {{"STY", "1.pts"}, {"TERM", "screen"}, {"VTE_VERSION", "7000"}}, false},
      {"kitty", {{"TERM", "xterm-kitty"}, {"KITTY_WINDOW_ID", "1"}}, true},
      {"rxvt-unicode", {{"TERM", "rxvt-unicode-256color"}}, true},
      {"st started from VTE", {{"TERM", "st-256color"}, {"VTE_VERSION", "7000"}}, false},
      {"xterm started from kitty",
       {{"TERM", "xterm-256color"}, {"XTERM_VERSION", "XTerm(379)"}, {"KITTY_WINDOW_ID", "1"}},
       false},
      {"a VTE terminal", {{"TERM", "xterm-256color"}, {"VTE_VERSION", "7000"}}, true},
      {"konsole", {{"TERM", "xterm-256color"}, {"KONSOLE_VERSION", "221201"}}, true},
      {"an empty TMUX", {{"TMUX", ""}, {"TERM", "xterm"}}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // Stands in for getenv: an absent variable gives nullptr, while one set to nothing gives an
    // empty string, which the empty TMUX row relies on. The pointer stays valid because the row's
    // map outlives the call.
    const auto variable = [&](const char* name) -> const char* {
      const auto found = row.environment.find(name);
      return found == row.environment.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(ReflowsOnWidthChange(variable), row.reflows);
  }
}

TEST(TerminalKind, TheTerminalsOwnAnswersSayItBeforeTheEnvironment) {
  // nullopt is a result distinct from false here: the terminal's answers did not settle the
  // question.
  const struct Row {
    const char* label;
    std::string input;
    std::string typed;
    std::optional<bool> reflows;
  } rows[] = {
      {"tmux by name and DA2", "\x1bP>|tmux 3.3a\x1b\\\x1b[>84;0;0c", "", true},
      {"xterm", "\x1bP>|XTerm(379)\x1b\\\x1b[>41;379;0c", "", false},
      {"a VTE terminal, which has no XTVERSION", "\x1b[>65;7000;1c", "", true},
      {"rxvt-unicode", "\x1b[>85;95;0c", "", true},
      {"GNU screen", "\x1b[>83;40900;0c", "", false},
      {"kitty", "\x1bP>|kitty(0.26.5)\x1b\\\x1b[>1;4000;26c", "", true},
      {"st, which answers DA1", "\x1b[?6c", "", std::nullopt},
      {"no answer, keys typed meanwhile", "ls\r", "ls\r", std::nullopt},
      {"keys around the answers", "a\x1b[>65;7000;1cb\x1b[A", "ab\x1b[A", true},
      {"an unknown kind", "\x1b[>0;10;1c", "", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // A copy, because the rows are const and the call rewrites its argument.
    std::string input = row.input;
    const TerminalIdentity identity = TakeIdentityAnswers(input);
    // For the row with keys around the answers, a, b and the cursor key ESC [ A must survive in
    // order while the DA2 reply between them disappears.
    EXPECT_EQ(input, row.typed);
    EXPECT_EQ(ReflowsOnWidthChange(identity), row.reflows);
  }
}

}  // namespace
}  // namespace zcg::terminal
