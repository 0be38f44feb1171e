/*
 * Runs the queue against real non-blocking pipes: one whose reader keeps draining it, and one
 * whose reader is closed.
 */
#include "machine/terminal/system/outgoing_queue.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "machine/terminal/system/unique_fd.h"

namespace zcg::terminal {
namespace {

struct Pipe {
  UniqueFd read;
  UniqueFd write;
};

Pipe NonBlockingPipe() {
  int fds[2];
  EXPECT_EQ(pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
  return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

std::string Drain(int fd) {
  std::string got;
  char bytes[65536];
  // Stops at 0 or -1; on an empty non-blocking pipe that is EAGAIN, so draining never waits for
  // the writer.
  for (ssize_t n; (n = read(fd, bytes, sizeof bytes)) > 0;)
    got.append(bytes, static_cast<std::size_t>(n));
  return got;
}

// A reader slower than the writer gets every byte once and in order, however
// the pipe cuts the writes, and what is added meanwhile goes after it.
TEST(OutgoingQueue, DeliversEveryByteInOrderAcrossPartialWrites) {
  const Pipe pipe = NonBlockingPipe();
  std::string sent;
  for (int i = 0; i < 5000; ++i) sent += std::to_string(i) + ',';
  const std::string many = sent + sent + sent + sent + sent + sent;  // past a pipe's 64 KiB
  OutgoingQueue queue;
  queue.Add(many);
  std::string got;
  std::size_t written = 0;
  // The 143340 bytes take three rounds through a 64 KiB pipe: 65536, 65536, then 12268 and the
  // tail's 4. The limit of 100 makes a stalled queue fail the checks below instead of looping for
  // ever.
  for (int round = 0; round < 100 && (!queue.Empty() || got.size() < many.size() + 4); ++round) {
    const OutgoingQueue::Written step = queue.WriteTo(pipe.write.Get());
    EXPECT_FALSE(step.failed);
    written += step.bytes;
    // The tail is added after round 0's check, so its 4 bytes count only from round 1.
    EXPECT_EQ(queue.Size(), many.size() + (round > 0 ? 4 : 0) - written);
    if (round == 0) queue.Add("tail");
    got += Drain(pipe.read.Get());
  }
  EXPECT_TRUE(queue.Empty());
  EXPECT_EQ(got, many + "tail");
}

TEST(OutgoingQueue, SaysWhenTheReaderHasGone) {
  // By default SIGPIPE would end the test process; ignored, the write returns an error instead.
  ASSERT_NE(signal(SIGPIPE, SIG_IGN), SIG_ERR);
  Pipe pipe = NonBlockingPipe();
  pipe.read.Reset();
  OutgoingQueue queue;
  queue.Add("lost");
  const OutgoingQueue::Written step = queue.WriteTo(pipe.write.Get());
  EXPECT_TRUE(step.failed);
  EXPECT_EQ(step.bytes, 0u);
  EXPECT_EQ(queue.Size(), 4u) << "the caller decides what becomes of it";
}

}  // namespace
}  // namespace zcg::terminal
