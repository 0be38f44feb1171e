#include "machine/terminal/system/resident_set.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace zcg::terminal {
namespace {

long ResidentKilobytesOfFiles() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("RssFile:")) return std::stol(line.substr(8));
  return -1;
}

struct Shape {
  virtual ~Shape() = default;
  virtual int Corners() const = 0;
};
struct Square : Shape {
  int Corners() const override { return 4; }
};
const char* const kNames[] = {"relocated", "pointers"};

// Relocated data that the loader made read-only must survive, and code
// comes back from the file when it runs again.
TEST(ResidentSet, LetsGoOfCleanFilePagesAndKeepsEverythingWorking) {
  const long before = ResidentKilobytesOfFiles();
  ShedCleanPages();
  const long after = ResidentKilobytesOfFiles();
  EXPECT_LT(after, before);
  const Square square;
  const Shape& shape = square;
  EXPECT_EQ(shape.Corners(), 4);
  EXPECT_EQ(std::string(kNames[1]), "pointers");
  EXPECT_EQ(std::to_string(12345), "12345");
}

}  // namespace
}  // namespace zcg::terminal
