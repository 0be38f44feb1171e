#include "machine/terminal/system/resident_set.h"

#include <elf.h>
#include <link.h>
#include <malloc.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdint>

namespace zcg::terminal {
namespace {

// An object whose code the loader patched in place (text relocations)
// holds pages of its own there.
bool PatchedInPlace(const dl_phdr_info& object) {
  for (int i = 0; i < object.dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = object.dlpi_phdr[i];
    if (segment.p_type != PT_DYNAMIC) continue;
    for (auto* entry = reinterpret_cast<const ElfW(Dyn)*>(object.dlpi_addr + segment.p_vaddr);
         entry->d_tag != DT_NULL; ++entry)
      if (entry->d_tag == DT_TEXTREL ||
          (entry->d_tag == DT_FLAGS && (entry->d_un.d_val & DF_TEXTREL) != 0))
        return true;
  }
  return false;
}

// The kernel's own object, the vDSO, is no file's.
bool TheKernels(const dl_phdr_info& object) {
  const std::uintptr_t kernels = getauxval(AT_SYSINFO_EHDR);
  for (int i = 0; i < object.dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = object.dlpi_phdr[i];
    const std::uintptr_t start = object.dlpi_addr + segment.p_vaddr;
    if (segment.p_type == PT_LOAD && kernels >= start && kernels - start < segment.p_memsz)
      return true;
  }
  return false;
}

struct Pages {
  std::uintptr_t begin = 0;
  std::uintptr_t end = 0;
};

// The whole pages inside each segment that is never written; a page shared
// with a writable neighbour is kept. All are found before any goes: the
// first segment holds the list of them, which would come back at once.
int ShedObject(dl_phdr_info* object, std::size_t, void*) {
  if (TheKernels(*object) || PatchedInPlace(*object)) return 0;
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  std::array<Pages, 8> found;  // objects have four or five
  std::size_t count = 0;
  for (int i = 0; i < object->dlpi_phnum && count < found.size(); ++i) {
    const ElfW(Phdr)& segment = object->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W) != 0) continue;
    const std::uintptr_t start = object->dlpi_addr + segment.p_vaddr;
    found[count++] = {(start + page - 1) & ~(page - 1), (start + segment.p_memsz) & ~(page - 1)};
  }
  // One that refuses only keeps its pages, which is what it would have done
  // unasked.
  for (std::size_t i = 0; i < count; ++i)
    if (found[i].end > found[i].begin)
      madvise(reinterpret_cast<void*>(found[i].begin), found[i].end - found[i].begin,
              MADV_DONTNEED);
  return 0;
}

}  // namespace

void ShedCleanPages() {
  // Freed heap goes back too: what start-up and a wake built and let go of.
  malloc_trim(0);
  dl_iterate_phdr(ShedObject, nullptr);
}

}  // namespace zcg::terminal
