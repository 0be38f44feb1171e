#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "console/ports/expanded_memory_port.h"

// Expanded memory held in the machine's own memory, for a machine that has
// no manager to ask: the handles, the pages each one holds, and the one
// bounds check every read and write goes through. Bounds are checked without
// adding offset and count, so that no range wraps around into one that fits.
namespace zcg {

class InMemoryExpandedMemory : public ExpandedMemoryPort {
 public:
  explicit InMemoryExpandedMemory(int pages) : freePages_(pages) {}

  // A version 4.0 manager.
  std::optional<ExpandedMemoryVersion> Manager() const override;
  int FreePages() const override;
  std::optional<ExpandedHandle> Allocate(int pages) override;
  bool Write(ExpandedHandle handle, std::size_t offset,
             std::span<const std::uint8_t> bytes) override;
  std::optional<std::vector<std::uint8_t>> Read(ExpandedHandle handle, std::size_t offset,
                                                std::size_t count) override;
  void Free(ExpandedHandle handle) override;

  // Whether `handle` is allocated and holds the bytes [offset, offset + count).
  bool Holds(ExpandedHandle handle, std::size_t offset, std::size_t count) const;
  std::size_t Allocations() const { return allocations_.size(); }

 private:
  // The pages read as zeros until written; only the bytes up to the last
  // one written are held, so that pages granted and never used cost nothing.
  struct Allocation {
    std::size_t size = 0;
    std::vector<std::uint8_t> written;
  };
  std::map<ExpandedHandle, Allocation> allocations_;
  int freePages_;
  ExpandedHandle nextHandle_ = 1;
};

}  // namespace zcg
