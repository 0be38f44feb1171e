#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zcg {

struct DosVersion {
  int major = 0;
  int minor = 0;
  friend auto operator<=>(const DosVersion&, const DosVersion&) = default;
};

using FileHandle = int;

// The operating system beneath the program. Failures are values: a call that
// could not be done says so and changes nothing it did not report.
class DosPort {
 public:
  virtual ~DosPort() = default;
  virtual DosVersion Version() const = 0;
  // The current directory of the current drive, as drive letter, colon,
  // backslash and path: "D:\WORK\SRC".
  virtual std::string CurrentDirectory() const = 0;
  // Bytes of the program's whole memory image, and bytes DOS could give it.
  virtual std::size_t ProgramSize() const = 0;
  virtual std::size_t FreeMemory() const = 0;

  // A new hidden file, truncated if it existed; nothing when it cannot be made.
  virtual std::optional<FileHandle> CreateHiddenFile(const std::string& path) = 0;
  // Writes all of `bytes` at `offset`; false when not all of them went out.
  virtual bool WriteFile(FileHandle file, std::size_t offset,
                         std::span<const std::uint8_t> bytes) = 0;
  virtual std::optional<std::vector<std::uint8_t>> ReadFile(FileHandle file, std::size_t offset,
                                                            std::size_t count) = 0;
  virtual void CloseFile(FileHandle file) = 0;
  virtual bool DeleteFile(const std::string& path) = 0;
  // Files the program itself holds open.
  virtual int OpenFileCount() const = 0;

  // Whether the flags that tell DOS is inside a call could be located at all,
  // and whether it is inside one now.
  virtual bool BusyFlagsFound() const = 0;
  virtual bool Busy() const = 0;

  virtual void WriteStandardError(std::string_view text) = 0;
};

}  // namespace zcg
