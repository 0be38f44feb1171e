/*
 * Checks DosPathOf on whole paths: the root, doubled slashes, replaced characters, extra dots and
 * the length limit.
 */
#include "machine/terminal/dos/dos_path.h"

#include <gtest/gtest.h>

namespace zcg::terminal {
namespace {

TEST(DosPath, LinuxDirectoriesReadAsPathsOnDriveC) {
  struct Row {
    std::string_view directory;
    std::string_view dos;
  };
  // The two bytes of the UTF-8 letter in the seventh row give one underscore. The last row is cut
  // at exactly 64 characters, in the middle of a name.
  const Row rows[] = {
      {"/", "C:\\"},
      {"/home/ann/src", "C:\\HOME\\ANN\\SRC"},
      {"//usr//lib/", "C:\\USR\\LIB"},
      {"/opt/my tools", "C:\\OPT\\MY_TOOLS"},
      {"/srv/v1.2.3", "C:\\SRV\\V1_2.3"},
      {"/home/ann/.config", "C:\\HOME\\ANN\\_CONFIG"},
      {"/home/j\xc3\xb6rg", "C:\\HOME\\J_RG"},
      {"/a/b~c/$d", "C:\\A\\B~C\\$D"},
      {"/very/long/directory/names/that/go/on/and/on/past/what/dos/allows/here",
       "C:\\VERY\\LONG\\DIRECTORY\\NAMES\\THAT\\GO\\ON\\AND\\ON\\PAST\\WHAT\\DOS\\ALL"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.directory);
    EXPECT_EQ(DosPathOf(row.directory), row.dos);
    EXPECT_LE(DosPathOf(row.directory).size(), kLongestDosPath);
  }
}

}  // namespace
}  // namespace zcg::terminal
