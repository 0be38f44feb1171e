#pragma once
#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <string_view>

// System calls on descriptors, retried when a signal interrupts them
// (EINTR): the relay catches signals, and a call a handler cut short has
// done nothing, so it is simply made again. Nothing here allocates, so all
// of it may run in a signal handler.
namespace zcg::terminal {

// Makes `call` (a system call's wrapper, -1 and errno on failure) until it
// fails with anything but EINTR or succeeds; its last result.
template <typename Call>
auto Retried(Call call) -> decltype(call()) {
  for (;;) {
    const auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

// read(2) and write(2), retried. On a non-blocking descriptor -1 with
// EAGAIN means none could be moved now; 0 from ReadSome is the end of the
// input.
ssize_t ReadSome(int fd, char* bytes, std::size_t size);
ssize_t WriteSome(int fd, std::string_view bytes);

// All of `bytes` to a descriptor that blocks. False when it failed first (a
// reader that has gone, a descriptor that would block): what went before
// the failure stays written.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace zcg::terminal
