#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zcg::fuzz {

// A small generator seeded from the fuzz input, so that a run repeats
// exactly from its input: read lengths, wakes and paints follow from it.
class SeededRandom {
 public:
  explicit SeededRandom(std::uint32_t seed) : state_(seed * 2654435761u + 1) {}
  std::uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  std::size_t Below(std::size_t n) { return n == 0 ? 0 : Next() % n; }

 private:
  std::uint32_t state_;
};

// An application's output made from a fuzz input and cut into reads as a
// pseudo-terminal would hand it over. The input's first byte seeds the
// generator, the longest read, and whether the rest repeats up to `flood`
// bytes (so that short inputs make floods); the rest is the output.
class FuzzedOutput {
 public:
  FuzzedOutput(const std::uint8_t* data, std::size_t size, std::size_t flood)
      : random_(size > 0 ? data[0] : 0),
        longestRead_(std::size_t{1} << ((size > 0 ? data[0] : 0) % 15)) {
    if (size == 0) return;
    output_.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 8 == 0)
      for (const std::string once = output_; output_.size() < flood && !once.empty();)
        output_ += once;
    rest_ = output_;
  }

  SeededRandom& Random() { return random_; }

  // Hands the reads of the next chunk (one to 64 of them) to `read`; false
  // once everything has been read.
  template <typename Read>
  bool NextChunk(Read read) {
    if (rest_.empty()) return false;
    for (std::size_t reads = 1 + random_.Below(64); reads > 0 && !rest_.empty(); --reads) {
      const std::string_view piece = rest_.substr(0, 1 + random_.Below(longestRead_));
      read(piece);
      rest_.remove_prefix(piece.size());
    }
    return true;
  }

 private:
  SeededRandom random_;
  std::size_t longestRead_;
  std::string output_;
  std::string_view rest_;
};

}  // namespace zcg::fuzz
