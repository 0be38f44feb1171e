/*
 * Runs a program on a pseudo-terminal and lets a test act as its user. The constructor forks a
 * helper that plays the job-control shell: it starts the program in a process group of its own and
 * reports pid, stops and exit as text lines through a pipe. Pump carries terminal output into the
 * model and those lines into pid_, stopped_ and status_. The waits all run Pump, so this state
 * moves on only while the test is inside a call that pumps.
 */
#include "machine/terminal/testing/zcg_under_test.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "machine/terminal/relay/shadow_link.h"
#include "machine/terminal/system/sanitizer.h"

namespace zcg::terminal {
namespace {

using std::chrono::milliseconds;

// A short write goes on from where it ended, and EINTR and EAGAIN are tried again. Other errors
// drop the rest.
void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
      return;
    }
  }
}

std::vector<std::pair<std::string, std::string>> Environment(const std::string& directory,
                                                             const RunOptions& options) {
  std::vector<std::pair<std::string, std::string>> environment = {
      {"PATH", "/usr/local/bin:/usr/bin:/bin"},
      {"HOME", directory},
      {"TMPDIR", directory},
      {"TERM", "xterm-256color"},
      {"LC_ALL", "C.UTF-8"},
      {"SHELL", directory + "/shell"},
      {"PS1", "$ "},
      {"INPUTRC", "/dev/null"},
      {"HISTFILE", "/dev/null"},
  };
  // An option with a name from the list above takes its place, so a TERM given by a test replaces
  // xterm-256color; a new name is appended.
  for (const auto& [name, value] : options.environment) {
    bool replaced = false;
    for (auto& entry : environment)
      if (entry.first == name) entry.second = value, replaced = true;
    if (!replaced) environment.emplace_back(name, value);
  }
  return environment;
}

