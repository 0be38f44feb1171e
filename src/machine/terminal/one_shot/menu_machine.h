#pragma once
#include <optional>
#include <string>

#include "console/ports/keyboard_port.h"
#include "console/ports/machine.h"
#include "console/ports/video_port.h"
#include "machine/terminal/drawing/pop_up_session.h"
#include "machine/terminal/keys/key_input.h"
#include "machine/terminal/one_shot/awake_only.h"
#include "machine/terminal/relay/relay.h"

// The menu once in the terminal it is started in, for a key binding or a
// multiplexer's pop-up: no shell, no shadow, nothing resident. It takes the
// alternate screen, blank at the terminal's size with the cursor in its
// middle, and draws the program's 80 x 25 window over it through the same
// pop-up session a wake uses, so that the window stands where a wake would
// place it over such a screen. The end gives the pop-up's cells and state
// back, then the shell's screen, which the alternate screen kept as it was.
namespace zcg::terminal {

class MenuMachine final : public VideoPort, public KeyboardPort {
 public:
  // Takes the terminal on standard input and output, writing nothing yet;
  // throws std::system_error when it cannot.
  MenuMachine();
  ~MenuMachine() override;
  MenuMachine(const MenuMachine&) = delete;
  MenuMachine& operator=(const MenuMachine&) = delete;

  // The message, with its line break, when the terminal is smaller than
  // the window; otherwise the alternate screen is taken and the program's
  // screen is ready to be drawn on.
  std::optional<std::string> Open();
  Machine Ports();
  // Gives the screen and the terminal back; idempotent.
  void Finish();

  // VideoPort
  std::span<std::uint8_t, kScreenBytes> CellMemory() override;
  ScreenSize Size() const override { return {}; }
  CursorPosition CursorAt() const override { return session_.Cursor(); }
  void MoveCursor(CursorPosition position) override { session_.MoveCursor(position); }
  CursorShape Shape() const override { return session_.Shape(); }
  void SetShape(CursorShape shape) override { session_.SetShape(shape); }
  void ScrollUp(std::uint8_t attribute) override;
  void CellsDrawn(std::size_t firstCell, std::size_t count) override;
  void CellsCopied(std::size_t firstCell, std::size_t count) override;

  // KeyboardPort
  std::optional<Keystroke> ReadKey() override;
  bool KeyWaiting() override;
  void Idle() override;

 private:
  void KeepGiveBackReady();
  void RingForADroppedPaste();

  Relay relay_;
  PopUpSession session_;
  KeyInput keys_;
  AwakeOnly rest_;
  bool open_ = false;
};

}  // namespace zcg::terminal
