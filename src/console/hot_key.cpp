/*
 * Turns a 2- or 3-byte hot key specification into the scan code and the two masks that
 * StateMatches works with.
 */
#include "console/hot_key.h"

#include "console/run_error.h"

namespace zcg {
namespace {

constexpr std::uint8_t kIgnoredWhenAbsent = shift::kScrollLock;
constexpr std::uint8_t kComparable = 0x7F;

}  // namespace

HotKey HotKeyFromSpec(const Text& spec) {
  if (spec.size() != 2 && spec.size() != 3) RaiseRunError(error::kIllegalCall);
  const auto byte = [&spec](std::size_t i) { return static_cast<std::uint8_t>(spec[i]); };
  const std::uint8_t ignored = EitherShiftIsBoth(spec.size() == 3 ? byte(2) : kIgnoredWhenAbsent);
  HotKey key;
  key.scan = byte(1);
  key.compared = static_cast<std::uint8_t>(~ignored & kComparable);
  // Masked by the compared bits: a wanted bit that is ignored could never match.
  key.wanted = static_cast<std::uint8_t>(EitherShiftIsBoth(byte(0)) & key.compared);
  return key;
}

}  // namespace zcg
