#include "machine/terminal/testing/terminal_model.h"

#include <vterm.h>

#include <algorithm>

#include "console/ports/code_page_437.h"
#include "machine/terminal/shadow/vterm_0_1_4/vterm_cells.h"

namespace zcg::terminal {

struct TerminalModel::Callbacks {
  static int OnDamage(VTermRect rect, void* user) {
    auto& self = *static_cast<TerminalModel*>(user);
    for (int row = rect.start_row; row < rect.end_row; ++row)
      for (int column = rect.start_col; column < rect.end_col; ++column)
        self.damage_[static_cast<std::size_t>(row * self.columns_ + column)] = true;
    return 1;
  }
  static int OnProperty(VTermProp prop, VTermValue* value, void* user) {
    auto& self = *static_cast<TerminalModel*>(user);
    if (prop == VTERM_PROP_ALTSCREEN) self.altScreen_ = value->boolean != 0;
    if (prop == VTERM_PROP_CURSORVISIBLE) self.cursorVisible_ = value->boolean != 0;
    return 1;
  }
  static void OnOutput(const char* bytes, std::size_t length, void* user) {
    static_cast<TerminalModel*>(user)->output_.append(bytes, length);
  }
};

TerminalModel::TerminalModel(int rows, int columns)
    : vt_(vterm_new(rows, columns)), rows_(rows), columns_(columns), scanner_(rows, columns) {
  damage_.assign(static_cast<std::size_t>(rows * columns), false);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &Callbacks::OnOutput, this);
  screen_ = vterm_obtain_screen(vt_);
  static VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks c{};
    c.damage = &Callbacks::OnDamage;
    c.settermprop = &Callbacks::OnProperty;
    return c;
  }();
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_screen_set_damage_merge(screen_, VTERM_DAMAGE_CELL);
  vterm_screen_enable_altscreen(screen_, 1);
  state_ = vterm_obtain_state(vt_);
  vterm_screen_reset(screen_, 1);
  std::fill(damage_.begin(), damage_.end(), false);
}

TerminalModel::~TerminalModel() { vterm_free(vt_); }

// What a terminal is sent comes in reads that may end inside a character;
// libvterm gets pieces that never do (see IncompleteUtf8Tail). A user's
// terminal survives whatever the shell writes, and libvterm 0.1.4 does not:
// the bytes go through the shadow's mends first, which also keep faint,
// conceal and overline for it.
void TerminalModel::Feed(std::string_view bytes) {
  std::string joined = std::exchange(incomplete_, {});
  std::vector<ScanMark> marks;
  scanner_.Scan(bytes, joined, marks);
  bytes = joined;
  while (!bytes.empty()) {
    std::string_view piece = bytes.substr(0, 4096);
    piece.remove_suffix(IncompleteUtf8Tail(piece));
    if (piece.empty()) {
      incomplete_.assign(bytes);
      break;
    }
    vterm_input_write(vt_, piece.data(), piece.size());
    bytes.remove_prefix(piece.size());
  }
  vterm_screen_flush_damage(screen_);
}

void TerminalModel::Resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  damage_.assign(static_cast<std::size_t>(rows * columns), false);
  vterm_set_size(vt_, rows, columns);
  scanner_.Resize(rows, columns);
}

DisplayCell TerminalModel::Cell(int row, int column) const {
  if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return {};
  VTermScreenCell cell;
  vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
  return DisplayCellOf(cell);
}

DisplayCells TerminalModel::Screen() const {
  DisplayCells cells(kCells);
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column)
      cells[CellIndex(row, column)] = Cell(row, column);
  return cells;
}

std::string TerminalModel::RowText(int row1) const {
  std::string text;
  for (int column = 0; column < columns_; ++column) {
    const DisplayCell cell = Cell(row1 - 1, column);
    if (cell.width == 0) continue;
    AppendUtf8(text, cell.chars[0] == 0 ? U' ' : cell.chars[0]);
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string TerminalModel::ScreenText() const {
  std::string text;
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const DisplayCell cell = Cell(row, column);
      if (cell.width == 0) continue;
      AppendUtf8(text, cell.chars[0] == 0 ? U' ' : cell.chars[0]);
    }
    text += '\n';
  }
  return text;
}

bool TerminalModel::Shows(std::string_view text) const {
  for (int row = 1; row <= rows_; ++row)
    if (RowText(row).find(text) != std::string::npos) return true;
  return false;
}

TerminalModel::Cursor TerminalModel::CursorNow() const {
  VTermPos at;
  vterm_state_get_cursorpos(state_, &at);
  return {at.row, at.col, cursorVisible_};
}

// Kept as one flag a cell, since a flood damages the whole screen at every
// line and a set of cells would cost more than the emulator.
std::set<std::pair<int, int>> TerminalModel::TakeDamage() {
  std::set<std::pair<int, int>> cells;
  for (int row = 0; row < rows_; ++row)
    for (int column = 0; column < columns_; ++column)
      if (damage_[static_cast<std::size_t>(row * columns_ + column)]) cells.insert({row, column});
  std::fill(damage_.begin(), damage_.end(), false);
  return cells;
}
std::string TerminalModel::TakeOutput() { return std::exchange(output_, {}); }

void TerminalModel::PressKey(int vtermKey) {
  vterm_keyboard_key(vt_, static_cast<VTermKey>(vtermKey), VTERM_MOD_NONE);
}

void TerminalModel::Paste(std::string_view text) {
  vterm_keyboard_start_paste(vt_);
  output_ += text;
  vterm_keyboard_end_paste(vt_);
}

void TerminalModel::MouseClick(int row, int column) {
  vterm_mouse_move(vt_, row, column, VTERM_MOD_NONE);
  vterm_mouse_button(vt_, 1, true, VTERM_MOD_NONE);
  vterm_mouse_button(vt_, 1, false, VTERM_MOD_NONE);
}

void TerminalModel::Focus(bool in) {
  if (in) {
    vterm_state_focus_in(state_);
  } else {
    vterm_state_focus_out(state_);
  }
}

}  // namespace zcg::terminal
