// Arbitrary terminal input through the key decoder: it must always make
// progress, never read past what it was given, and wait only when allowed.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "machine/terminal/keys/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the erase character, as a terminal's VERASE would.
  const zcg::terminal::DecoderSettings settings{data[0] & 1 ? std::uint8_t{0x08}
                                                            : std::uint8_t{0x7F}};
  std::string_view pending(reinterpret_cast<const char*>(data + 1), size - 1);
  while (!pending.empty()) {
    auto result = zcg::terminal::DecodeKey(pending, /*inputIdle=*/false, settings);
    if (result.status == zcg::terminal::Decoded::kNeedMore)
      result = zcg::terminal::DecodeKey(pending, /*inputIdle=*/true, settings);
    if (result.status == zcg::terminal::Decoded::kNeedMore) std::abort();  // idle must decide
    if (result.consumed == 0 || result.consumed > pending.size()) std::abort();
    pending.remove_prefix(result.consumed);
  }
  return 0;
}
