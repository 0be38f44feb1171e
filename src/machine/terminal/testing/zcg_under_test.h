#pragma once
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "machine/terminal/testing/terminal_model.h"

// For tests: the built zcg on a pseudo-terminal of the test's own, with a
// terminal emulator (TerminalModel) reading the screen back. zcg runs as a
// foreground job under a small job-control parent, as under a shell, so that
// it can be stopped and continued; the hosted shell is bash without start-up
// files and with the prompt "$ ".
//
// Waits poll the screen until what is expected shows or a deadline passes;
// the deadline bounds the wait and is never what a test asserts.
namespace zcg::terminal {

inline constexpr std::chrono::milliseconds kPatience{5000};

struct RunOptions {
  int rows = kRows;
  int columns = kColumns;
  std::vector<std::pair<std::string, std::string>> environment;  // over the defaults
  bool inputFromNull = false;                                    // standard input not a terminal
  std::string program;                                           // the zcg binary unless given
  std::vector<std::string> arguments;                            // after the program's name
  Growth growth = Growth::kPadsBelow;                            // the terminal's, on a resize
  // The terminal answers what it is asked (a cursor position request, a
  // device attributes query...) as a user's terminal does; unless set, it
  // answers nothing, as some do not.
  bool answersQueries = false;
};

// A process as /proc shows it. Its start time tells it from a later process
// given the same pid.
struct ProcessStamp {
  pid_t pid = -1;
  pid_t parent = -1;
  std::string name;
  char state = '?';
  unsigned long long started = 0;
  std::chrono::milliseconds cpu{0};  // user and system time so far
};
std::optional<ProcessStamp> StampOf(pid_t pid);
// Whether it has ended (a zombie has) or was never there.
bool Gone(const ProcessStamp& process);
// The processes below `root`, now.
std::vector<ProcessStamp> DescendantsOf(pid_t root);

class ZcgUnderTest {
 public:
  explicit ZcgUnderTest(RunOptions options = {});
  ~ZcgUnderTest();
  ZcgUnderTest(const ZcgUnderTest&) = delete;
  ZcgUnderTest& operator=(const ZcgUnderTest&) = delete;

  static std::string Binary();
  // The directory the run may write in (HOME and TMPDIR).
  const std::string& Directory() const { return directory_; }

  TerminalModel& Terminal() { return model_; }
  pid_t Pid() const { return pid_; }

  // Bytes as the user's terminal would send them.
  void Type(std::string_view bytes);
  // A key, paste or mouse action encoded by the terminal under the modes zcg
  // set on it, and sent.
  void Press(const std::function<void(TerminalModel&)>& action);
  // The same encoding, not sent.
  std::string Encode(const std::function<void(TerminalModel&)>& action);

  bool WaitUntil(const std::function<bool()>& condition,
                 std::chrono::milliseconds limit = kPatience);
  bool WaitForText(std::string_view text, std::chrono::milliseconds limit = kPatience);
  // Reads until nothing has come for `quiet`.
  void WaitForQuiet(std::chrono::milliseconds quiet = std::chrono::milliseconds(300));

  // The wait status once zcg has ended.
  std::optional<int> WaitForExit(std::chrono::milliseconds limit = kPatience);
  bool WaitForStop(std::chrono::milliseconds limit = kPatience);

  void Signal(int signal) const;
  // Closes the test's side of the terminal, as a user closes the window.
  void HangUp();
  // What runs below zcg: the hosted shell and what it started, now.
  std::vector<ProcessStamp> Descendants() const;
  std::optional<ProcessStamp> Shell() const;
  // The process that reads the shell's output for zcg.
  std::optional<ProcessStamp> Shadow() const;
  void Resize(int rows, int columns);
  termios Settings() const;
  const termios& SettingsAtStart() const { return startSettings_; }
  // What zcg wrote to its terminal: all of it, but for the middle of a
  // flood of many megabytes.
  const std::string& Output() const { return output_; }
  // What the terminal sent back unasked: answers to queries.
  const std::string& Answers() const { return answers_; }
  // From now on the terminal answers its queries, or leaves them unanswered.
  void AnswerQueries(bool answers) { answersQueries_ = answers; }
  // When the last of the output was read.
  std::chrono::steady_clock::time_point LastOutputAt() const { return lastOutputAt_; }

 private:
  void Pump(std::chrono::milliseconds wait);
  void KeepOutput(std::string_view bytes);
  void ReadReports();

  static constexpr std::size_t kMostPerPump = 1 << 20;
  static constexpr std::size_t kMostOutputKept = 64 << 20;
  static constexpr std::size_t kOutputStartKept = 1 << 20;

  std::string directory_;
  TerminalModel model_;
  int master_ = -1;
  int reports_ = -1;  // the job-control parent's pipe: zcg's pid, then its status
  pid_t parent_ = -1;
  pid_t pid_ = -1;
  std::optional<int> status_;
  bool stopped_ = false;
  termios startSettings_{};
  std::string output_;
  std::string answers_;
  bool answersQueries_ = false;
  std::string reportBuffer_;
  std::chrono::steady_clock::time_point lastOutputAt_{};
};

// Whether this build's sanitizer takes `signal` over to report a crash,
// and so ends the process itself rather than by the signal.
bool SanitizerReports(int signal);

}  // namespace zcg::terminal
