#pragma once
#include <cstddef>
#include <cstdint>

// What the relay and the shadow process say to each other over their pipes
// (framed as message_pipe.h frames them), and the largest screen they speak
// of. Both ends take it from here, so that the side that parses the shell's
// output owns none of it.
namespace zcg::terminal {

// The largest screen the shadow keeps; a terminal larger still is kept at
// this size.
inline constexpr int kMostRows = 1000;
inline constexpr int kMostColumns = 1000;

namespace shadow_message {
// To the shadow.
inline constexpr std::uint8_t kOutput = 1;   // the bytes the real terminal was sent
inline constexpr std::uint8_t kPicture = 2;  // std::uint32_t offset: asks for kScreen
inline constexpr std::uint8_t kResize = 3;   // int rows, int columns
inline constexpr std::uint8_t kState = 4;    // no payload: asks for kStateAnswer
// int rows: the main screen's rows move down so many (up, negative), as
// the terminal's resize moved them beyond the shadow's (HostedScreen::Shift).
inline constexpr std::uint8_t kShift = 5;
// std::uint8_t: whether a taller screen pulls lines back from the
// scrollback (HostedScreen::PullBack).
inline constexpr std::uint8_t kPullBack = 6;
// std::uint8_t: whether a change of width lays the lines out again
// (HostedScreen::Reflows).
inline constexpr std::uint8_t kReflows = 7;
// No payload: the relay has gone to sleep. Once the shadow has taken what
// came before, it answers kRested and gives back the memory it does not
// need while it waits.
inline constexpr std::uint8_t kRest = 8;
// The terminal's bytes go in messages of at most this, and the shadow reads
// its pipe no more than this at a time, so that a shadow busy over the
// slowest output (scrolls of the whole screen, three bytes each) is still
// seen to take some of its input every second or so at the largest screen,
// which tells it from a hung one.
inline constexpr std::size_t kOutputPiece = 4 * 1024;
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
// From the shadow, no payload: the answer to kRest. It tells the relay that
// all it sent before has been taken, so that a relay asleep need not look
// again later.
inline constexpr std::uint8_t kRested = 12;
}  // namespace shadow_message

}  // namespace zcg::terminal
