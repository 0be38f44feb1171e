#pragma once
#include "console/ports/in_memory_expanded_memory.h"

// Expanded memory that this machine provides in its own memory, so that the
// program's state, swapped out while it sleeps, never touches a disk.
namespace zcg::terminal {

class InProcessExpandedMemory final : public InMemoryExpandedMemory {
 public:
  static constexpr int kPages = 1024;  // 16 MiB

  InProcessExpandedMemory() : InMemoryExpandedMemory(kPages) {}
};

}  // namespace zcg::terminal
