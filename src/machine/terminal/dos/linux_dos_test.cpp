/*
 * Exercises LinuxDos against the real file system: permissions, exclusive creation, symbolic
 * links, stale handles and the current directory. The tests look at the results through stat,
 * fcntl and std::filesystem rather than through the class alone.
 */
#include "machine/terminal/dos/linux_dos.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace zcg::terminal {
namespace {

TEST(LinuxDos, SwapFilesArePrivateAndMadeExclusively) {
  LinuxDos dos;
  const auto file = dos.CreateHiddenFile("C:\\ZNX~~SWP.TMP");
  ASSERT_TRUE(file);
  // Copied, because deleting the last file clears the name that Directory refers to.
  const std::string directory = dos.Directory();
  struct stat info {};
  ASSERT_EQ(stat(directory.c_str(), &info), 0);
  // The mask leaves the permission bits and drops the file type that st_mode also carries.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(stat((directory + "/ZNX~~SWP.TMP").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  EXPECT_FALSE(dos.CreateHiddenFile("C:\\ZNX~~SWP.TMP")) << "never a file that exists";
  const std::uint8_t bytes[] = {1, 2, 3, 4};
  EXPECT_TRUE(dos.WriteFile(*file, 2, bytes));
  EXPECT_EQ(dos.ReadFile(*file, 2, 4), (std::vector<std::uint8_t>{1, 2, 3, 4}));
  // The write at 2 made the file 6 bytes long, so a read of 4 from offset 4 finds just 2.
  EXPECT_FALSE(dos.ReadFile(*file, 4, 4)) << "past the end";
  dos.CloseFile(*file);
  EXPECT_TRUE(dos.DeleteFile("C:\\ZNX~~SWP.TMP"));
  EXPECT_FALSE(std::filesystem::exists(directory));
}

TEST(LinuxDos, NeverWritesThroughASymbolicLink) {
  LinuxDos dos;
  // The directory is made with the first file, so one is needed before a link can be placed there.
  const auto first = dos.CreateHiddenFile("C:\\FIRST.TMP");
  ASSERT_TRUE(first);
  const std::string target = dos.Directory() + "/target";
  // The link's target does not exist, so an open that followed the link would create it and show
  // up below.
  ASSERT_EQ(symlink(target.c_str(), (dos.Directory() + "/LINKED.TMP").c_str()), 0);
  EXPECT_FALSE(dos.CreateHiddenFile("C:\\LINKED.TMP"));
  EXPECT_FALSE(std::filesystem::exists(target));
  // The link was not made by LinuxDos, which would leave it behind and then fail to remove its
  // directory.
  unlink((dos.Directory() + "/LINKED.TMP").c_str());
  dos.CloseFile(*first);
}

// The kernel hands a closed file's number to the next descriptor opened, so
// a stale handle must reach nothing: /dev/null would take the write.
TEST(LinuxDos, AClosedHandleReachesNoDescriptorOpenedSince) {
  LinuxDos dos;
  const auto file = dos.CreateHiddenFile("C:\\STALE.TMP");
  ASSERT_TRUE(file);
  dos.CloseFile(*file);
  const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
  // Without the same number the checks below would prove nothing about reuse, so the test stops
  // here.
  ASSERT_EQ(devNull, *file) << "open takes the lowest free number";
  const std::uint8_t bytes[] = {1};
  EXPECT_FALSE(dos.WriteFile(*file, 0, bytes));
  EXPECT_FALSE(dos.ReadFile(*file, 0, 1));
  dos.CloseFile(*file);
  // fcntl gives -1 for a closed descriptor, so this shows that the second CloseFile left the new
  // owner's alone.
  EXPECT_NE(fcntl(devNull, F_GETFD), -1) << "closed twice";
  close(devNull);
  EXPECT_TRUE(dos.DeleteFile("C:\\STALE.TMP"));
}

TEST(LinuxDos, TheCurrentDirectoryIsADosPath) {
  LinuxDos dos;
  // The working directory belongs to the whole process, so it is put back for the other tests.
  const std::filesystem::path was = std::filesystem::current_path();
  std::filesystem::current_path("/usr/lib");
  EXPECT_EQ(dos.CurrentDirectory(), "C:\\USR\\LIB");
  std::filesystem::current_path(was);
  EXPECT_EQ(dos.Version(), (DosVersion{5, 0}));
  EXPECT_GE(dos.FreeMemory(), dos.ProgramSize());
}

}  // namespace
}  // namespace zcg::terminal
