/*
 * Keeps a map from handle to allocation beside a count of the pages still free. Write and Read
 * first put their range to Holds, then work on the bytes stored so far, which Write lengthens and
 * Read pads with zeros. Allocate takes pages off the count and Free puts them back.
 */
#include "console/ports/in_memory_expanded_memory.h"

#include <algorithm>

namespace zcg {

std::optional<ExpandedMemoryVersion> InMemoryExpandedMemory::Manager() const {
  return ExpandedMemoryVersion{4, 0};
}

int InMemoryExpandedMemory::FreePages() const { return freePages_; }

std::optional<ExpandedHandle> InMemoryExpandedMemory::Allocate(int pages) {
  // Zero pages are granted: the handle is valid but has room for no bytes.
  if (pages < 0 || pages > freePages_) return std::nullopt;
  freePages_ -= pages;
  allocations_[nextHandle_] = {static_cast<std::size_t>(pages) * kExpandedPageBytes, {}};
  // Handles only count up, so a freed one is not given out again.
  return nextHandle_++;
}

bool InMemoryExpandedMemory::Holds(ExpandedHandle handle, std::size_t offset,
                                   std::size_t count) const {
  const auto found = allocations_.find(handle);
  // The offset is tested first, so the subtraction below cannot go under zero.
  return found != allocations_.end() && offset <= found->second.size &&
         count <= found->second.size - offset;
}

bool InMemoryExpandedMemory::Write(ExpandedHandle handle, std::size_t offset,
                                   std::span<const std::uint8_t> bytes) {
  if (!Holds(handle, offset, bytes.size())) return false;
  std::vector<std::uint8_t>& written = allocations_[handle].written;
  // Only grows; any gap before `offset` is filled with zeros.
  if (written.size() < offset + bytes.size()) written.resize(offset + bytes.size());
  std::copy(bytes.begin(), bytes.end(), written.begin() + static_cast<std::ptrdiff_t>(offset));
  return true;
}

std::optional<std::vector<std::uint8_t>> InMemoryExpandedMemory::Read(ExpandedHandle handle,
                                                                      std::size_t offset,
                                                                      std::size_t count) {
  if (!Holds(handle, offset, count)) return std::nullopt;
  const std::vector<std::uint8_t>& written = allocations_[handle].written;
  std::vector<std::uint8_t> bytes(count);
  // A range starting past the written bytes stays all zeros; one that straddles their end copies
  // only the part before it.
  if (offset < written.size())
    std::copy_n(written.begin() + static_cast<std::ptrdiff_t>(offset),
                std::min(count, written.size() - offset), bytes.begin());
  return bytes;
}

void InMemoryExpandedMemory::Free(ExpandedHandle handle) {
  const auto found = allocations_.find(handle);
  if (found == allocations_.end()) return;
  // The size was made from whole pages, so this division is exact.
  freePages_ += static_cast<int>(found->second.size / kExpandedPageBytes);
  allocations_.erase(found);
}

}  // namespace zcg
