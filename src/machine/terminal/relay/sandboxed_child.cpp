#include "machine/terminal/relay/sandboxed_child.h"

#include <fcntl.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "machine/terminal/relay/signal_watch.h"
#include "machine/terminal/system/fd_io.h"
#include "machine/terminal/system/sanitizer.h"

namespace zcg::terminal {
namespace {

// What the child may do: move bytes through the two descriptors it has,
// manage its own memory, and end.
constexpr int kAllowed[] = {
    SCMP_SYS(read),    SCMP_SYS(write),        SCMP_SYS(exit),   SCMP_SYS(exit_group),
    SCMP_SYS(brk),     SCMP_SYS(mmap),         SCMP_SYS(munmap), SCMP_SYS(mremap),
    SCMP_SYS(madvise), SCMP_SYS(rt_sigreturn), SCMP_SYS(futex),  SCMP_SYS(clock_gettime),
};

// In the child, before anything of the serve runs. A failure here leaves
// a child that must not run at all.
void Confine() {
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) _exit(125);
  if (!SandboxFilters()) return;
  scmp_filter_ctx filter = seccomp_init(SCMP_ACT_KILL_PROCESS);
  if (filter == nullptr) _exit(125);
  for (const int call : kAllowed)
    if (seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) != 0) _exit(125);
  if (seccomp_load(filter) != 0) _exit(125);
  seccomp_release(filter);
}

// Closes every descriptor from `first` on: close_range(2) where the kernel
// has it (5.9 on), else one by one up to the limit.
bool CloseFrom(unsigned first) {
  if (syscall(SYS_close_range, first, ~0U, 0U) == 0) return true;
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  const rlim_t last = std::min<rlim_t>(limit.rlim_cur, 1U << 20);
  for (rlim_t fd = first; fd < last; ++fd) close(static_cast<int>(fd));  // most were never open
  return true;
}

[[noreturn]] void RunChild(const char* name, pid_t parent, int input, int output,
                           const SandboxedChild::Serve& serve) {
  // Ends with the relay, however the relay ends, even stuck in a loop.
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(125);
  SignalWatch::ResetForChild();
  prctl(PR_SET_NAME, name, 0, 0, 0);  // a name for ps(1) only: nothing depends on it
  if (dup2(input, 0) != 0 || dup2(output, 1) != 1) _exit(125);
  // Everything else goes: the terminal, the pseudo-terminal, the marker;
  // but for a sanitizer's report, standard error in the sanitizer build.
  if (!CloseFrom(SandboxFilters() ? 2U : 3U)) _exit(125);
  // A crash leaves no core file behind in the user's directory.
  const rlimit noCore{0, 0};
  if (setrlimit(RLIMIT_CORE, &noCore) != 0 || chdir("/") != 0) _exit(125);
  Confine();
  serve(0, 1);
  _exit(0);
}

void MakeNonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0)
    throw std::system_error(errno, std::generic_category(), "setting up the shadow's pipe");
}

}  // namespace

bool SandboxFilters() { return !kAddressSanitizer; }

SandboxedChild::SandboxedChild(const char* name, const Serve& serve) {
  int down[2];
  int up[2];
  if (pipe2(down, O_CLOEXEC) != 0)
    throw std::system_error(errno, std::generic_category(), "creating the shadow's pipe");
  UniqueFd childInput(down[0]);
  toChild_.Reset(down[1]);
  if (pipe2(up, O_CLOEXEC) != 0)
    throw std::system_error(errno, std::generic_category(), "creating the shadow's pipe");
  fromChild_.Reset(up[0]);
  UniqueFd childOutput(up[1]);
  // No handler of the relay's may run in the child before it has reset
  // them all: an ending signal there would give the user's terminal back
  // under the relay's feet.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);  // fails only for an unknown `how`
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) RunChild(name, parent, childInput.Get(), childOutput.Get(), serve);
  const int error = errno;
  sigprocmask(SIG_SETMASK, &before, nullptr);
  if (pid_ < 0) throw std::system_error(error, std::generic_category(), "starting the shadow");
  MakeNonBlocking(toChild_.Get());
  MakeNonBlocking(fromChild_.Get());
}

SandboxedChild::~SandboxedChild() { Kill(); }

void SandboxedChild::Kill() {
  toChild_.Reset();
  fromChild_.Reset();
  if (pid_ > 0) {
    kill(pid_, SIGKILL);  // it may have ended already, which is as good
    Retried([&] { return waitpid(pid_, nullptr, 0); });
  }
  pid_ = -1;
}

}  // namespace zcg::terminal
