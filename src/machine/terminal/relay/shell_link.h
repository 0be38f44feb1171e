#pragma once
#include <string>
#include <string_view>

#include "machine/terminal/relay/shell_process.h"
#include "machine/terminal/system/deadline.h"
#include "machine/terminal/system/outgoing_queue.h"

// The byte streams between the shell's pseudo-terminal and this machine:
// the shell's output handed to whatever reads it, and input for the shell
// (keys, pastes, the terminal's answers) queued until the pseudo-
// terminal takes it, so that nothing blocks on a program that does not read.
namespace zcg::terminal {

// Whatever reads the shell's output. Its answers to the queries in it come
// back on a path of their own, whenever they come.
class OutputReader {
 public:
  virtual ~OutputReader() = default;
  virtual void Feed(std::string_view output) = 0;
};

class ShellLink {
 public:
  explicit ShellLink(const ShellStart& start) : process_(start) {}

  ShellProcess& Process() { return process_; }
  const ShellProcess& Process() const { return process_; }
  int Fd() const { return process_.Master(); }

  enum class Output { kSome, kNone, kEnded };
  // Hands on what the shell wrote, a bounded amount at a time so that the
  // terminal's input is never kept waiting behind a flood. kEnded: the
  // pseudo-terminal has no writer left (EIO), the shell's end.
  Output ReadInto(OutputReader& reader);
  // Waits until `until` at most for the shell to write, and hands on no
  // more than `most` bytes of it: for stepping through its output.
  Output ReadFewInto(OutputReader& reader, std::size_t most, Clock::time_point until);

  void Send(std::string_view bytes);
  void Flush();
  bool Sending() const { return !queued_.Empty(); }
  // So much waits that the terminal's input should wait too.
  bool Backlogged() const;

 private:
  ShellProcess process_;
  OutgoingQueue queued_;
};

}  // namespace zcg::terminal
