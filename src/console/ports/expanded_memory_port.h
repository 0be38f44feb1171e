/*
 * Declares the interface through which the program keeps bytes in expanded memory: pages are
 * allocated under a handle, bytes are written and read through it, and the handle is freed at the
 * end.
 */
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zcg {

// Allocate counts pages while the spans and vectors hold bytes, so 40,000 bytes need 3 pages
// (49,152).
inline constexpr std::size_t kExpandedPageBytes = 16 * 1024;

struct ExpandedMemoryVersion {
  int major = 0;
  int minor = 0;
  // Compares major first, then minor: 3.2 comes before 4.0.
  friend auto operator<=>(const ExpandedMemoryVersion&, const ExpandedMemoryVersion&) = default;
};

using ExpandedHandle = int;

// The expanded-memory manager, when one is installed.
class ExpandedMemoryPort {
 public:
  virtual ~ExpandedMemoryPort() = default;
  virtual std::optional<ExpandedMemoryVersion> Manager() const = 0;
  virtual int FreePages() const = 0;
  virtual std::optional<ExpandedHandle> Allocate(int pages) = 0;
  virtual bool Write(ExpandedHandle handle, std::size_t offset,
                     std::span<const std::uint8_t> bytes) = 0;
  virtual std::optional<std::vector<std::uint8_t>> Read(ExpandedHandle handle, std::size_t offset,
                                                        std::size_t count) = 0;
  virtual void Free(ExpandedHandle handle) = 0;
};

}  // namespace zcg
