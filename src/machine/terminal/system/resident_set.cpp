#include "machine/terminal/system/resident_set.h"

#include <elf.h>
#include <link.h>
#include <malloc.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <unistd.h>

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

// The whole pages inside each segment that is never written; a page shared
// with a writable neighbour is kept.
int ShedObject(dl_phdr_info* object, std::size_t, void*) {
  if (TheKernels(*object) || PatchedInPlace(*object)) return 0;
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  for (int i = 0; i < object->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = object->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W) != 0) continue;
    const std::uintptr_t start = object->dlpi_addr + segment.p_vaddr;
    const std::uintptr_t begin = (start + page - 1) & ~(page - 1);
    const std::uintptr_t end = (start + segment.p_memsz) & ~(page - 1);
    // One that refuses only keeps its pages, which is what it would have
    // done unasked.
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
  }
  return 0;
}

}  // namespace

void ShedCleanPages() {
  // Freed heap goes back too: what start-up and a wake built and let go of.
  malloc_trim(0);
  dl_iterate_phdr(ShedObject, nullptr);
}

}  // namespace zcg::terminal
