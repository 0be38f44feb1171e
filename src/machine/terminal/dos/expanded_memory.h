#pragma once
#include <map>

#include "console/ports/expanded_memory_port.h"

// Expanded memory that this machine provides in its own memory, so that the
// program's state, swapped out while it sleeps, never touches a disk.
namespace zcg::terminal {

class InProcessExpandedMemory final : public ExpandedMemoryPort {
 public:
  static constexpr int kPages = 1024;  // 16 MiB

  std::optional<ExpandedMemoryVersion> Manager() const override;
  int FreePages() const override;
  std::optional<ExpandedHandle> Allocate(int pages) override;
  bool Write(ExpandedHandle handle, std::size_t offset,
             std::span<const std::uint8_t> bytes) override;
  std::optional<std::vector<std::uint8_t>> Read(ExpandedHandle handle, std::size_t offset,
                                                std::size_t count) override;
  void Free(ExpandedHandle handle) override;

 private:
  std::map<ExpandedHandle, std::vector<std::uint8_t>> allocations_;
  int freePages_ = kPages;
  ExpandedHandle nextHandle_ = 1;
};

}  // namespace zcg::terminal
