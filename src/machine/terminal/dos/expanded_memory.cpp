/*
 * Hands out expanded memory as byte vectors in a map keyed by handle. Allocate takes pages from a
 * shared count and Free gives the same number back, while Write and Read copy bytes in and out
 * after checking handle and range.
 */
#include "machine/terminal/dos/expanded_memory.h"

#include <algorithm>

namespace zcg::terminal {

std::optional<ExpandedMemoryVersion> InProcessExpandedMemory::Manager() const {
  return ExpandedMemoryVersion{4, 0};
}

int InProcessExpandedMemory::FreePages() const { return freePages_; }

std::optional<ExpandedHandle> InProcessExpandedMemory::Allocate(int pages) {
  // Checked before any state changes, so a refusal costs no pages. Zero pages is accepted and
  // yields a handle to an empty block.
  if (pages < 0 || pages > freePages_) return std::nullopt;
  freePages_ -= pages;
  allocations_[nextHandle_] =
      std::vector<std::uint8_t>(static_cast<std::size_t>(pages) * kExpandedPageBytes);
  return nextHandle_++;
}

bool InProcessExpandedMemory::Write(ExpandedHandle handle, std::size_t offset,
                                    std::span<const std::uint8_t> bytes) {
  const auto found = allocations_.find(handle);
  // The offset is tested first so that the unsigned subtraction cannot wrap. In a block of 16384
  // bytes, 8 bytes at offset 16380 are refused because 4 remain.
  if (found == allocations_.end() || offset > found->second.size() ||
      bytes.size() > found->second.size() - offset)
    return false;
  std::copy(bytes.begin(), bytes.end(),
            found->second.begin() + static_cast<std::ptrdiff_t>(offset));
  return true;
}

std::optional<std::vector<std::uint8_t>> InProcessExpandedMemory::Read(ExpandedHandle handle,
                                                                       std::size_t offset,
                                                                       std::size_t count) {
  const auto found = allocations_.find(handle);
  if (found == allocations_.end() || offset > found->second.size() ||
      count > found->second.size() - offset)
    return std::nullopt;
  const auto begin = found->second.begin() + static_cast<std::ptrdiff_t>(offset);
  return std::vector<std::uint8_t>(begin, begin + static_cast<std::ptrdiff_t>(count));
}

void InProcessExpandedMemory::Free(ExpandedHandle handle) {
  const auto found = allocations_.find(handle);
  // An unknown handle is ignored, so freeing a block twice does not raise the count twice.
  if (found == allocations_.end()) return;
  // The page count comes from the block's size, so it must be taken before the erase.
  freePages_ += static_cast<int>(found->second.size() / kExpandedPageBytes);
  allocations_.erase(found);
}

}  // namespace zcg::terminal
