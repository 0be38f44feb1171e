#include "console/hot_key.h"

#include "console/ports/keyboard_port.h"
#include "console/run_error.h"

namespace zcg {
namespace {

constexpr std::uint8_t kBothShifts = shift::kLeftShift | shift::kRightShift;
constexpr std::uint8_t kIgnoredWhenAbsent = shift::kScrollLock;
constexpr std::uint8_t kComparable = 0x7F;

std::uint8_t EitherShiftIsBoth(std::uint8_t flags) {
  return (flags & kBothShifts) ? static_cast<std::uint8_t>(flags | kBothShifts) : flags;
}

}  // namespace

HotKey HotKey::FromSpec(const Text& spec) {
  if (spec.size() != 2 && spec.size() != 3) RaiseRunError(error::kIllegalCall);
  const auto byte = [&spec](std::size_t i) { return static_cast<std::uint8_t>(spec[i]); };
  const std::uint8_t ignored = EitherShiftIsBoth(spec.size() == 3 ? byte(2) : kIgnoredWhenAbsent);
  HotKey key;
  key.scan = byte(1);
  key.compared = static_cast<std::uint8_t>(~ignored & kComparable);
  key.wanted = static_cast<std::uint8_t>(EitherShiftIsBoth(byte(0)) & key.compared);
  return key;
}

bool HotKey::StateMatches(std::uint8_t shiftFlags) const {
  return (EitherShiftIsBoth(shiftFlags) & compared) == wanted;
}

}  // namespace zcg
