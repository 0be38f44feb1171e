#pragma once
#include <sys/types.h>

#include <functional>

#include "machine/terminal/system/unique_fd.h"

// A helper process of this program's own, forked, that holds no right it
// does not need: every signal at its default, no descriptor but the two
// pipes to it and from it, and (outside the sanitizer build, whose reports
// need more) a seccomp filter that lets it read, write, manage its memory
// and exit, and kills it at any other system call. Whatever it is fed, it
// can then crash or hang only itself.
namespace zcg::terminal {

class SandboxedChild {
 public:
  // Runs in the child on its ends of the pipes; the child exits when it
  // returns.
  using Serve = std::function<void(int input, int output)>;

  // Throws std::system_error when no pipe or process can be had. `name`,
  // at most 15 bytes, is what ps(1) shows for the child.
  SandboxedChild(const char* name, const Serve& serve);
  ~SandboxedChild();
  SandboxedChild(const SandboxedChild&) = delete;
  SandboxedChild& operator=(const SandboxedChild&) = delete;

  pid_t Pid() const { return pid_; }
  // This side's ends, non-blocking.
  int ToChild() const { return toChild_.Get(); }
  int FromChild() const { return fromChild_.Get(); }

  // Ends it at once and collects it.
  void Kill();

 private:
  pid_t pid_ = -1;
  UniqueFd toChild_;
  UniqueFd fromChild_;
};

// Whether this build installs the filter.
bool SandboxFilters();

}  // namespace zcg::terminal
