#include "machine/terminal/system/outgoing_queue.h"

#include <cerrno>

#include "machine/terminal/system/fd_io.h"

namespace zcg::terminal {

OutgoingQueue::Written OutgoingQueue::WriteTo(int fd) {
  Written written;
  while (!Empty()) {
    const ssize_t n = WriteSome(fd, std::string_view(bytes_).substr(sentFrom_));
    if (n > 0) {
      sentFrom_ += static_cast<std::size_t>(n);
      written.bytes += static_cast<std::size_t>(n);
      continue;
    }
    written.failed = !(n < 0 && errno == EAGAIN);
    break;
  }
  if (Empty()) {
    Clear();
  } else if (sentFrom_ > bytes_.size() / 2) {
    bytes_.erase(0, sentFrom_);
    sentFrom_ = 0;
  }
  return written;
}

// A queue that held a burst gives its memory back once it is empty, so that
// an idle relay keeps none of it; one that stays small keeps its buffer.
void OutgoingQueue::Clear() {
  if (bytes_.capacity() > kKeptCapacity)
    std::string().swap(bytes_);
  else
    bytes_.clear();
  sentFrom_ = 0;
}

}  // namespace zcg::terminal
