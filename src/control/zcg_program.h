#pragma once
#include "console/ports/machine.h"

namespace zcg {

// One run of the program on a machine, from its start to its end: the
// start-up checks, the banner, residency, every wake until deactivation, and
// the end. Returns the exit code.
int RunZcg(const Machine& machine);

}  // namespace zcg
