#include "machine/terminal/keys/key_input.h"

#include <gtest/gtest.h>

namespace zcg::terminal {
namespace {

constexpr Keystroke kEscape{0x1B, 0x01};
constexpr Keystroke kAltP{0x00, 0x19};
constexpr std::uint8_t kUpScan = 0x48;

const Clock::time_point kStart{};

std::vector<Keystroke> Drain(KeyInput& input) {
  std::vector<Keystroke> keys;
  while (auto key = input.Pop()) keys.push_back(*key);
  return keys;
}

TEST(KeyInput, AnEscapeWaitsForTheDelayBeforeItIsTheEscapeKey) {
  KeyInput input{DecoderSettings{}};
  input.Add("\x1b", kStart);
  EXPECT_FALSE(input.Waiting());
  EXPECT_EQ(input.Deadline(), kStart + kEscapeDelay);
  input.Expire();
  EXPECT_EQ(Drain(input), std::vector<Keystroke>{kEscape});
  EXPECT_EQ(input.Deadline(), std::nullopt);
}

TEST(KeyInput, BytesWithinTheDelayCompleteTheSequence) {
  KeyInput input{DecoderSettings{}};
  input.Add("\x1b", kStart);
  input.Add("p", kStart + std::chrono::milliseconds(3));
  EXPECT_EQ(Drain(input), std::vector<Keystroke>{kAltP});

  input.Add("\x1b[", kStart);
  input.Add("A", kStart);
  const std::vector<Keystroke> keys = Drain(input);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].scan, kUpScan);
  EXPECT_EQ(input.Deadline(), std::nullopt) << "nothing waits, so no timer";
}

TEST(KeyInput, OneReadMayHoldManyKeysAndDropsWhatIsNone) {
  KeyInput input{DecoderSettings{}};
  input.Add("ab\x1b[<0;5;3M\r", kStart);  // a mouse report among the keys
  const std::vector<Keystroke> keys = Drain(input);
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0].character, 'a');
  EXPECT_EQ(keys[1].character, 'b');
  EXPECT_EQ(keys[2].character, '\r');
  input.Add("x", kStart);
  input.Clear();
  EXPECT_FALSE(input.Waiting());
}

}  // namespace
}  // namespace zcg::terminal
