// Arbitrary terminal input through the key decoder: it must always make
// progress, never read past what it was given, and wait only when allowed.
// Then through the keyboard buffer, in reads of arbitrary sizes: every key
// and every answer kept comes out of the input, and the deadline lets go of
// whatever waits.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "machine/terminal/keys/key_decoder.h"
#include "machine/terminal/keys/key_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the settings, as a terminal's VERASE and the
  // application's modes would, and the size of the reads.
  const zcg::terminal::DecoderSettings settings{
      .eraseCharacter = data[0] & 1 ? std::uint8_t{0x08} : std::uint8_t{0x7F},
      .positionReportAwaited = (data[0] & 2) != 0,
      .mouseUtf8 = (data[0] & 4) != 0,
  };
  const std::size_t readSize = (data[0] >> 3) + 1;
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

  std::string_view pending = input;
  while (!pending.empty()) {
    auto result = zcg::terminal::DecodeKey(pending, /*inputIdle=*/false, settings);
    if (result.status == zcg::terminal::Decoded::kNeedMore)
      result = zcg::terminal::DecodeKey(pending, /*inputIdle=*/true, settings);
    if (result.status == zcg::terminal::Decoded::kNeedMore) std::abort();  // idle must decide
    if (result.consumed == 0 || result.consumed > pending.size()) std::abort();
    pending.remove_prefix(result.consumed);
  }

  zcg::terminal::KeyInput keys(settings);
  keys.ExpectPositionReports(settings.positionReportAwaited ? 2 : 0);
  const zcg::terminal::Clock::time_point start{};
  std::size_t keysOut = 0;
  for (std::size_t at = 0; at < input.size(); at += readSize) {
    keys.Add(input.substr(at, readSize), start);
    while (keys.Pop()) ++keysOut;
  }
  if (keys.Deadline()) keys.Expire();
  while (keys.Pop()) ++keysOut;
  if (keys.Deadline()) std::abort();  // nothing may wait past the deadline
  // A key takes at least one byte, and an answer is the input's own bytes.
  if (keysOut + keys.TakeReplies().size() > input.size()) std::abort();
  return 0;
}