// In the child on the new terminal: zcg goes into a process group of its
// own in the foreground, as a shell with job control starts a command, and
// this process reports its pid and, at the end, its wait status.
[[noreturn]] void RunUnderJobControl(int reports, const std::string& program,
                                     const std::string& directory, const RunOptions& options) {
  // Once zcg's group has the foreground, a tcsetpgrp from a background group would stop its caller
  // with SIGTTOU. The child inherits the ignoring for its own call and puts the default back
  // afterwards, since an ignored signal stays ignored across execv.
  signal(SIGTTOU, SIG_IGN);
  const auto environment = Environment(directory, options);
  const pid_t zcg = fork();
  if (zcg == 0) {
    setpgid(0, 0);
    tcsetpgrp(STDIN_FILENO, getpid());
    signal(SIGTTOU, SIG_DFL);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // Has to follow tcsetpgrp above, which needs standard input to be the terminal still.
    if (options.inputFromNull) dup2(open("/dev/null", O_RDONLY), STDIN_FILENO);
    clearenv();
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    if (chdir(directory.c_str()) != 0) _exit(126);
    std::vector<char*> argv{const_cast<char*>("zcg")};
    for (const std::string& argument : options.arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // Parent and child both set the group and the foreground, so it doesn't matter which of them
  // runs first after the fork.
  setpgid(zcg, zcg);
  tcsetpgrp(STDIN_FILENO, zcg);
  // As the terminal's session leader this process gets the hang-up when the
  // test closes the terminal; it stays to report how zcg took it.
  signal(SIGHUP, SIG_IGN);
  WriteAll(reports, "pid " + std::to_string(zcg) + "\n");
  for (;;) {
    int status = 0;
    // WUNTRACED makes waitpid return for a stop as well as for the end. After a stop the loop goes
    // on waiting, so one run can report several stops before its exit.
    if (waitpid(zcg, &status, WUNTRACED) != zcg) continue;
    if (WIFSTOPPED(status)) {
      WriteAll(reports, "stopped\n");
      continue;
    }
    // This is the raw wait status, to be taken apart with WIFEXITED and the like: an exit code of
    // 1 is reported as 256, a death by SIGKILL as 9.
    WriteAll(reports, "exit " + std::to_string(status) + "\n");
    _exit(0);
  }
}

}  // namespace

std::string ZcgUnderTest::Binary() { return ZCG_BINARY; }

ZcgUnderTest::ZcgUnderTest(RunOptions options)
    : model_(options.rows, options.columns, options.growth),
      answersQueries_(options.answersQueries) {
  // mkdtemp writes the name it chose over the X's in place, so pattern holds the real path
  // afterwards.
  std::string pattern = std::filesystem::temp_directory_path() / "zcg-test-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary directory");
  directory_ = pattern;
  {
    // The inner block closes the script before it is run: until then its text may sit in the
    // stream's buffer, and a file open for writing can't be executed.
    std::ofstream shell(directory_ + "/shell");
    shell << "#!/bin/sh\nexec /bin/bash --norc --noprofile \"$@\"\n";
  }
  std::filesystem::permissions(directory_ + "/shell", std::filesystem::perms::owner_all);
  const std::string program = options.program.empty() ? Binary() : options.program;

  // What the user's screen showed before, to be there again after.
  model_.Feed("before zcg\r\n");
  // Drops the damage of the line just fed, so that the first damage a test takes comes from the
  // program.
  model_.TakeDamage();

  int fds[2];
  // Close-on-exec keeps the pipe out of zcg and its children; the helper, which doesn't exec,
  // keeps its end.
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.columns);
  int slave = -1;
  if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0)
    throw std::runtime_error("no pseudo-terminal");
  tcgetattr(slave, &startSettings_);
  parent_ = fork();
  if (parent_ == 0) {
    close(fds[0]);
    // A copy of the master left open here would keep the terminal alive after the test closes its
    // own, and HangUp would hang up nothing.
    close(master_);
    if (login_tty(slave) != 0) _exit(125);
    RunUnderJobControl(fds[1], program, directory_, options);
  }
  close(slave);
  close(fds[1]);
  reports_ = fds[0];
  // Pump and ReadReports read until nothing is left, which would block on a descriptor in blocking
  // mode.
  fcntl(reports_, F_SETFL, O_NONBLOCK);
  fcntl(master_, F_SETFL, O_NONBLOCK);
  WaitUntil([this] { return pid_ > 0; });
}

ZcgUnderTest::~ZcgUnderTest() {
  // The helper must outlive zcg, as it is the one that reaps it and reports the exit. It is killed
  // once that report is in or two seconds have passed, then reaped here.
  if (!status_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    kill(pid_, SIGCONT);
  }
  if (parent_ > 0) {
    WaitUntil([this] { return status_.has_value(); }, milliseconds(2000));
    kill(parent_, SIGKILL);
    waitpid(parent_, nullptr, 0);
  }
  close(master_);
  close(reports_);
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

// Reads while it writes, so that zcg, which may be writing too, never waits
// on a full terminal while this waits on it.
void ZcgUnderTest::Type(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EAGAIN) {
      Pump(milliseconds(1));
    } else if (n < 0 && errno != EINTR) {
      return;
    }
  }
}

// Answers still waiting in the model go to answers_ first, so the result holds just what the
// action produced. Nothing is sent to the program; Press does that.
std::string ZcgUnderTest::Encode(const std::function<void(TerminalModel&)>& action) {
  Pump(milliseconds(0));
  answers_ += model_.TakeOutput();
  action(model_);
  return model_.TakeOutput();
}

void ZcgUnderTest::Press(const std::function<void(TerminalModel&)>& action) {
  Type(Encode(action));
}

