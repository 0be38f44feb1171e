#pragma once
#include <array>
#include <cstdint>
#include <optional>

#include "console/ports/keyboard_port.h"
#include "console/ports/machine.h"
#include "console/ports/video_port.h"
#include "machine/terminal/one_shot/awake_only.h"

// A machine in memory on which a page is drawn once: an 80 x 25 display
// that starts cleared in light grey on black, and a keyboard that, when the
// program first looks for a key, takes a picture of the display and then
// offers one key, so that the page ends as a key ends it in the menu.
namespace zcg::terminal {

using CellBytes = std::array<std::uint8_t, kScreenBytes>;

class PagePicture final : public VideoPort, public KeyboardPort {
 public:
  PagePicture();
  Machine Ports();

  // The cell memory when the program first waited for a key; nothing when
  // it never did.
  const std::optional<CellBytes>& Picture() const { return picture_; }

  // VideoPort
  std::span<std::uint8_t, kScreenBytes> CellMemory() override { return cells_; }
  ScreenSize Size() const override { return {}; }
  CursorPosition CursorAt() const override { return cursor_; }
  void MoveCursor(CursorPosition position) override { cursor_ = position; }
  CursorShape Shape() const override { return shape_; }
  void SetShape(CursorShape shape) override { shape_ = shape; }
  void ScrollUp(std::uint8_t attribute) override;
  void CellsDrawn(std::size_t, std::size_t) override {}
  void CellsCopied(std::size_t, std::size_t) override {}

  // KeyboardPort
  std::optional<Keystroke> ReadKey() override;
  bool KeyWaiting() override;
  void Idle() override;

 private:
  void TakePicture();

  CellBytes cells_{};
  CursorPosition cursor_{};
  CursorShape shape_{};
  std::optional<CellBytes> picture_;
  bool keyGiven_ = false;
  AwakeOnly rest_;
};

}  // namespace zcg::terminal
