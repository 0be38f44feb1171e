#pragma once
#include <termios.h>

#include <string>
#include <string_view>

#include "console/ports/video_port.h"
#include "machine/terminal/keys/key_modes.h"

// The user's terminal: standard input and output. Taking it changes these,
// and giving it back undoes exactly these: raw mode; the alternate screen,
// left again with the main screen and cursor as they were; xterm's Alt and
// Meta sending ESC (1036 and 1039, saved and restored with XTSAVE and
// XTRESTORE); autowrap, off so that a character the terminal measures wider
// than the hosted screen did can never scroll it; the cursor's visibility
// and style; the colours (SGR); and whatever key modes were mirrored.
// Nothing here asks the terminal anything.
namespace zcg::terminal {

class RealTerminal {
 public:
  RealTerminal(int inputFd, int outputFd);
  ~RealTerminal();
  RealTerminal(const RealTerminal&) = delete;
  RealTerminal& operator=(const RealTerminal&) = delete;

  // Throws std::system_error when the settings cannot be read or set.
  void Take();
  // Idempotent; a terminal that has gone is left alone.
  void GiveBack();
  // Raw mode again, after a stop the shell may have changed it in.
  void ReassertRawMode();
  bool Taken() const { return taken_; }

  ScreenSize Size() const;
  const termios& OriginalSettings() const { return original_; }
  int InputFd() const { return inputFd_; }

  // Writes all of `bytes`. A terminal that has gone takes nothing more.
  void Write(std::string_view bytes);
  bool Gone() const { return gone_; }

  // The sequences that put the terminal in `modes`, remembered for the give-back.
  std::string KeyModesTo(const KeyModes& modes);
  void NoteCursorStyleChanged();

 private:
  std::string GiveBackSequence() const;
  void KeepRestore();

  int inputFd_;
  int outputFd_;
  termios original_{};
  bool taken_ = false;
  bool gone_ = false;
  KeyModes modes_;
  bool cursorStyleChanged_ = false;
};

}  // namespace zcg::terminal
