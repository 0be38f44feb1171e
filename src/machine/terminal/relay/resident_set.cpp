#include "machine/terminal/relay/resident_set.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "machine/terminal/system/fd_io.h"
#include "machine/terminal/system/unique_fd.h"

// Read with plain system calls: the streams library would bring its whole
// locale machinery into the program, pages the relay would keep resident.
namespace zcg::terminal {
namespace {

struct Mapping {
  std::uintptr_t begin = 0;
  std::uintptr_t end = 0;
  bool fromFile = false;  // read-only, private, from a file
  // Its pages of its own (relocated data made read-only, say) would be lost:
  // shed only once the kernel has said there are none.
  bool nothingOfItsOwn = false;
};

// A mapping that refuses (changed since it was read) only keeps its pages,
// which is what it would have done unasked.
void Shed(const Mapping& mapping) {
  if (mapping.fromFile && mapping.nothingOfItsOwn)
    madvise(reinterpret_cast<void*>(mapping.begin), mapping.end - mapping.begin, MADV_DONTNEED);
}

std::string ReadWhole(const char* path) {
  std::string text;
  const UniqueFd fd(open(path, O_RDONLY | O_CLOEXEC));
  if (!fd) return text;
  char buffer[16384];
  for (;;) {
    const ssize_t got = ReadSome(fd.Get(), buffer, sizeof buffer);
    if (got <= 0) break;  // what was read so far is shed, the rest kept
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

// The next blank-separated field of `line`, taken off it.
std::string_view Field(std::string_view& line) {
  const std::size_t start = line.find_first_not_of(' ');
  if (start == std::string_view::npos) return line = {};
  line.remove_prefix(start);
  const std::size_t end = std::min(line.find(' '), line.size());
  const std::string_view field = line.substr(0, end);
  line.remove_prefix(end);
  return field;
}

// `otherwise` when `text` is not a number.
unsigned long Number(std::string_view text, int base = 10, unsigned long otherwise = 0) {
  unsigned long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return error == std::errc() && end != text.data() ? value : otherwise;
}

void ShedFilePages() {
  const std::string smaps = ReadWhole("/proc/self/smaps");
  Mapping mapping;
  for (std::string_view rest = smaps; !rest.empty();) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    const std::string_view first = Field(line);
    const std::size_t dash = first.find('-');
    if (dash != std::string_view::npos && !first.ends_with(':')) {
      Shed(mapping);
      const std::string_view perms = Field(line);
      Field(line);  // offset
      Field(line);  // device
      const unsigned long inode = Number(Field(line));
      mapping = {Number(first.substr(0, dash), 16), Number(first.substr(dash + 1), 16),
                 perms.size() == 4 && perms[1] != 'w' && perms[3] == 'p' && inode != 0, false};
    } else if (first == "Anonymous:") {
      mapping.nothingOfItsOwn = Number(Field(line), 10, 1) == 0;
    }
  }
  Shed(mapping);
}

}  // namespace

void ShedCleanPages() {
  ShedFilePages();
  // Freed heap goes back too: what start-up and a wake built and let go of,
  // the copy of smaps just read among it, which would otherwise leave its
  // pages behind in the heap.
  malloc_trim(0);
}

}  // namespace zcg::terminal
