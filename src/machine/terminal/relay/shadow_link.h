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
// A shadow that dies, sends what no shadow would, or for about a second (up
// to three at the largest screen) takes nothing of what waits for it and
// answers nothing, is killed and started afresh. One that keeps taking its
// input is busy, not hung, however slowly it goes: what it has taken is
// what has left its pipe, which the relay reads off the pipe itself, and it
// reads its input in pieces (see shadow_protocol.h) that even at the
// largest screen leave it quiet for less than that. How far behind it may
// fall goes by its pace, so that a wake waits for it only briefly. The new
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
  void Post(std::uint8_t type, std::string_view payload) { Post(type, payload, payload.size()); }
  // The same, as messages of at most `most` bytes (one when it is empty),
  // written out together.
  void Post(std::uint8_t type, std::string_view payload, std::size_t most);
  // Sends a request and waits for the message of type `answer`: for as
  // long as the shadow keeps taking what went before it, up to kMostWait,
  // and then about a second; nothing when the shadow had to be started
  // afresh (past kMostWait too) or there is none.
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
  // Kills a shadow that has taken nothing of what waits for it for too
  // long, and starts one when a start is due. When it should next be
  // called, at the latest.
  void CheckAlive();
  std::optional<std::chrono::steady_clock::time_point> NextCheck() const;

  // The shadow's screen, as it was last told it. Its slowest piece of input
  // scrolls every cell at each few bytes, so the larger the screen, the
  // longer a busy shadow may be quiet: kPatience, and kPatiencePerCell more
  // for each cell (3 s at the largest).
  void ScreenIs(int rows, int columns) {
    patience_ = kPatience + kPatiencePerCell * rows * columns;
  }

  // So much waits for the shadow that the shell's output should wait too:
  // kMostQueued, or less for a shadow whose pace would take longer than
  // kMostBehind over it.
  bool Backlogged() const { return queued_.Size() >= mostQueued_; }
  // Which shadow is current: one more at each loss, and at each start that
  // came later than the loss, since the output meanwhile went to nobody.
  // What a shadow was told or answered holds for its generation only.
  int Generation() const { return generation_; }
  pid_t Pid() const { return child_ ? child_->Pid() : -1; }

  // Bounds how far a shadow that keeps up may fall behind the terminal, so
  // that a burst of output (a build log, a page of patches) reaches the
  // terminal at its own pace whatever the shadow's: whole-screen repaints,
  // the slowest ordinary output, go through the shadow at about 70 MB/s,
  // so a wake waits for it about 120 ms at most (hosted_screen_bench prints
  // it for every workload). One slowed by what it reads (a sanitizer build,
  // scrolls over a very large screen) is kept kMostBehind of its own pace
  // behind, but never less than kLeastQueued.
  static constexpr std::size_t kMostQueued = 8 * 1024 * 1024;
  static constexpr std::size_t kLeastQueued = 16 * 1024;
  static constexpr std::chrono::milliseconds kMostBehind{250};
  static constexpr std::chrono::milliseconds kPatience{1000};
  static constexpr std::chrono::microseconds kPatiencePerCell{2};
  // How long a request waits for a busy shadow before it is taken for hung
  // all the same, so that a wake never waits for ever: one over 300 x 1000
  // after a flood of scrolls waits about two seconds.
  static constexpr std::chrono::seconds kMostWait{10};
  // Starts allowed within kStartWindow before the next waits kStartPause.
  static constexpr int kStartsPerWindow = 5;
  static constexpr std::chrono::seconds kStartWindow{10};
  static constexpr std::chrono::seconds kStartPause{5};
  // What ps(1) shows for it.
  static constexpr char kName[] = "zcg-shadow";

 private:
  void Flush();
  void MeasurePace(std::size_t taken, std::chrono::steady_clock::duration over);
  bool Owes() const { return !queued_.Empty() || taken_ < written_; }
  bool SeeTaken();
  bool Stalled();
  void Lose();
  void Start();
  bool ReadMessages();

  SandboxedChild::Serve serve_;
  std::unique_ptr<SandboxedChild> child_;
  OutgoingQueue queued_;
  wire::MessageReader reader_;
  std::deque<wire::Message> inbox_;
  // Bytes written into the shadow's pipe, and of them, those last seen to
  // have left it.
  std::uint64_t written_ = 0;
  std::uint64_t taken_ = 0;
  // When the shadow last took or sent anything, or began to owe something.
  std::chrono::steady_clock::time_point lastProgress_;
  std::chrono::steady_clock::duration patience_ = kPatience;
  // The last write to the pipe, and whether it left bytes in the queue.
  std::chrono::steady_clock::time_point lastFlush_;
  bool leftOver_ = false;
  // What the shadow took while it was behind, and over how long.
  std::size_t paceBytes_ = 0;
  std::chrono::steady_clock::duration paceTime_{};
  // Until its pace is known, a shadow is taken to be slow.
  std::size_t mostQueued_ = kLeastQueued;
  std::deque<std::chrono::steady_clock::time_point> starts_;
  std::optional<std::chrono::steady_clock::time_point> startAt_;
  int generation_ = 0;
};

}  // namespace zcg::terminal
