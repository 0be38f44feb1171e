#include "machine/terminal/relay/terminal_kind.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace zcg::terminal {
namespace {

TEST(TerminalKind, TheInnermostTerminalSaysWhetherAWidthChangeReflows) {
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
    const auto variable = [&](const char* name) -> const char* {
      const auto found = row.environment.find(name);
      return found == row.environment.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(ReflowsOnWidthChange(variable), row.reflows);
  }
}

}  // namespace
}  // namespace zcg::terminal
