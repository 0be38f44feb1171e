#pragma once
#include <cstddef>
#include <optional>

namespace zcg {

// The maths coprocessor: none, or the generation of the 80x87 family.
enum class Coprocessor { kNone, k8087, k80287, k80387, kIntegrated };

class CoprocessorPort {
 public:
  virtual ~CoprocessorPort() = default;
  virtual Coprocessor Installed() const = 0;
};

// The mouse driver, whose state the service must save around each wake.
class MousePort {
 public:
  virtual ~MousePort() = default;
  // Bytes of the driver's saved state; nothing when no driver is loaded.
  virtual std::optional<std::size_t> SavedStateSize() const = 0;
};

}  // namespace zcg
