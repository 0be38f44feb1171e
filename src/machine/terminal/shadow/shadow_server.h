#pragma once

// The shadow process: the hosted screen, fed a copy of what the real
// terminal is sent and asked for its picture by the relay over a pair of
// pipes, in the messages of wire/shadow_protocol.h. It answers only what it
// is asked; the application's queries are the real terminal's to answer.
namespace zcg::terminal {

// Serves until its input ends; in the sandboxed child. The screen is 80 x
// 25 until the first kResize.
void ServeHostedScreen(int input, int output);

}  // namespace zcg::terminal
