#include "machine/terminal/dos/resident_marker.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

namespace zcg::terminal {
namespace {

// Runs `check` in a child of this process, which then sees this process as
// its ancestor, as a copy started in a resident copy's shell does.
bool InChild(const std::function<bool()>& check) {
  const pid_t child = fork();
  if (child == 0) _exit(check() ? 0 : 1);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(ResidentMarker, AnswersItsOwnDescendantsFromRaisedUntilLowered) {
  ResidentMarker marker;
  const std::string name = marker.Raise();
  EXPECT_TRUE(InChild([&] { return CopyAnswers(name.c_str()); }));
  EXPECT_TRUE(InChild([&] { return CopyAnswers(name.c_str()); }))
      << "callers waiting to be dropped still count";
  marker.DropCallers();
  EXPECT_FALSE(InChild([&] { return CopyAnswers((name + "x").c_str()); }));
  EXPECT_FALSE(CopyAnswers(name.c_str())) << "the copy itself is not its own ancestor";
  marker.Lower();
  EXPECT_FALSE(InChild([&] { return CopyAnswers(name.c_str()); }));
  EXPECT_FALSE(CopyAnswers(nullptr));
  EXPECT_FALSE(CopyAnswers(""));
  EXPECT_FALSE(CopyAnswers("no pid:00"));
}

// A process that is not an ancestor binds a marker's name first: the name
// is public, so nothing stops it, but it must not make a copy refuse.
TEST(ResidentMarker, AnotherProcessBindingTheNameIsNoAnswer) {
  struct Row {
    const char* label;
    bool namesTheBinder;  // the marker names the binder's pid, else ours
  };
  for (const Row row : {Row{"names the binder", true}, Row{"names an ancestor", false}}) {
    SCOPED_TRACE(row.label);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t parent = getpid();
    const pid_t binder = fork();
    if (binder == 0) {
      const std::string name =
          "zcg:" + std::to_string(row.namesTheBinder ? getpid() : parent) + ":feed";
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::memcpy(address.sun_path + 1, name.data(), name.size());
      const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
      const bool bound =
          bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 && listen(fd, 8) == 0;
      const char byte = bound ? 'y' : 'n';
      if (write(ready[1], &byte, 1) != 1) _exit(2);
      pause();
      _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'y');
    const std::string marker = std::to_string(row.namesTheBinder ? binder : parent) + ":feed";
    EXPECT_FALSE(CopyAnswers(marker.c_str()));
    EXPECT_FALSE(InChild([&] { return CopyAnswers(marker.c_str()); }));
    kill(binder, SIGKILL);
    waitpid(binder, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
  }
}

}  // namespace
}  // namespace zcg::terminal
