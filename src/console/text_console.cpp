#include "console/text_console.h"

#include <algorithm>

#include "console/ports/scan_codes.h"
#include "console/run_error.h"

namespace zcg {
namespace {

constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kEscape = 27;
constexpr std::uint8_t kLightGreyOnBlack = 0x07;

// The stride is 80 cells even on a narrower screen: row 25, column 80 gives 2 * (80 * 24 + 79) =
// 3998.
std::size_t CellOffset(int row, int column) {
  return 2 * static_cast<std::size_t>(kColumns * (row - 1) + (column - 1));
}

}  // namespace

bool IsExtendedKey(Keystroke key) {
  return key.character == 0 || (key.character == kCursorBlock && key.scan != 0);
}

TextConsole::TextConsole(VideoPort& video, KeyboardPort& keyboard)
    : video_(video), keyboard_(keyboard) {}

// The limits are those of the last reset. An accepted position drops a pending wrap without
// scrolling, so a filled last row stays in place.
void TextConsole::Locate(int row, int column) {
  if (row < 1 || row > rows_ || column < 1 || column > columns_) RaiseRunError(error::kIllegalCall);
  row_ = row;
  column_ = column;
  wrapPending_ = false;
  MoveDisplayCursor();
}

void TextConsole::SetColor(int foreground, int background) {
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15)
    RaiseRunError(error::kIllegalCall);
  // Foregrounds 16 to 31 are 0 to 15 plus the blink bit, and backgrounds 8 to 15 fold onto 0 to 7:
  // 20 on 1 gives 16 + 4 + 80h = 94h.
  const int blink = foreground >= 16 ? 0x80 : 0;
  color_ = static_cast<std::uint8_t>(16 * (background % 8) + foreground % 16 + blink);
}

void TextConsole::PrintText(const Text& text) {
  if (text.empty()) return;
  BringOnScreen();
  const auto length = static_cast<int>(text.size());
  // A text that fits a row but not the rest of this one starts on the next: at column 70 of 80, 15
  // bytes would end at 84 and move, 11 end at 80 and stay. With a wrap pending, a NewLine as well
  // would leave an empty row.
  if (!wrapPending_ && column_ + length - 1 > columns_ && length <= columns_) NewLine();
  CarryOutPendingWrap();
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A long text can fill the last cell midway, so the wrap left by the previous byte is settled
    // first; one left by the final byte stays pending.
    CarryOutPendingWrap();
    PutByte(static_cast<std::uint8_t>(text[i]));
  }
  MoveDisplayCursor();
}

void TextConsole::PrintNumber(long value) { PrintText(NumberText(value)); }

void TextConsole::NewLine() {
  BringOnScreen();
  // This may scroll once and the step below once more, so a text that filled the last row gets an
  // empty row under it.
  CarryOutPendingWrap();
  if (row_ < rows_) {
    ++row_;
  } else {
    Scroll();
  }
  column_ = 1;
  MoveDisplayCursor();
}

void TextConsole::ClearScreen() {
  auto cells = video_.CellMemory();
  for (std::size_t i = 0; i < cells.size(); i += 2) {
    cells[i] = ' ';
    cells[i + 1] = color_;
  }
  video_.CellsDrawn(0, kScreenBytes / 2);
  row_ = 1;
  column_ = 1;
  wrapPending_ = false;
  MoveDisplayCursor();
}

int TextConsole::CursorRow() const { return row_; }
int TextConsole::CursorColumn() const { return wrapPending_ ? 1 : column_; }

// Stores one byte at the cursor and advances; after row 25, column 80 only
// a pending wrap is recorded, which the next output carries out.
void TextConsole::PutByte(std::uint8_t byte) {
  auto cells = video_.CellMemory();
  const std::size_t offset = CellOffset(row_, column_);
  cells[offset] = byte;
  cells[offset + 1] = color_;
  video_.CellsDrawn(offset / 2, 1);
  if (column_ < columns_) {
    ++column_;
  } else if (row_ < rows_) {
    ++row_;
    column_ = 1;
  } else {
    wrapPending_ = true;
  }
}

// The text cursor starts where the application left the display's cursor,
// which may be parked off the screen; output there lands on the nearest cell.
void TextConsole::BringOnScreen() {
  row_ = std::clamp(row_, 1, rows_);
  column_ = std::clamp(column_, 1, columns_);
}

void TextConsole::CarryOutPendingWrap() {
  if (!wrapPending_) return;
  wrapPending_ = false;
  Scroll();
  row_ = rows_;
  column_ = 1;
}

// The display's scroll moves all 25 rows of the cell memory; on a shorter
// screen the row brought up into its last one is not the console's, so it
// is blanked as the scroll would have blanked it.
void TextConsole::Scroll() {
  video_.ScrollUp(color_);
  if (rows_ == kRows) return;
  auto cells = video_.CellMemory();
  const std::size_t offset = CellOffset(rows_, 1);
  for (std::size_t i = 0; i < 2 * kColumns; i += 2) {
    cells[offset + i] = ' ';
    cells[offset + i + 1] = color_;
  }
  video_.CellsDrawn(offset / 2, kColumns);
}

void TextConsole::MoveDisplayCursor() {
  video_.MoveCursor(wrapPending_ ? CursorPosition{rows_, 1} : CursorPosition{row_, column_});
}

Text TextConsole::KeyString(Keystroke key) {
  if (IsExtendedKey(key)) return Text{'\0', static_cast<char>(key.scan)};
  return Text(1, static_cast<char>(key.character));
}

