#pragma once
#include "console/ports/dos_port.h"
#include "console/ports/expanded_memory_port.h"
#include "console/ports/hardware_port.h"
#include "console/ports/keyboard_port.h"
#include "console/ports/residency_port.h"
#include "console/ports/video_port.h"

namespace zcg {

// Everything the program needs of the PC beneath it. The machine owns the
// ports; they outlive every run of the program on them.
struct Machine {
  VideoPort& video;
  KeyboardPort& keyboard;
  DosPort& dos;
  ExpandedMemoryPort& expandedMemory;
  MousePort& mouse;
  CoprocessorPort& coprocessor;
  ResidencyPort& residency;
};

}  // namespace zcg