void ZcgUnderTest::Pump(milliseconds wait) {
  pollfd fds[] = {{master_, POLLIN, 0}, {reports_, POLLIN, 0}};
  poll(fds, 2, static_cast<int>(wait.count()));
  // The shell's output passes through whole, so a flood never pauses: a
  // bounded amount at a time lets the waits look at the screen meanwhile.
  char buffer[65536];
  for (std::size_t taken = 0; taken < kMostPerPump;) {
    // The bound is checked before a read, so one call may take up to 65535 bytes more than
    // kMostPerPump.
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) break;
    taken += static_cast<std::size_t>(n);
    KeepOutput({buffer, static_cast<std::size_t>(n)});
    model_.Feed({buffer, static_cast<std::size_t>(n)});
    lastOutputAt_ = std::chrono::steady_clock::now();
  }
  // Answers are kept in answers_ even when answersQueries_ is false and the program gets no reply.
  const std::string answers = model_.TakeOutput();
  answers_ += answers;
  if (answersQueries_ && !answers.empty()) [[maybe_unused]]
    const ssize_t n = write(master_, answers.data(), answers.size());
  ReadReports();
}

// The start (where zcg takes the terminal) and the latest output are what
// tests look for; a flood's middle goes.
void ZcgUnderTest::KeepOutput(std::string_view bytes) {
  output_.append(bytes);
  if (output_.size() <= kMostOutputKept) return;
  // Cuts down to half the limit, so the next erase is a long way off. With a limit of 100 and a
  // start of 20, 110 bytes lose 60 from offset 20: the first 20 and the last 30 stay. Offsets into
  // output_ taken earlier may no longer fit.
  output_.erase(kOutputStartKept, output_.size() - kMostOutputKept / 2);
}

void ZcgUnderTest::ReadReports() {
  char buffer[256];
  for (;;) {
    const ssize_t n = read(reports_, buffer, sizeof buffer);
    if (n <= 0) break;
    reportBuffer_.append(buffer, static_cast<std::size_t>(n));
  }
  // A read may end inside a line, and the rest waits in reportBuffer_: "pid 12\nsto" sets pid_ to
  // 12 and leaves "sto" for the next call.
  for (auto end = reportBuffer_.find('\n'); end != std::string::npos;
       end = reportBuffer_.find('\n')) {
    const std::string line = reportBuffer_.substr(0, end);
    reportBuffer_.erase(0, end + 1);
    if (line.rfind("pid ", 0) == 0) pid_ = std::stoi(line.substr(4));
    if (line.rfind("exit ", 0) == 0) status_ = std::stoi(line.substr(5));
    if (line == "stopped") stopped_ = true;
  }
}

bool ZcgUnderTest::WaitUntil(const std::function<bool()>& condition, milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The condition is looked at before the deadline, so even a limit of zero gets one look at fresh
  // output.
  for (;;) {
    Pump(milliseconds(0));
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    Pump(milliseconds(20));
  }
}

bool ZcgUnderTest::WaitForText(std::string_view text, milliseconds limit) {
  return WaitUntil([&] { return model_.Shows(text); }, limit);
}

void ZcgUnderTest::WaitForQuiet(milliseconds quiet) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() < deadline) {
    Pump(milliseconds(20));
    // Silence from before the call doesn't count: if the last output came five seconds ago and
    // quiet is 200 ms, this still waits 200 ms. When output goes on past kPatience it returns
    // without a sign of it.
    if (std::chrono::steady_clock::now() - std::max(start, lastOutputAt_) >= quiet) {
      return;
    }
  }
}

std::optional<int> ZcgUnderTest::WaitForExit(milliseconds limit) {
  WaitUntil([this] { return status_.has_value(); }, limit);
  return status_;
}

bool ZcgUnderTest::WaitForStop(milliseconds limit) {
  const bool stopped = WaitUntil([this] { return stopped_; }, limit);
  // Cleared so that the next call waits for a new stop. A stop reported before the call counts,
  // and several reported in between count as one.
  stopped_ = false;
  return stopped;
}

void ZcgUnderTest::Signal(int signal) const { kill(pid_, signal); }