Text TextConsole::InKey() {
  auto key = keyboard_.ReadKey();
  if (!key) {
    keyboard_.Idle();
    key = keyboard_.ReadKey();
  }
  return key ? KeyString(*key) : Text();
}

int TextConsole::KeyWaiting() {
  if (keyboard_.KeyWaiting()) return -1;
  keyboard_.Idle();
  return keyboard_.KeyWaiting() ? -1 : 0;
}

Keystroke TextConsole::WaitForKey() {
  for (;;) {
    if (auto key = keyboard_.ReadKey()) return *key;
    keyboard_.Idle();
  }
}

Text TextConsole::ReadKeys(int count) {
  if (count < 0) RaiseRunError(error::kIllegalCall);
  Text keys;
  for (int i = 0; i < count; ++i) {
    const Keystroke key = WaitForKey();
    // Each key gives one byte here; the scan code of an extended key is dropped, while InKey
    // returns it as a second byte.
    keys.push_back(IsExtendedKey(key) ? '\0' : static_cast<char>(key.character));
  }
  return keys;
}

// Moves back one cell, from column 1 to column 80 of the row above, and
// blanks it; the cursor stays on the blank.
void TextConsole::StepBack() {
  // With a wrap pending the cursor has not left the last cell, so clearing the flag is the whole
  // move and the blanking below erases the byte typed there.
  if (wrapPending_) {
    wrapPending_ = false;
  } else if (column_ > 1) {
    --column_;
  } else if (row_ > 1) {
    --row_;
    column_ = columns_;
  }
  auto cells = video_.CellMemory();
  const std::size_t offset = CellOffset(row_, column_);
  cells[offset] = ' ';
  cells[offset + 1] = color_;
  video_.CellsDrawn(offset / 2, 1);
}

Text TextConsole::LineInput() {
  BringOnScreen();
  CursorShape shown = recordedShape_;
  shown.visible = true;
  video_.SetShape(shown);
  Text line;
  for (;;) {
    MoveDisplayCursor();
    const Keystroke key = WaitForKey();
    const bool extended = IsExtendedKey(key);
    if (!extended && key.character == kEnter) break;
    const bool erase =
        (!extended && key.character == kBackspace) || (extended && key.scan == scan::kLeft);
    if (erase || (!extended && key.character == kEscape)) {
      // Esc keeps nothing and an erase key all but the last byte. On an empty line the loop does
      // not run, so the cursor cannot back into what stood before the input.
      const std::size_t keep = erase && !line.empty() ? line.size() - 1 : 0;
      while (line.size() > keep) {
        line.pop_back();
        StepBack();
      }
      continue;
    }
    // Enter and the erase keys are handled above, so a full line can still be ended or shortened;
    // other keys are dropped without an echo.
    if (line.size() >= kLineInputLimit) continue;
    const char typed = extended ? '\0' : static_cast<char>(key.character);
    line.push_back(typed);
    CarryOutPendingWrap();
    PutByte(static_cast<std::uint8_t>(typed));
  }
  CursorShape hidden = recordedShape_;
  hidden.visible = false;
  video_.SetShape(hidden);
  NewLine();
  return line;
}

Text TextConsole::ReadScreenBuffer(int offset, int count) const {
  // The signs are tested before the sum because an unsigned -1 plus 2 would wrap round to 1 and
  // pass.
  if (offset < 0 || count < 0 ||
      static_cast<std::size_t>(offset) + static_cast<std::size_t>(count) > kScreenBytes)
    RaiseRunError(error::kIllegalCall);
  const auto cells = video_.CellMemory();
  return Text(cells.begin() + offset, cells.begin() + offset + count);
}

void TextConsole::WriteScreenBuffer(int offset, const Text& bytes) {
  if (offset < 0 || static_cast<std::size_t>(offset) + bytes.size() > kScreenBytes)
    RaiseRunError(error::kIllegalCall);
  auto cells = video_.CellMemory();
  std::copy(bytes.begin(), bytes.end(), cells.begin() + offset);
  const auto first = static_cast<std::size_t>(offset) / 2;
  // Counts the cells touched, half ones included: 2 bytes at offset 3 reach cells 1 and 2, and (3
  // + 2 + 1) / 2 - 1 = 2.
  video_.CellsCopied(first, (static_cast<std::size_t>(offset) + bytes.size() + 1) / 2 - first);
}

// A display larger than the cell memory shows no more than it holds; a
// smaller one keeps the console to the rows and columns it shows, still laid
// out 80 cells a row.
void TextConsole::ResetConsole() {
  const ScreenSize size = video_.Size();
  rows_ = std::clamp(size.rows, 1, kRows);
  columns_ = std::clamp(size.columns, 1, kColumns);
  // Taken without clamping, so a cursor parked off the screen is handed back as found if no output
  // or Locate comes between.
  const CursorPosition at = video_.CursorAt();
  row_ = at.row;
  column_ = at.column;
  wrapPending_ = false;
  color_ = kLightGreyOnBlack;
  // Must be recorded before the hiding below, since LineInput and HandBackCursor both start from
  // this shape.
  recordedShape_ = video_.Shape();
  CursorShape hidden = recordedShape_;
  hidden.visible = false;
  video_.SetShape(hidden);
}

void TextConsole::HandBackCursor() {
  video_.MoveCursor(wrapPending_ ? CursorPosition{rows_, 1} : CursorPosition{row_, column_});
  video_.SetShape(recordedShape_);
}

}  // namespace zcg
