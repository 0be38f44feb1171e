#pragma once
#include <cstddef>
#include <cstdint>

#include "console/ports/keyboard_port.h"
#include "console/ports/video_port.h"
#include "console/text.h"

namespace zcg {

// The most characters LineInput takes; it ignores the keys typed beyond.
inline constexpr std::size_t kLineInputLimit = 255;

// The text cursor, the current colour and the wrap-pending state over the
// display's cell memory. Text goes straight into that memory, one cell per
// byte; nothing is kept off the screen. Rows and columns are 1-based.
//
// A wrap is pending only after a text has filled row 25, column 80: the next
// output scrolls first. Elsewhere the cursor moves to the next row at once.
class TextConsole {
 public:
  TextConsole(VideoPort& video, KeyboardPort& keyboard);

  void Locate(int row, int column);
  void SetColor(int foreground, int background);
  void PrintText(const Text& text);
  void PrintNumber(long value);
  void NewLine();
  void ClearScreen();
  int CursorRow() const;
  int CursorColumn() const;

  Text InKey();
  int KeyWaiting();
  Text ReadKeys(int count);
  Text LineInput();

  Text ReadScreenBuffer(int offset, int count) const;
  void WriteScreenBuffer(int offset, const Text& bytes);

  // Takes the display as it is: its size bounds the text cursor, its cursor
  // becomes the text cursor, the colour light grey on black, the cursor
  // shape is recorded and hidden.
  void ResetConsole();
  // Puts the display cursor at the text cursor with the shape recorded at
  // the last reset, before the program sleeps or ends.
  void HandBackCursor();

  std::uint8_t CurrentColor() const { return color_; }
  bool WrapPending() const { return wrapPending_; }

 private:
  void PutByte(std::uint8_t byte);
  void BringOnScreen();
  void CarryOutPendingWrap();
  void Scroll();
  void MoveDisplayCursor();
  void StepBack();
  Keystroke WaitForKey();
  static Text KeyString(Keystroke key);

  VideoPort& video_;
  KeyboardPort& keyboard_;
  int rows_ = kRows;  // of the display, as the last reset found it
  int columns_ = kColumns;
  int row_ = 1;
  int column_ = 1;
  bool wrapPending_ = false;
  std::uint8_t color_ = 0x07;
  CursorShape recordedShape_{};
};

// A keystroke is extended when the keyboard reports character 0, or E0h from
// a key of the separate cursor block (E0h with scan code 0 is the character
// alpha typed on the keypad).
bool IsExtendedKey(Keystroke key);

}  // namespace zcg
