#include "machine/terminal/system/unique_fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>

namespace zcg::terminal {
namespace {

bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

// An owner that closed a descriptor it no longer held would close a number
// the kernel may since have given to another; one that forgot would leak.
TEST(UniqueFd, ClosesExactlyOnceWhereverTheDutyWent) {
  int first[2];
  int second[2];
  ASSERT_EQ(pipe2(first, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(second, O_CLOEXEC), 0);
  {
    UniqueFd moved(first[0]);
    UniqueFd taker(std::move(moved));
    EXPECT_FALSE(moved);
    UniqueFd holder(second[0]);
    holder = std::move(taker);
    EXPECT_FALSE(taker);
    EXPECT_FALSE(IsOpen(second[0])) << "moved onto, an owner closes the one it held";
    EXPECT_TRUE(IsOpen(first[0])) << "moved, not closed";
    holder.Reset(first[1]);
    EXPECT_FALSE(IsOpen(first[0])) << "Reset closes the one it held";
    EXPECT_EQ(holder.Release(), first[1]);
  }
  EXPECT_TRUE(IsOpen(first[1])) << "released, so nobody closed it";
  { const UniqueFd last(first[1]); }
  EXPECT_FALSE(IsOpen(first[1])) << "the last owner closes";
  close(second[1]);
}

}  // namespace
}  // namespace zcg::terminal
