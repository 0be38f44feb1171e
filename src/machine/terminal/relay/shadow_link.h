#pragma once
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/terminal/relay/sandboxed_child.h"
#include "machine/terminal/wire/message_pipe.h"

// The relay's end of the shadow process: messages to it, queued so that
// the relay never blocks on it, and messages from it. The relay parses
// nothing the shell writes; the shadow does, in a process of its own, so
// that whatever the shell writes can crash or hang only the shadow. A
// shadow that dies, or that does not answer or take its input for about a
// second, is killed and started afresh, knowing nothing of what came before.
namespace zcg::terminal {

class ShadowLink {
 public:
  explicit ShadowLink(SandboxedChild::Serve serve);

  // Queues a message; never blocks.
  void Post(std::uint8_t type, std::string_view payload);
  // Sends a request and waits for the message of type `answer`, as long as
  // the shadow keeps taking what waits for it and then at most about a
  // second; nothing when the shadow had to be started afresh.
  std::optional<std::string> Ask(std::uint8_t type, std::string_view payload, std::uint8_t answer);
  // The messages of `type` that have come unasked, oldest first.
  std::vector<std::string> Take(std::uint8_t type);

  // For poll(2): this side's descriptors and what to wait for.
  int ReadFd() const { return child_->FromChild(); }
  int WriteFd() const { return child_->ToChild(); }
  bool Sending() const { return !queued_.empty(); }
  // After poll(2) said so.
  void Readable();
  void Writable();
  // Kills a shadow that has taken nothing for too long.
  void CheckAlive();

  // So much waits for the shadow that the shell's output should wait too.
  bool Backlogged() const { return queued_.size() >= kMostQueued; }
  // Starts after which the shadow knew nothing of what came before.
  int Restarts() const { return restarts_; }
  pid_t Pid() const { return child_->Pid(); }

  // Bounds how far the shadow may fall behind the terminal: at libvterm's
  // slowest (a sanitizer build, whole-screen repaints) well under a second.
  static constexpr std::size_t kMostQueued = 1024 * 1024;
  static constexpr std::chrono::milliseconds kPatience{1000};
  // What ps(1) shows for it.
  static constexpr char kName[] = "zcg-shadow";

 private:
  void Flush();
  void Restart();
  bool ReadSome();

  SandboxedChild::Serve serve_;
  std::unique_ptr<SandboxedChild> child_;
  std::string queued_;
  std::size_t sentFrom_ = 0;
  wire::MessageReader reader_;
  std::deque<wire::Message> inbox_;
  std::chrono::steady_clock::time_point lastProgress_;
  int restarts_ = 0;
};

}  // namespace zcg::terminal
