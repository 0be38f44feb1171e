#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace zcg {

// The program's own state, which the service swaps out while the program
// sleeps. Owned by the program; the service only moves its bytes.
class ProgramImage {
 public:
  virtual ~ProgramImage() = default;
  virtual std::vector<std::uint8_t> Save() const = 0;
  // Drops the state from live memory once it is safe on the medium.
  virtual void Release() = 0;
  // False when the bytes are not an image of this program.
  virtual bool Load(std::span<const std::uint8_t> bytes) = 0;
};

}  // namespace zcg
