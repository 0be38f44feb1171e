/*
 * Takes one marker from raised to lowered within a single process, asking CopyAnswers along the
 * way.
 */
#include "machine/terminal/resident_marker.h"

#include <gtest/gtest.h>

namespace zcg::terminal {
namespace {

TEST(ResidentMarker, AnswersFromRaisedUntilLowered) {
  ResidentMarker marker;
  const std::string name = marker.Raise();
  EXPECT_TRUE(CopyAnswers(name.c_str()));
  EXPECT_TRUE(CopyAnswers(name.c_str())) << "callers waiting to be dropped still count";
  marker.DropCallers();
  // The whole name must match: one letter more finds nobody.
  EXPECT_FALSE(CopyAnswers((name + "x").c_str()));
  marker.Lower();
  EXPECT_FALSE(CopyAnswers(name.c_str()));
  EXPECT_FALSE(CopyAnswers(nullptr));
  EXPECT_FALSE(CopyAnswers(""));
}

}  // namespace
}  // namespace zcg::terminal
