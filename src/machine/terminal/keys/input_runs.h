#pragma once
#include <cstddef>
#include <string_view>

// Input that only its terminator ends: a bracketed paste's body and a
// control string's. Either may be long and come over many reads, so the end
// is found by a memory search, and nothing of the run need be kept but, at
// the end of a read, the first bytes of a terminator the read cut in two.
namespace zcg::terminal {

inline constexpr std::string_view kPasteStart = "\x1b[200~";
inline constexpr std::string_view kPasteEnd = "\x1b[201~";

struct RunEnd {
  std::size_t taken = 0;    // the run's bytes at the front, with its terminator when ended
  bool ended = false;       // else every byte after `taken` may begin the terminator
  bool terminated = false;  // ended by its terminator, not cut short
};

// In a paste's body: ESC [ 201 ~ ends it; not ended, at most the last five
// bytes are left, those that begin the marker.
[[nodiscard]] RunEnd FindPasteEnd(std::string_view body);

// In a control string's body: BEL or ST (ESC \) ends it, CAN or SUB cancels
// it, and an ESC before anything else cuts it short without being taken, as
// the ESC begins what follows; not ended, a last ESC is left.
[[nodiscard]] RunEnd FindStringEnd(std::string_view body);

}  // namespace zcg::terminal
