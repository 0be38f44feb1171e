/*
 * Wraps read and write so that interrupted calls are repeated, and builds on that a write that
 * loops over partial results.
 */
#include "machine/terminal/system/fd_io.h"

#include <unistd.h>

namespace zcg::terminal {

ssize_t ReadSome(int fd, char* bytes, std::size_t size) {
  return Retried([&] { return read(fd, bytes, size); });
}

ssize_t WriteSome(int fd, std::string_view bytes) {
  return Retried([&] { return write(fd, bytes.data(), bytes.size()); });
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // May take only part; the rest goes round again.
    const ssize_t n = WriteSome(fd, bytes);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace zcg::terminal
