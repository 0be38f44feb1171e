#pragma once
#include <functional>

// What the environment tells of the terminal ZCG runs in, where the shadow
// cannot see it: whether a change of width lays the lines out again. The
// innermost terminal decides: a multiplexer's pane before the window it
// runs in, and a terminal's own TERM or version variable before those its
// parent may have passed on. A terminal not known is taken not to, as
// libvterm does not.
namespace zcg::terminal {

using Variable = std::function<const char*(const char*)>;

bool ReflowsOnWidthChange(const Variable& variable);

}  // namespace zcg::terminal
