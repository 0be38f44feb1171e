#pragma once
#include <algorithm>
#include <chrono>
#include <optional>

// Deadlines as the relay's waits take them: points on the monotonic clock,
// none meaning no deadline at all.
namespace zcg::terminal {

using Clock = std::chrono::steady_clock;

// poll(2)'s timeout until `deadline`: rounded up, so that a wait never ends
// before it; 0 once it has passed; -1, waiting for ever, for none.
inline int MillisecondsUntil(std::optional<Clock::time_point> deadline) {
  if (!deadline) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
}

inline std::optional<Clock::time_point> Earliest(std::optional<Clock::time_point> a,
                                                 std::optional<Clock::time_point> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

inline bool Due(std::optional<Clock::time_point> deadline) {
  return deadline && Clock::now() >= *deadline;
}

}  // namespace zcg::terminal
