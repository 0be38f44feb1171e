#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Bytes waiting for a non-blocking descriptor that takes them at its own
// pace (a pseudo-terminal, a pipe to a child), so that the writer never
// blocks on a reader that does not read. What went out is dropped from the
// front only once it is most of the queue, so that a queue written a little
// at a time costs no quadratic copying.
namespace zcg::terminal {

class OutgoingQueue {
 public:
  void Add(std::string_view bytes) { bytes_.append(bytes); }

  struct Written {
    std::size_t bytes = 0;  // taken by the descriptor in this call
    bool failed = false;    // it refused with anything but EAGAIN: its reader has gone
  };
  // Writes as much as `fd` takes now.
  Written WriteTo(int fd);

  bool Empty() const { return sentFrom_ == bytes_.size(); }
  // Bytes still to go.
  std::size_t Size() const { return bytes_.size() - sentFrom_; }
  void Clear();

 private:
  static constexpr std::size_t kKeptCapacity = 1024 * 1024;
  std::string bytes_;
  std::size_t sentFrom_ = 0;
};

}  // namespace zcg::terminal
