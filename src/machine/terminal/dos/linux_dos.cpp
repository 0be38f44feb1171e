/*
 * Answers the program's DOS calls with fixed figures for version and memory, and with real files
 * in a private temporary directory. CreateHiddenFile makes that directory on demand and records
 * two things: the descriptor in open_, which reads and writes are checked against, and the path in
 * files_, which deletion uses. The two maps are independent, so closing a file does not delete it
 * and deleting one does not close it.
 */
#include "machine/terminal/dos/linux_dos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

#include "machine/terminal/dos/dos_path.h"
#include "machine/terminal/system/fd_io.h"

namespace zcg::terminal {
namespace {

constexpr DosVersion kVersion{5, 0};
constexpr std::size_t kProgramBytes = 64 * 1024;
constexpr std::size_t kFreeBytes = 512 * 1024;

// The last part of a DOS path, in characters safe in a Linux name.
std::string FileNameOf(const std::string& dosPath) {
  const auto backslash = dosPath.rfind('\\');
  std::string name = backslash == std::string::npos ? dosPath : dosPath.substr(backslash + 1);
  // A slash would lead out of the directory, and a NUL would cut the name short in c_str().
  for (char& c : name)
    if (c == '/' || c == '\0') c = '_';
  if (name.empty() || name == "." || name == "..") name.assign(1, '_');
  return name;
}

}  // namespace

// On the way out a file or directory that will not go is left behind:
// there is nobody left to tell. Files still open close with their owners.
LinuxDos::~LinuxDos() {
  // Files go first, since rmdir takes an empty directory only.
  for (const auto& [dosPath, hostPath] : files_) unlink(hostPath.c_str());
  if (!directory_.empty()) rmdir(directory_.c_str());
}

DosVersion LinuxDos::Version() const { return kVersion; }

std::string LinuxDos::CurrentDirectory() const {
  // glibc allocates the buffer, hence the free below. On failure the root stands in, which reads
  // as C:\.
  char* here = getcwd(nullptr, 0);  // not std::filesystem: see ProgramPath
  const std::string directory = here ? here : "/";
  std::free(here);
  return DosPathOf(directory);
}

std::size_t LinuxDos::ProgramSize() const { return kProgramBytes; }
std::size_t LinuxDos::FreeMemory() const { return kFreeBytes; }

bool LinuxDos::MakeDirectory() {
  if (!directory_.empty()) return true;
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/zcg-XXXXXX";
  // mkdtemp overwrites the X's in place, so pattern then holds the real name. directory_ stays
  // empty on failure, and a later call tries again.
  if (!mkdtemp(pattern.data())) return false;  // mode 0700
  directory_ = pattern;
  return true;
}

std::optional<FileHandle> LinuxDos::CreateHiddenFile(const std::string& path) {
  if (!MakeDirectory()) return std::nullopt;
  std::string hostPath = directory_;
  hostPath += '/';
  hostPath += FileNameOf(path);
  // O_EXCL also refuses a second DOS path with the same last part: C:\A\X and C:\B\X both map to
  // X.
  UniqueFd fd(open(hostPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd) return std::nullopt;
  const FileHandle handle = fd.Get();
  open_.insert_or_assign(handle, std::move(fd));
  files_[path] = hostPath;
  return handle;
}

bool LinuxDos::WriteFile(FileHandle file, std::size_t offset, std::span<const std::uint8_t> bytes) {
  if (!open_.contains(file)) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = Retried([&] {
      return pwrite(file, bytes.data() + done, bytes.size() - done,
                    static_cast<off_t>(offset + done));
    });
    // A short write goes round again: 6 of 10 bytes written leaves 4 to write at offset + 6. Zero
    // counts as failure, or the loop might not end.
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::optional<std::vector<std::uint8_t>> LinuxDos::ReadFile(FileHandle file, std::size_t offset,
                                                            std::size_t count) {
  if (!open_.contains(file)) return std::nullopt;
  std::vector<std::uint8_t> bytes(count);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = Retried([&] {
      return pread(file, bytes.data() + done, count - done, static_cast<off_t>(offset + done));
    });
    // End of file before count is a failure too: 100 bytes asked of a 60-byte file give nullopt,
    // not 60 bytes.
    if (n <= 0) return std::nullopt;
    done += static_cast<std::size_t>(n);
  }
  return bytes;
}

// Every write was checked as it went, and nothing reads a file after its
// close, so a failed close loses nothing.
void LinuxDos::CloseFile(FileHandle file) { open_.erase(file); }

bool LinuxDos::DeleteFile(const std::string& path) {
  const auto found = files_.find(path);
  if (found == files_.end()) return false;
  const bool deleted = unlink(found->second.c_str()) == 0;
  files_.erase(found);
  // Clearing the name makes the next CreateHiddenFile start a new directory.
  if (files_.empty() && !directory_.empty() && rmdir(directory_.c_str()) == 0) directory_.clear();
  return deleted;
}

int LinuxDos::OpenFileCount() const { return 0; }
bool LinuxDos::BusyFlagsFound() const { return true; }
bool LinuxDos::Busy() const { return false; }
void LinuxDos::WriteStandardError(std::string_view text) { standardError_ += text; }

}  // namespace zcg::terminal
