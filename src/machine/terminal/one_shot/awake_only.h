#pragma once
#include "console/ports/dos_port.h"
#include "console/ports/expanded_memory_port.h"
#include "console/ports/hardware_port.h"
#include "console/ports/residency_port.h"

// The rest of a machine for a run that shows pages and never sleeps: no
// files, no expanded memory, no mouse, nothing to stay resident in. A run
// that asked for any of it would be a fault of the caller, and gets the
// answers a bare PC gives.
namespace zcg::terminal {

class AwakeOnly final : public DosPort,
                        public ExpandedMemoryPort,
                        public MousePort,
                        public CoprocessorPort,
                        public ResidencyPort {
 public:
  // DosPort
  DosVersion Version() const override { return {5, 0}; }
  std::string CurrentDirectory() const override { return "C:\\"; }
  std::size_t ProgramSize() const override { return 0; }
  std::size_t FreeMemory() const override { return 0; }
  std::optional<FileHandle> CreateHiddenFile(const std::string&) override { return {}; }
  bool WriteFile(FileHandle, std::size_t, std::span<const std::uint8_t>) override { return false; }
  std::optional<std::vector<std::uint8_t>> ReadFile(FileHandle, std::size_t, std::size_t) override {
    return {};
  }
  void CloseFile(FileHandle) override {}
  bool DeleteFile(const std::string&) override { return false; }
  int OpenFileCount() const override { return 0; }
  bool BusyFlagsFound() const override { return true; }
  bool Busy() const override { return false; }
  void WriteStandardError(std::string_view) override {}

  // ExpandedMemoryPort
  std::optional<ExpandedMemoryVersion> Manager() const override { return {}; }
  int FreePages() const override { return 0; }
  std::optional<ExpandedHandle> Allocate(int) override { return {}; }
  bool Write(ExpandedHandle, std::size_t, std::span<const std::uint8_t>) override { return false; }
  std::optional<std::vector<std::uint8_t>> Read(ExpandedHandle, std::size_t, std::size_t) override {
    return {};
  }
  void Free(ExpandedHandle) override {}

  // MousePort, CoprocessorPort
  std::optional<std::size_t> SavedStateSize() const override { return {}; }
  Coprocessor Installed() const override { return Coprocessor::kIntegrated; }

  // ResidencyPort
  bool CopyAlreadyResident() const override { return false; }
  void WatchHotKey(std::optional<HotKey>) override {}
  void GoResident(std::size_t) override {}
  ApplicationRun RunApplication(ServiceHooks&) override { return ApplicationRun::kEnded; }
  bool InterruptedProgramBelow() const override { return false; }
  bool VectorsTakenOver() const override { return false; }
  void Unload() override {}
  void StayInert() override {}
};

}  // namespace zcg::terminal
