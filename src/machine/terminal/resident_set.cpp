/*
 * Reads /proc/self/smaps and lets the kernel drop the resident pages of private, unwritable file
 * mappings, which are read from the file again when touched. A mapping's header comes before its
 * counters, so the decision waits in `mapping` until the next header or the end of input.
 */
#include "machine/terminal/resident_set.h"

#include <sys/mman.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace zcg::terminal {
namespace {

struct Mapping {
  std::uintptr_t begin = 0;
  std::uintptr_t end = 0;
  bool shed = false;  // read-only, from a file, nothing of its own
};

void Shed(const Mapping& mapping) {
  if (mapping.shed)
    madvise(reinterpret_cast<void*>(mapping.begin), mapping.end - mapping.begin, MADV_DONTNEED);
}

}  // namespace

void ShedCleanPages() {
  std::ifstream smaps("/proc/self/smaps");
  Mapping mapping;
  for (std::string line; std::getline(smaps, line);) {
    std::istringstream fields(line);
    std::string first;
    fields >> first;
    const std::size_t dash = first.find('-');
    if (dash != std::string::npos && first.back() != ':') {
      Shed(mapping);
      std::string perms, offset, device;
      unsigned long inode = 0;
      fields >> perms >> offset >> device >> inode;
      mapping = {std::stoul(first.substr(0, dash), nullptr, 16),
                 std::stoul(first.substr(dash + 1), nullptr, 16),
                 perms.size() == 4 && perms[1] != 'w' && perms[3] == 'p' && inode != 0};
    } else if (first == "Anonymous:") {
      // Anonymous pages are the process's own copies, which the file could not give back, so one
      // such page keeps the whole mapping.
      unsigned long kilobytes = 0;
      fields >> kilobytes;
      if (kilobytes != 0) mapping.shed = false;
    }
  }
  // No header follows the last mapping, so it is handled here.
  Shed(mapping);
}

}  // namespace zcg::terminal
