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
#include "machine/terminal/system/outgoing_queue.h"
#include "machine/terminal/wire/message_pipe.h"

// The relay's end of the shadow process: messages to it, queued so that
// the relay never blocks on it, and messages from it. The relay parses
// nothing the shell writes; the shadow does, in a process of its own, so
// that whatever the shell writes can crash or hang only the shadow.
//
// A shadow that dies, sends what no shadow would, or does not answer or
// take its input for about a second, is killed and started afresh. The new
// one knows nothing of what came before: not the screen, not the modes, not
// the output still queued for the old one, which may be what killed it.
// Starts are rationed, so that a shadow that cannot run at all (a kernel
// without a call it needs, a process limit) costs a start every few seconds
// and never a loop; meanwhile, and whenever no process can be had, there is
// no shadow, its input is dropped and nothing is answered.
namespace zcg::terminal {

class ShadowLink {
 public:
  // Throws std::system_error when not even the first shadow can be had.
  explicit ShadowLink(SandboxedChild::Serve serve);

  // Queues a message; never blocks.
  void Post(std::uint8_t type, std::string_view payload);
  // Sends a request and waits for the message of type `answer`, at most
  // about a second once the request has gone out; nothing when the shadow
  // had to be started afresh or there is none.
  std::optional<std::string> Ask(std::uint8_t type, std::string_view payload, std::uint8_t answer);
  // The shadow sent what no shadow would: it is started afresh.
  void Discard() { Lose(); }
  // The messages of `type` that have come unasked, oldest first.
  std::vector<std::string> Take(std::uint8_t type);

  // For poll(2): this side's descriptors (-1 while there is no shadow) and
  // what to wait for.
  int ReadFd() const { return child_ ? child_->FromChild() : -1; }
  int WriteFd() const { return child_ ? child_->ToChild() : -1; }
  bool Sending() const { return !queued_.Empty(); }
  // After poll(2) said so.
  void Readable();
  void Writable();
  // Kills a shadow that has taken nothing for too long, and starts one when
  // a start is due. When it should next be called, at the latest.
  void CheckAlive();
  std::optional<std::chrono::steady_clock::time_point> NextCheck() const;

  // So much waits for the shadow that the shell's output should wait too.
  bool Backlogged() const { return queued_.Size() >= kMostQueued; }
  // Which shadow is current: one more at each loss, and at each start that
  // came later than the loss, since the output meanwhile went to nobody.
  // What a shadow was told or answered holds for its generation only.
  int Generation() const { return generation_; }
  pid_t Pid() const { return child_ ? child_->Pid() : -1; }

  // Bounds how far the shadow may fall behind the terminal: at libvterm's
  // slowest (a sanitizer build, whole-screen repaints) well under a second.
  static constexpr std::size_t kMostQueued = 1024 * 1024;
  static constexpr std::chrono::milliseconds kPatience{1000};
  // Starts allowed within kStartWindow before the next waits kStartPause.
  static constexpr int kStartsPerWindow = 5;
  static constexpr std::chrono::seconds kStartWindow{10};
  static constexpr std::chrono::seconds kStartPause{5};
  // What ps(1) shows for it.
  static constexpr char kName[] = "zcg-shadow";

 private:
  void Flush();
  void Lose();
  void Start();
  bool ReadMessages();

  SandboxedChild::Serve serve_;
  std::unique_ptr<SandboxedChild> child_;
  OutgoingQueue queued_;
  wire::MessageReader reader_;
  std::deque<wire::Message> inbox_;
  std::chrono::steady_clock::time_point lastProgress_;
  std::deque<std::chrono::steady_clock::time_point> starts_;
  std::optional<std::chrono::steady_clock::time_point> startAt_;
  int generation_ = 0;
};

}  // namespace zcg::terminal
