#pragma once
#include <map>
#include <string>

#include "console/ports/dos_port.h"
#include "machine/terminal/system/unique_fd.h"

// DOS as this machine provides it: version 5.0, the current directory read
// as a DOS path, memory that always fits, and files for the resident
// service. A DOS file name maps into a directory of this process's own,
// made on first use and readable by its owner only; each file there is
// created exclusively, never through a symbolic link, with mode 0600, and
// deleting the last one removes the directory. A handle is good from its
// creation to its close: any other is refused, so a stale one can never
// reach a descriptor the machine opened since under the same number.
namespace zcg::terminal {

class LinuxDos final : public DosPort {
 public:
  LinuxDos() = default;
  ~LinuxDos() override;
  LinuxDos(const LinuxDos&) = delete;
  LinuxDos& operator=(const LinuxDos&) = delete;

  DosVersion Version() const override;
  std::string CurrentDirectory() const override;
  std::size_t ProgramSize() const override;
  std::size_t FreeMemory() const override;
  std::optional<FileHandle> CreateHiddenFile(const std::string& path) override;
  bool WriteFile(FileHandle file, std::size_t offset, std::span<const std::uint8_t> bytes) override;
  std::optional<std::vector<std::uint8_t>> ReadFile(FileHandle file, std::size_t offset,
                                                    std::size_t count) override;
  void CloseFile(FileHandle file) override;
  bool DeleteFile(const std::string& path) override;
  int OpenFileCount() const override;
  bool BusyFlagsFound() const override;
  bool Busy() const override;
  // Kept until the terminal is given back, where it would otherwise vanish.
  void WriteStandardError(std::string_view text) override;

  const std::string& StandardError() const { return standardError_; }
  // Where the files go; empty until the first is made.
  const std::string& Directory() const { return directory_; }

 private:
  bool MakeDirectory();

  std::string directory_;
  std::map<std::string, std::string> files_;  // DOS path -> Linux path
  std::map<FileHandle, UniqueFd> open_;
  std::string standardError_;
};

}  // namespace zcg::terminal
