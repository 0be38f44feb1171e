/*
 * Forks a child that binds and listens on a marker's abstract socket, then reports the result as
 * one byte through a pipe, so the constructor waits for that byte before it sets Bound(). The
 * child then sleeps in pause() and holds the name until the destructor kills and reaps it.
 */
#include "machine/terminal/dos/testing/marker_squatter.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

namespace zcg::terminal {

MarkerSquatter::MarkerSquatter(bool namesItself, pid_t named, const std::string& token) {
  int ready[2];
  if (pipe(ready) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    const std::string name = "zcg:" + std::to_string(namesItself ? getpid() : named) + ":" + token;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    // Every byte counted here is part of an abstract name, so the length stops right after the
    // token, without trailing zeros.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    const bool bound =
        bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 && listen(fd, 8) == 0;
    const char byte = bound ? 'y' : 'n';
    if (write(ready[1], &byte, 1) != 1) _exit(2);
    pause();
    _exit(0);
  }
  char byte = 0;
  bound_ = pid_ > 0 && read(ready[0], &byte, 1) == 1 && byte == 'y';
  close(ready[0]);
  close(ready[1]);
  marker_ = std::to_string(namesItself ? pid_ : named) + ":" + token;
}

MarkerSquatter::~MarkerSquatter() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

}  // namespace zcg::terminal
