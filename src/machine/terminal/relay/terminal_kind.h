#pragma once
#include <functional>
#include <optional>
#include <string>

// Whether the terminal ZCG runs in lays its lines out again at a change of
// width, where the shadow cannot see it. The terminal's own answers say it
// best: its name and version (XTVERSION, CSI > 0 q) and its secondary
// device attributes (DA2, CSI > c). Without them the environment tells,
// the innermost terminal first: a multiplexer's pane before the window it
// runs in, and a terminal's own TERM or version variable before those its
// parent may have passed on. A terminal known by neither is taken not to,
// as libvterm does not.
namespace zcg::terminal {

inline constexpr const char* kAskWhoTheTerminalIs = "\x1b[>0q\x1b[>c";

// What the terminal said of itself.
struct TerminalIdentity {
  std::string name;            // XTVERSION's text
  std::optional<int> da2Kind;  // DA2's first parameter
  int da2Version = 0;          // its second
};

// Takes the answers to kAskWhoTheTerminalIs out of `input`, the rest of
// which was typed meanwhile; an answer to DA1 (which some terminals give
// for DA2) goes too.
TerminalIdentity TakeIdentityAnswers(std::string& input);

std::optional<bool> ReflowsOnWidthChange(const TerminalIdentity& identity);

using Variable = std::function<const char*(const char*)>;
bool ReflowsOnWidthChange(const Variable& variable);

}  // namespace zcg::terminal
