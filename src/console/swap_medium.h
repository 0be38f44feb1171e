#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/ports/dos_port.h"
#include "console/ports/expanded_memory_port.h"

namespace zcg {

// Where the program's image lies while it sleeps. Each image is framed with
// its length and a checksum, so that a medium handing back other bytes is
// caught at the wake instead of resuming a damaged program.
class SwapMedium {
 public:
  virtual ~SwapMedium() = default;
  bool Store(const std::vector<std::uint8_t>& image);
  std::optional<std::vector<std::uint8_t>> Fetch();
  // Gives the medium back: the pages freed, or the file closed and deleted.
  virtual void Release() = 0;

 protected:
  virtual bool WriteAt(std::size_t offset, const std::vector<std::uint8_t>& bytes) = 0;
  virtual std::optional<std::vector<std::uint8_t>> ReadAt(std::size_t offset,
                                                          std::size_t count) = 0;
  virtual std::size_t Capacity() const = 0;
};

// Expanded memory of a manager of version 3.0 or later, when it grants pages
// for `bytes`; nothing otherwise.
std::unique_ptr<SwapMedium> AllocateExpandedMemory(ExpandedMemoryPort& manager, std::size_t bytes);

// A new hidden file at `path`; nothing when it cannot be created.
std::unique_ptr<SwapMedium> CreateSwapFile(DosPort& dos, const std::string& path);

}  // namespace zcg
