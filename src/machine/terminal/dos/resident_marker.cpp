#include "machine/terminal/dos/resident_marker.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>

#include "machine/terminal/system/fd_io.h"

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

// The pid the marker names: the digits before its colon.
int NamedPid(const char* marker) {
  char* end = nullptr;
  errno = 0;
  const long pid = std::strtol(marker, &end, 10);
  if (errno != 0 || end == marker || *end != ':' || pid <= 0 || pid > 0x3fffffff) return 0;
  return static_cast<int>(pid);
}

// The parent of `pid` from /proc, 0 when it cannot be read. The command
// name in the stat line may hold blanks and parentheses, so the fields are
// read after its last ')'.
int ParentOf(int pid) {
  char path[32];
  std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
  const UniqueFd fd(open(path, O_RDONLY | O_CLOEXEC));
  if (!fd) return 0;
  char line[512];
  const ssize_t got = read(fd.Get(), line, sizeof line - 1);
  if (got <= 0) return 0;
  line[got] = '\0';
  const char* close_paren = std::strrchr(line, ')');
  if (!close_paren) return 0;
  char state = 0;
  int parent = 0;
  if (std::sscanf(close_paren + 1, " %c %d", &state, &parent) != 2) return 0;
  return parent;
}

}  // namespace

bool IsAncestor(int pid) {
  // Bounded: a chain that does not end at init within this many steps is
  // not one /proc gave us consistently.
  int at = getppid();
  for (int step = 0; step < 4096 && at > 0; ++step) {
    if (at == pid) return true;
    if (at == 1) return false;
    at = ParentOf(at);
  }
  return false;
}

bool CopyAnswers(const char* marker) {
  if (!marker || *marker == '\0') return false;
  const int namedPid = NamedPid(marker);
  if (namedPid == 0) return false;
  // No socket to ask with is no answer: the copy runs, as it would if none
  // were resident.
  const UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd) return false;
  sockaddr_un address;
  const socklen_t length = AbstractAddress(marker, address);
  // A connect that has not completed has no peer to vouch for.
  if (connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), length) != 0) return false;
  ucred peer{};
  socklen_t size = sizeof peer;
  return getsockopt(fd.Get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.pid == namedPid &&
         IsAncestor(namedPid);
}

ResidentMarker::~ResidentMarker() { Lower(); }

// Raised again, the marker answers under its new name only.
std::string ResidentMarker::Raise() {
  const std::string marker = RandomMarker();
  UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd) throw std::system_error(errno, std::generic_category(), "creating the marker");
  sockaddr_un address;
  const socklen_t length = AbstractAddress(marker, address);
  if (bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
      listen(fd.Get(), 8) != 0)
    throw std::system_error(errno, std::generic_category(), "raising the marker");
  fd_ = std::move(fd);
  return marker;
}

void ResidentMarker::Lower() { fd_.Reset(); }

// Until accept4 says none waits (EAGAIN). A caller that gave up on the way
// (ECONNABORTED) or a signal leaves others behind it; any other failure
// leaves them queued for the next call.
void ResidentMarker::DropCallers() {
  for (;;) {
    const UniqueFd caller(
        Retried([&] { return accept4(fd_.Get(), nullptr, nullptr, SOCK_CLOEXEC); }));
    if (!caller && errno != ECONNABORTED) return;
  }
}

}  // namespace zcg::terminal