void ZcgUnderTest::Resize(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  // The kernel tells the foreground group of a changed size with SIGWINCH. Nothing is read before
  // the model has the new size too, so the redraw is shown at that size.
  ioctl(master_, TIOCSWINSZ, &size);
  model_.Resize(rows, columns);
}

termios ZcgUnderTest::Settings() const {
  termios settings{};
  tcgetattr(master_, &settings);
  return settings;
}

void ZcgUnderTest::HangUp() {
  close(master_);
  // With -1, poll passes over the entry and reads and writes fail at once, so Pump still collects
  // the reports.
  master_ = -1;
}

std::vector<ProcessStamp> ZcgUnderTest::Descendants() const { return DescendantsOf(pid_); }

std::optional<ProcessStamp> ZcgUnderTest::Shell() const {
  for (const ProcessStamp& process : Descendants())
    if (process.parent == pid_ && process.name != ShadowLink::kName) return process;
  return std::nullopt;
}

std::optional<ProcessStamp> ZcgUnderTest::Shadow() const {
  for (const ProcessStamp& process : Descendants())
    if (process.parent == pid_ && process.name == ShadowLink::kName) return process;
  return std::nullopt;
}

// Takes one snapshot of /proc, then walks down from root, which is not in the result itself. With
// 11 a child of 10 and 12 a child of 11, root 10 gives 11 and 12. A process whose parent has ended
// has been given another parent and is not found through the old one.
std::vector<ProcessStamp> DescendantsOf(pid_t root) {
  std::vector<ProcessStamp> all;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (const auto process = StampOf(std::stoi(name))) all.push_back(*process);
  }
  std::vector<ProcessStamp> found;
  std::vector<pid_t> parents = {root};
  while (!parents.empty()) {
    const pid_t parent = parents.back();
    parents.pop_back();
    for (const ProcessStamp& process : all) {
      if (process.parent != parent) continue;
      found.push_back(process);
      parents.push_back(process.pid);
    }
  }
  return found;
}

// /proc/<pid>/stat: "pid (name) state ppid ..." with the name possibly
// holding blanks and parentheses, so the fields are counted from its end.
std::optional<ProcessStamp> StampOf(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(file, line)) return std::nullopt;
  const auto nameStart = line.find('(');
  // The last parenthesis ends the name: "42 (a) b) S 7" gives the name "a) b" and leaves " S 7" to
  // be split at blanks.
  const auto nameEnd = line.rfind(')');
  if (nameStart == std::string::npos || nameEnd == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(nameEnd + 1));
  ProcessStamp stamp;
  stamp.pid = pid;
  stamp.name = line.substr(nameStart + 1, nameEnd - nameStart - 1);
  std::string skip;
  long long utime = 0;
  long long stime = 0;
  fields >> stamp.state >> stamp.parent;
  // State and parent are fields 3 and 4, so skipping 5 to 13 leads to the CPU times in 14 and 15,
  // and skipping 16 to 21 to the start time in 22.
  for (int field = 5; field <= 13; ++field) fields >> skip;
  fields >> utime >> stime;
  for (int field = 16; field <= 21; ++field) fields >> skip;
  fields >> stamp.started;
  if (!fields) return std::nullopt;
  const long ticks = sysconf(_SC_CLK_TCK);
  // Multiplied before dividing to keep parts of a second: 250 ticks at 100 a second are 2500 ms.
  stamp.cpu = milliseconds((utime + stime) * 1000 / ticks);
  return stamp;
}

// The pid alone doesn't tell, as the system may give it to a new process; a different start time
// shows that. A zombie counts as gone though its entry remains until it is reaped.
bool Gone(const ProcessStamp& process) {
  const std::optional<ProcessStamp> now = StampOf(process.pid);
  return !now || now->started != process.started || now->state == 'Z' || now->state == 'X';
}

bool SanitizerReports(int signal) {
  // AddressSanitizer handles these three signals itself and ends the process with a report, so the
  // wait status need not show a death by the signal.
  return kAddressSanitizer && (signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE);
}

}  // namespace zcg::terminal
