#pragma once
#include <string>

#include "console/ports/machine.h"

namespace zcg {

// The hot key the program registers, and its name on the banner's third
// line. Alt+P unless the user chose another.
struct HotKeyChoice {
  // Wanted shift state, scan code, shift bits not compared: Alt held; P;
  // all other shift bits ignored.
  std::string spec{'\x08', '\x19', '\x77'};
  std::string name = "<ALT>+<P>";
};

// One run of the program on a machine, from its start to its end: the
// start-up checks, the banner, residency, every wake until deactivation, and
// the end. Returns the exit code.
int RunZcg(const Machine& machine, const HotKeyChoice& hotKey = {});

}  // namespace zcg
