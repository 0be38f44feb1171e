#pragma once
#include <cstddef>
#include <cstdint>

// The shadow process: the hosted screen, fed a copy of what the real
// terminal is sent and asked for its picture by the relay over a pair of
// pipes (see relay/shadow_link.h and wire/message_pipe.h). It answers only
// what it is asked; the application's queries are the real terminal's to
// answer.
namespace zcg::terminal {

namespace shadow_message {
// To the shadow.
inline constexpr std::uint8_t kOutput = 1;   // the bytes the real terminal was sent
inline constexpr std::uint8_t kPicture = 2;  // std::uint32_t offset: asks for kScreen
inline constexpr std::uint8_t kResize = 3;   // int rows, int columns
inline constexpr std::uint8_t kState = 4;    // no payload: asks for kStateAnswer
// From the shadow: std::uint32_t size, then the encoded picture (see
// picture_codec.h) from the offset asked for, at most kPicturePart bytes of
// it. Offset 0 takes the picture afresh; the rest of one comes in further
// parts, so that a picture of the largest screen still goes in messages of
// a size the relay takes.
inline constexpr std::uint8_t kScreen = 10;
inline constexpr std::size_t kPicturePart = 1024 * 1024;
// From the shadow: the encoded state alone (see EncodeState), without the
// cells, for a relay that asks again and again while output goes on.
inline constexpr std::uint8_t kStateAnswer = 11;
}  // namespace shadow_message

// Serves until its input ends; in the sandboxed child. The screen is 80 x
// 25 until the first kResize.
void ServeHostedScreen(int input, int output);

}  // namespace zcg::terminal
