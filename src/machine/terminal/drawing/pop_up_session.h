#pragma once
#include <string>

#include "console/ports/video_port.h"
#include "machine/terminal/cells/display_cell.h"
#include "machine/terminal/drawing/program_screen.h"
#include "machine/terminal/drawing/renderer.h"
#include "machine/terminal/wire/picture_codec.h"

// The pop-up over the real screen, from a wake to its hand-back. At the
// wake the program's 80 x 25 screen is a window onto the picture of the
// real screen: the block that holds the cursor, as near the middle of the
// terminal as it can stand. The window's cells at the wake fill the
// program's cell memory; each frame the program draws goes out over them
// with the renderer's shortest bytes, and at the hand-back the cells it
// changed are painted back from the picture and every piece of the
// terminal's state its drawing touched is put back, so that what the
// application writes next lands as it would have without it.
//
// Nothing here reads or writes a descriptor: each step gives the bytes for
// the terminal, and a session needs no shell, only a picture.
namespace zcg::terminal {

class PopUpSession {
 public:
  // The program's side, as the ports hand it out: its cell memory, its
  // cursor (1-based in the window) and the cursor's shape.
  ProgramScreen& Program();
  CursorPosition Cursor() const { return cursor_; }
  void MoveCursor(CursorPosition position) { cursor_ = position; }
  CursorShape Shape() const { return shape_; }
  void SetShape(CursorShape shape) { shape_ = shape; }

  // The window's cells at the wake, and where the program's cursor stood
  // then: what the program leaves is told from them.
  const DisplayCells& AtWake();
  CursorPosition WakeCursor() const { return wakeCursor_; }
  // The picture the window is onto, while the pop-up is up.
  const ScreenPicture& Picture() const { return picture_; }
  bool Drawn() const { return drawn_; }

  // Before any wake, the program writes from the top left of a blank screen.
  void StartOnABlankScreen() { wakeCursor_ = {1, 1}; }
  // A wake over `picture`, the real screen at the terminal's size: the bytes
  // that bring the terminal into the drawing state. The program's memory
  // holds the window's cells from here on.
  std::string Begin(ScreenPicture picture);
  // The frame the program's memory and cursor make, in synchronized output;
  // empty when nothing is drawn or nothing changed.
  std::string Paint();

  // What the pop-up drew over painted back from the picture, and the state
  // the application left: the hand-back's bytes and a stop's.
  std::string GiveBack();
  // All of the window painted back whatever the terminal shows now, and the
  // state: what a signal that ends the process writes mid-frame.
  std::string GiveBackInFull() const;
  // The hand-back: GiveBack()'s bytes, after which nothing is drawn.
  std::string End();
  // After the hand-back, so that a second one finds nothing new. Nothing of
  // the wake's cells is kept until the next one, so that ZCG asleep holds
  // none: a program that runs again without a wake (no shadow to take the
  // screen from) writes over a blank window, as before its first.
  void Settle();

  // The terminal took a new size while the pop-up is up: the next frame
  // draws every cell over whatever the terminal made of the screen. The
  // application hears of it at the hand-back.
  void Resized(ScreenSize size);
  // The same, over `picture` of the screen at the new size: the window
  // takes its place anew, holding the application's cursor, and the bytes
  // paint every cell of the screen back from the picture, wherever the
  // terminal's resize took the pop-up's cells; the next frame draws the
  // window in full.
  std::string Reframe(ScreenPicture picture);
  // The same, on a terminal too small for the window: the bytes paint the
  // screen back and put back the state the application left, as a
  // hand-back does, and the pop-up stays up, to be drawn again by Resume.
  std::string StandAside(ScreenPicture picture);
  // The last frame left the terminal's cursor hidden where the
  // application's stands.
  bool CursorParked() const { return parked_; }
  bool ResizedAwake() const { return resizedAwake_; }
  // Whether the hand-back comes at another size than the picture's.
  bool EndsAtAnotherSize(ScreenSize size) const;
  // The screen at that size, as the terminal's own resize cut and moved it.
  void TakeScreenAt(ScreenPicture picture, ScreenSize size);
  // After a stop, over `picture` (the screen both sides were brought to)
  // at the terminal's size then: the bytes that draw the pop-up afresh.
  std::string Resume(ScreenPicture picture, ScreenSize size, bool resized);

 private:
  void Place();
  void Rouse();

  ScreenPicture picture_;
  DisplayCells atWake_ = DisplayCells(kCells);
  int top_ = 0;
  int left_ = 0;
  CursorPosition wakeCursor_{};
  bool drawn_ = false;  // the program has drawn over the real screen
  bool resizedAwake_ = false;
  bool parked_ = false;
  bool resting_ = false;  // settled: the window is to be made blank again

  Renderer renderer_;
  ProgramScreen program_;
  Frame frame_;
  CursorPosition cursor_{};
  CursorShape shape_{};
};

}  // namespace zcg::terminal
