#pragma once
#include <unistd.h>

#include <utility>

// One file descriptor and the duty to close it. The duty moves with the
// owner, so a descriptor is closed exactly once: never leaked on a path
// that returns or throws early, and never closed a second time, which could
// close whatever descriptor the kernel has since handed out under the same
// number.
namespace zcg::terminal {

class UniqueFd {
 public:
  UniqueFd() = default;
  // Takes `fd` over; a negative one (a failed call's result) is no descriptor.
  explicit UniqueFd(int fd) : fd_(fd < 0 ? -1 : fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    Reset(other.Release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  // -1 when it holds none.
  int Get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

  // Hands the descriptor and the duty over to the caller.
  [[nodiscard]] int Release() { return std::exchange(fd_, -1); }

  // Closes the one held, if any, and takes `fd` over.
  void Reset(int fd = -1) {
    const int old = std::exchange(fd_, fd < 0 ? -1 : fd);
    // Linux frees the descriptor even when close reports a failure, so
    // trying again could only close someone else's. What a failure could
    // tell of is data not yet written, and the owners here either only read
    // or checked every write, and nothing reads the bytes again after this.
    if (old >= 0) close(old);
  }

 private:
  int fd_ = -1;
};

}  // namespace zcg::terminal
