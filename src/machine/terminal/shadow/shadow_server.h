#pragma once
#include <cstdint>

// The shadow process: the hosted screen, fed the shell's output and asked
// for its picture by the relay over a pair of pipes (see relay/shadow_link.h
// and wire/message_pipe.h). It answers only what it is asked, and the
// terminal's answers to the application's queries.
namespace zcg::terminal {

namespace shadow_message {
// To the shadow.
inline constexpr std::uint8_t kOutput = 1;    // the shell's bytes
inline constexpr std::uint8_t kPicture = 2;   // asks for kScreen
inline constexpr std::uint8_t kScrollUp = 3;  // int rows
inline constexpr std::uint8_t kPaint = 4;     // bool, HostedCursor, count, CellChange...
// From the shadow.
inline constexpr std::uint8_t kScreen =
    10;  // HostedCursor, KeyModes, bool bell, count, DisplayCell...
inline constexpr std::uint8_t kReplies = 11;  // the hosted terminal's answers, for the shell
}  // namespace shadow_message

// Serves until its input ends; in the sandboxed child.
void ServeHostedScreen(int input, int output);

}  // namespace zcg::terminal
