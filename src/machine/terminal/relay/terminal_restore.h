#pragma once
#include <termios.h>

#include <string_view>

// The last resort of a process that dies by a signal: the bytes and the
// terminal settings that give the terminal back, kept ready where a signal
// handler can use them.
namespace zcg::terminal {

// Keeps `bytes` (written to `outputFd`) and `settings` (set on `inputFd`)
// for RestoreTerminalNow; replaces what was kept before.
void KeepTerminalRestore(int inputFd, int outputFd, std::string_view bytes,
                         const termios& settings);
void ForgetTerminalRestore();

// Async-signal-safe: only write(2) and tcsetattr(3).
void RestoreTerminalNow();

}  // namespace zcg::terminal
