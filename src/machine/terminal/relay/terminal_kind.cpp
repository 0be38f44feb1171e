#include "machine/terminal/relay/terminal_kind.h"

#include <string_view>

namespace zcg::terminal {
namespace {

bool Set(const Variable& variable, const char* name) {
  const char* value = variable(name);
  return value && *value;
}

}  // namespace

// tmux, kitty, VTE, rxvt-unicode and konsole reflow; GNU screen, xterm, st
// and mlterm do not.
bool ReflowsOnWidthChange(const Variable& variable) {
  if (Set(variable, "TMUX")) return true;
  if (Set(variable, "STY")) return false;
  const char* term = variable("TERM");
  const std::string_view name = term ? term : "";
  if (name == "xterm-kitty" || name.starts_with("rxvt-unicode") || name.starts_with("konsole"))
    return true;
  if (name.starts_with("st-") || name == "st" || name.starts_with("mlterm")) return false;
  if (Set(variable, "XTERM_VERSION")) return false;
  return Set(variable, "KITTY_WINDOW_ID") || Set(variable, "KONSOLE_VERSION") ||
         Set(variable, "VTE_VERSION");
}

}  // namespace zcg::terminal
