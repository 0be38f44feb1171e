/*
 * Lets one process announce itself on an abstract Unix socket and another find out whether it is
 * still there. Raise draws a random marker, listens under it and returns it; CopyAnswers builds
 * the same address from that text and tries to connect. No data is exchanged: the connection alone
 * is the answer, and DropCallers clears the queue of them.
 */
#include "machine/terminal/resident_marker.h"

#include <sys/random.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace zcg::terminal {
namespace {

constexpr std::size_t kLongestName = sizeof(sockaddr_un::sun_path) - 1;

// An abstract name: a NUL, then the name, not terminated.
socklen_t AbstractAddress(const std::string& marker, sockaddr_un& address) {
  std::string name = "zcg:";
  name += marker;
  address = {};
  address.sun_family = AF_UNIX;
  const std::size_t length = std::min(name.size(), kLongestName);
  std::memcpy(address.sun_path + 1, name.data(), length);
  // The length marks the name's end, as trailing NULs would count as part of it. With a four-digit
  // pid the name has 4 + 4 + 1 + 24 = 33 bytes.
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
}

std::string RandomMarker() {
  unsigned char random[12];
  if (getrandom(random, sizeof random, 0) != sizeof random)
    throw std::system_error(errno, std::generic_category(), "drawing a marker");
  std::string name = std::to_string(getpid());
  name += ':';
  for (const unsigned char byte : random) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", byte);
    name += hex;
  }
  return name;
}

}  // namespace

bool CopyAnswers(const char* marker) {
  if (!marker || *marker == '\0') return false;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address;
  const socklen_t length = AbstractAddress(marker, address);
  // EAGAIN means a full queue, which still proves that somebody listens.
  const bool answers = connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 ||
                       errno == EAGAIN || errno == EINPROGRESS;
  close(fd);
  return answers;
}

ResidentMarker::~ResidentMarker() { Lower(); }

std::string ResidentMarker::Raise() {
  const std::string marker = RandomMarker();
  fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "creating the marker");
  sockaddr_un address;
  const socklen_t length = AbstractAddress(marker, address);
  if (bind(fd_, reinterpret_cast<const sockaddr*>(&address), length) != 0 || listen(fd_, 8) != 0) {
    // Saved first, because the close in Lower may change errno.
    const int error = errno;
    Lower();
    throw std::system_error(error, std::generic_category(), "raising the marker");
  }
  return marker;
}

void ResidentMarker::Lower() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

// The listening socket is non-blocking, so accept4 fails once the queue is empty and ends the
// loop.
void ResidentMarker::DropCallers() {
  for (;;) {
    const int caller = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (caller < 0) return;
    close(caller);
  }
}

}  // namespace zcg::terminal
