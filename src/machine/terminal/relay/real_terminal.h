#pragma once
#include <termios.h>

#include <optional>
#include <string>
#include <string_view>

#include "console/ports/video_port.h"
#include "machine/terminal/system/outgoing_queue.h"

// The user's terminal: standard input and output. Taking it sets raw mode
// and xterm's Alt and Meta sending ESC (1036 and 1039, saved and restored
// with XTSAVE and XTRESTORE), which the hot key needs; releasing it undoes
// exactly these. Everything else on the terminal is the shell's. While the
// program draws over the screen, the bytes that give the screen back are
// kept ready as well, so that a signal that ends the machine can write them.
// Nothing here asks the terminal anything.
namespace zcg::terminal {

// Ends whatever output left open, before bytes of the program's own. CAN
// cancels a control sequence, and xterm, VTE and libvterm end a string on
// it too; tmux 3.3a keeps a DCS open through it (a sixel image among them),
// and the ST after it ends the DCS there. Where CAN ended everything, that
// ST is a whole escape sequence of its own, which terminals ignore.
inline constexpr std::string_view kEndWhatIsOpen = "\x18\x1b\\";

class RealTerminal {
 public:
  RealTerminal(int inputFd, int outputFd);
  ~RealTerminal();
  RealTerminal(const RealTerminal&) = delete;
  RealTerminal& operator=(const RealTerminal&) = delete;

  // Throws std::system_error when the settings cannot be read or set.
  void Take();
  // The settings as they were taken, and Alt and Meta as they were.
  // Idempotent; a terminal that has gone is left alone. The screen's
  // give-back is the caller's on this path.
  void Release();
  // Raw mode again, after a stop the shell may have changed it in.
  void ReassertRawMode();
  bool Taken() const { return taken_; }

  // The terminal's size; 80 x 25 when it cannot tell.
  ScreenSize Size() const;
  const termios& OriginalSettings() const { return original_; }
  int InputFd() const { return inputFd_; }

  // What was typed, up to a read's worth, kept until the next Read; empty
  // when nothing waits. Nothing at all once the terminal has hung up.
  std::optional<std::string_view> Read();

  // Writes all of `bytes`, after what Pass left waiting. A terminal that
  // has gone takes nothing more.
  void Write(std::string_view bytes);
  bool Gone() const { return gone_; }

  // Passes the shell's output on without waiting for the terminal: what it
  // does not take now waits, in order, for Writable. So the relay goes on
  // reading what is typed however slowly the terminal takes its output.
  // Where the terminal cannot be written without waiting (see Take), this
  // writes it all, as Write does.
  void Pass(std::string_view bytes);
  // Output passed on that the terminal has yet to take, and so much of it
  // that no more should be read from the shell until it has.
  bool Passing() const { return !passing_.Empty(); }
  bool PassingBacklogged() const { return passing_.Size() >= kMostPassing; }
  // For poll(2), while Passing.
  int PassFd() const { return passFd_; }
  // After poll(2) said so.
  void Writable();

  // What puts the screen back should the machine end now; empty when
  // nothing of its own is on the screen.
  void KeepScreenGiveBack(std::string bytes);

 private:
  std::string ReleaseSequence(bool withScreen) const;
  void KeepRestore();

  void OpenPassFd();
  void ClosePassFd();

  // As much as a few reads of the shell, so that output waiting for a slow
  // terminal stays a short way behind what the application wrote.
  static constexpr std::size_t kMostPassing = 64 * 1024;

  int inputFd_;
  int outputFd_;
  // The terminal's output opened afresh, without blocking, so that the
  // standard output the shell shares keeps its flags.
  int passFd_ = -1;
  OutgoingQueue passing_;
  termios original_{};
  bool taken_ = false;
  bool gone_ = false;
  std::string screenGiveBack_;
  char input_[4096];
};

}  // namespace zcg::terminal
