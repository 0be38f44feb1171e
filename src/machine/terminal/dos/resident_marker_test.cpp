#include "machine/terminal/dos/resident_marker.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "machine/terminal/dos/testing/marker_squatter.h"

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
    const MarkerSquatter squatter(row.namesTheBinder, getpid(), "feed");
    ASSERT_TRUE(squatter.Bound());
    const std::string& marker = squatter.Marker();
    EXPECT_FALSE(CopyAnswers(marker.c_str()));
    EXPECT_FALSE(InChild([&] { return CopyAnswers(marker.c_str()); }));
  }
}

}  // namespace
}  // namespace zcg::terminal
