#include "machine/terminal/drawing/pop_up_session.h"

#include <algorithm>
#include <utility>

#include "machine/terminal/drawing/drawing_state.h"

namespace zcg::terminal {
namespace {

CursorShape DosShapeOf(const ScreenState& state) {
  const bool block = state.cursorStyle && state.cursorStyle->shape != CursorShapeKind::kUnderline;
  return {static_cast<std::uint8_t>(block ? 0 : 6), 7, state.cursorVisible};
}

// Of the window's possible places (80 x 25 within the terminal, holding the
// cursor), the one nearest the terminal's middle.
int WindowStart(int size, int window, int cursor) {
  const int middle = std::max(0, (size - window) / 2);
  const int lowest = std::max(0, cursor - window + 1);
  const int highest = std::max(0, std::min(cursor, size - window));
  return std::clamp(middle, lowest, std::max(lowest, highest));
}

// Bracketed paste (xterm's mode 2004) is on while the pop-up is up, so that
// the keys read can tell every paste from typing; an application that left
// it off has it off again.
std::string PasteMarked(const KeyModes& modes) { return modes.bracketedPaste ? "" : "\x1b[?2004h"; }

std::string PasteMarkedAsLeft(const KeyModes& modes) {
  return modes.bracketedPaste ? "" : "\x1b[?2004l";
}

// Every cell of the screen, a window's worth at a time.
std::string PaintedBack(const ScreenPicture& picture) {
  std::string out;
  DisplayCells cells;
  for (int top = 0; top < picture.state.rows; top += kRows)
    for (int left = 0; left < picture.state.columns; left += kColumns) {
      CopyWindow(picture.grid, top, left, cells);
      Renderer tile;
      tile.Begin(cells, top, left, picture.state);
      out += tile.GiveBackInFull(picture.grid);
    }
  return out;
}

}  // namespace

ProgramScreen& PopUpSession::Program() {
  Rouse();
  return program_;
}

const DisplayCells& PopUpSession::AtWake() {
  Rouse();
  return atWake_;
}

void PopUpSession::Rouse() {
  if (!std::exchange(resting_, false)) return;
  atWake_.assign(kCells, DisplayCell{});
  program_.TakeFrom(atWake_);
}

std::string PopUpSession::Begin(ScreenPicture picture) {
  picture_ = std::move(picture);
  Place();
  CopyWindow(picture_.grid, top_, left_, atWake_);
  program_.TakeFrom(atWake_);
  resting_ = false;
  const ScreenState& state = picture_.state;
  cursor_ = wakeCursor_ = {state.cursorRow - top_ + 1, state.cursorColumn - left_ + 1};
  shape_ = DosShapeOf(state);
  renderer_.Begin(atWake_, top_, left_, state);
  // The shadow's cursor may not be the terminal's (see Relay::CheckTheCopy):
  // the window is drawn by absolute positions, never by moves from it.
  renderer_.ForgetCursor();
  drawn_ = true;
  return EnterDrawing(state) + PasteMarked(picture_.modes);
}

void PopUpSession::Place() {
  const ScreenState& state = picture_.state;
  top_ = WindowStart(state.rows, kRows, state.cursorRow);
  left_ = WindowStart(state.columns, kColumns, state.cursorColumn);
}

std::string PopUpSession::Paint() {
  if (!drawn_) return {};
  program_.Compose(frame_.cells);
  const bool onScreen =
      cursor_.row >= 1 && cursor_.row <= kRows && cursor_.column >= 1 && cursor_.column <= kColumns;
  frame_.cursor = {cursor_.row - 1, cursor_.column - 1, shape_.visible && onScreen,
                   picture_.state.cursorStyle};
  std::string bytes = renderer_.Render(frame_);
  // A hidden cursor waits where the application's stands, so that a resize
  // of the terminal moves and keeps rows as it would without the pop-up.
  const ScreenState& state = picture_.state;
  parked_ = !frame_.cursor.visible && state.cursorRow - top_ < std::min(kRows, state.rows - top_) &&
            state.cursorColumn - left_ < std::min(kColumns, state.columns - left_);
  if (parked_) bytes += renderer_.Park({state.cursorRow - top_, state.cursorColumn - left_});
  return Synchronized(bytes);
}

// The cursor's style is given back only if it was changed.
std::string PopUpSession::GiveBack() {
  return renderer_.GiveBack(picture_.grid) +
         LeaveDrawing(picture_.state, picture_.grid, renderer_.CursorStyleChanged()) +
         PasteMarkedAsLeft(picture_.modes);
}

// Whatever frame a signal cut short may have changed the cursor's style.
std::string PopUpSession::GiveBackInFull() const {
  return renderer_.GiveBackInFull(picture_.grid) +
         LeaveDrawing(picture_.state, picture_.grid, /*cursorStyleChanged=*/true) +
         PasteMarkedAsLeft(picture_.modes);
}

std::string PopUpSession::End() {
  std::string bytes = GiveBack();
  drawn_ = false;
  resizedAwake_ = false;
  return bytes;
}

void PopUpSession::Settle() {
  cursor_ = wakeCursor_;
  resting_ = true;
  DisplayCells().swap(atWake_);
  program_.LetGo();
  picture_.grid = CellGrid();
  DisplayCells().swap(frame_.cells);
  renderer_.LetGo();
}

void PopUpSession::Resized(ScreenSize size) {
  resizedAwake_ = true;
  renderer_.Forget(top_, left_, size.rows, size.columns);
}

std::string PopUpSession::Reframe(ScreenPicture picture) {
  resizedAwake_ = true;
  picture_ = std::move(picture);
  Place();
  CopyWindow(picture_.grid, top_, left_, atWake_);
  program_.ShowOver(atWake_);
  const ScreenState& state = picture_.state;
  wakeCursor_ = {state.cursorRow - top_ + 1, state.cursorColumn - left_ + 1};
  std::string bytes = PaintedBack(picture_);
  parked_ = false;
  renderer_.Begin(atWake_, top_, left_, state);
  renderer_.Forget(top_, left_, state.rows, state.columns);
  return bytes;
}

// Reframe has painted every cell back: the frame is not given back again.
std::string PopUpSession::StandAside(ScreenPicture picture) {
  std::string bytes = Reframe(std::move(picture));
  bytes += LeaveDrawing(picture_.state, picture_.grid, renderer_.CursorStyleChanged());
  return bytes + PasteMarkedAsLeft(picture_.modes);
}

bool PopUpSession::EndsAtAnotherSize(ScreenSize size) const {
  const ScreenState& state = picture_.state;
  return resizedAwake_ && (state.rows != size.rows || state.columns != size.columns);
}

void PopUpSession::TakeScreenAt(ScreenPicture picture, ScreenSize size) {
  picture_ = std::move(picture);
  renderer_.Forget(top_, left_, size.rows, size.columns);
}

// The window keeps its place: the program's screen is where it was.
std::string PopUpSession::Resume(ScreenPicture picture, ScreenSize size, bool resized) {
  resizedAwake_ = resizedAwake_ || resized;
  picture_ = std::move(picture);
  renderer_.Begin(atWake_, top_, left_, picture_.state);
  renderer_.Forget(top_, left_, size.rows, size.columns);
  return EnterDrawing(picture_.state) + PasteMarked(picture_.modes);
}

}  // namespace zcg::terminal
