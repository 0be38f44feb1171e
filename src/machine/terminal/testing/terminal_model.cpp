#include "machine/terminal/testing/terminal_model.h"

#include <vterm.h>

#include <algorithm>
#include <cstring>

#include "console/ports/code_page_437.h"

namespace zcg::terminal {
namespace {

constexpr std::size_t kPiece = 4096;  // libvterm is given no larger write
constexpr unsigned char kEscape = 0x1b;

// libvterm's alternate font (SGR 10 to 19) holds these, as 10 plus their sum.
enum Extra : int { kFaint = 1, kConceal = 2, kOverline = 4 };

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// How many bytes at the end of `text` begin a UTF-8 character still to come.
std::size_t UnfinishedCharacter(std::string_view text) {
  for (std::size_t back = 1; back <= std::min<std::size_t>(text.size(), 6); ++back) {
    const auto c = static_cast<unsigned char>(text[text.size() - back]);
    if (IsContinuation(c)) continue;
    const std::size_t length = c >= 0xFC   ? 6
                               : c >= 0xF8 ? 5
                               : c >= 0xF0 ? 4
                               : c >= 0xE0 ? 3
                               : c >= 0xC0 ? 2
                                           : 1;
    return length > back ? back : 0;
  }
  return 0;
}

// U+302A to U+302F, U+3099 and U+309A, the marks libvterm gives two columns.
std::size_t WideMarkAt(std::string_view text, std::size_t at) {
  if (text.size() - at < 3 || static_cast<unsigned char>(text[at]) != 0xE3) return 0;
  const auto b = static_cast<unsigned char>(text[at + 1]);
  const auto c = static_cast<unsigned char>(text[at + 2]);
  return (b == 0x80 && c >= 0xAA && c <= 0xAF) || (b == 0x82 && (c == 0x99 || c == 0x9A)) ? 3 : 0;
}

// The end of the escape sequence at `at` (its ESC), or npos if it is not
// all there yet; `sgr` says whether it is a plain SGR.
std::size_t SequenceEnd(std::string_view bytes, std::size_t at, bool& sgr) {
  sgr = false;
  std::size_t i = at + 1;
  if (i == bytes.size()) return std::string_view::npos;
  if (bytes[i] != '[') {
    while (i < bytes.size() && bytes[i] >= 0x20 && bytes[i] <= 0x2F) ++i;  // intermediates
    return i == bytes.size() ? std::string_view::npos : i + 1;
  }
  bool plain = true;
  for (++i; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x40 && c <= 0x7E) {
      sgr = plain && c == 'm';
      return i + 1;
    }
    if (!((c >= '0' && c <= '9') || c == ';' || c == ':')) plain = false;
  }
  return std::string_view::npos;
}

long Number(std::string_view field) {
  long value = -1;
  for (const char c : field) {
    if (c == ':') break;
    value = (value < 0 ? 0 : value * 10) + (c - '0');
  }
  return value;
}

Colour ColourOf(const VTermColor& colour, bool background) {
  if (background ? VTERM_COLOR_IS_DEFAULT_BG(&colour) : VTERM_COLOR_IS_DEFAULT_FG(&colour))
    return {};
  if (VTERM_COLOR_IS_INDEXED(&colour)) return Colour::Indexed(colour.indexed.idx);
  return Colour::Rgb(colour.rgb.red, colour.rgb.green, colour.rgb.blue);
}

}  // namespace

struct TerminalModel::Callbacks {
  static int OnDamage(VTermRect rect, void* user) {
    auto& self = *static_cast<TerminalModel*>(user);
    if (rect.end_col <= rect.start_col) return 1;
    for (int row = rect.start_row; row < rect.end_row; ++row)
      std::fill_n(self.damage_.begin() + row * self.columns_ + rect.start_col,
                  rect.end_col - rect.start_col, std::uint8_t{1});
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
  static int OnPushLine(int columns, const VTermScreenCell* cells, void* user) {
    static_cast<TerminalModel*>(user)->scrollback_.emplace_back(
        reinterpret_cast<const char*>(cells), sizeof(VTermScreenCell) * columns);
    return 1;
  }
  // Cut or padded with blanks in the line's last colours.
  static int OnPopLine(int columns, VTermScreenCell* cells, void* user) {
    auto& self = *static_cast<TerminalModel*>(user);
    if (self.scrollback_.empty()) return 0;
    const std::string line = std::move(self.scrollback_.back());
    self.scrollback_.pop_back();
    const int kept = static_cast<int>(line.size() / sizeof(VTermScreenCell));
    std::memcpy(cells, line.data(), sizeof(VTermScreenCell) * std::min(kept, columns));
    for (int column = kept; column < columns; ++column) {
      cells[column] = cells[kept - 1];
      cells[column].chars[0] = 0;
      cells[column].width = 1;
    }
    return 1;
  }
};

TerminalModel::TerminalModel(int rows, int columns, Growth growth)
    : vt_(vterm_new(rows, columns)), rows_(rows), columns_(columns) {
  damage_.assign(static_cast<std::size_t>(rows * columns), 0);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &Callbacks::OnOutput, this);
  screen_ = vterm_obtain_screen(vt_);
  static const VTermScreenCallbacks padsBelow = [] {
    VTermScreenCallbacks c{};
    c.damage = &Callbacks::OnDamage;
    c.settermprop = &Callbacks::OnProperty;
    return c;
  }();
  static const VTermScreenCallbacks pullsBack = [] {
    VTermScreenCallbacks c = padsBelow;
    c.sb_pushline = &Callbacks::OnPushLine;
    c.sb_popline = &Callbacks::OnPopLine;
    return c;
  }();
  vterm_screen_set_callbacks(screen_, growth == Growth::kPullsBack ? &pullsBack : &padsBelow, this);
  vterm_screen_set_damage_merge(screen_, VTERM_DAMAGE_CELL);
  vterm_screen_enable_altscreen(screen_, 1);
  state_ = vterm_obtain_state(vt_);
  vterm_screen_reset(screen_, 1);
  std::fill(damage_.begin(), damage_.end(), std::uint8_t{0});
}

TerminalModel::~TerminalModel() { vterm_free(vt_); }

// What a terminal is sent comes in reads that may end inside a character or
// a sequence; libvterm gets each whole. Every SGR goes through WriteSgr.
// libvterm knows no SOS, PM or APC and would show what they hold: xterm,
// VTE and tmux show nothing of it, up to the ESC, CAN or SUB that ends it,
// and neither does this model.
void TerminalModel::Feed(std::string_view bytes) {
  const std::string all = std::exchange(unfinished_, {}) + std::string(bytes);
  const std::string_view input = all;
  std::size_t at = 0;
  while (at < input.size()) {
    if (hiddenString_) {
      const std::size_t end = input.find_first_of("\x18\x1a\x1b", at);
      if (end == std::string_view::npos) break;
      hiddenString_ = false;
      at = input[end] == '\x1b' ? end : end + 1;
      continue;
    }
    if (inString_) {
      const std::size_t end = input.find_first_of("\x07\x1b", at);
      if (end == std::string_view::npos) {
        Write(input.substr(at));
        break;
      }
      if (input[end] == '\x07' || (end + 1 < input.size() && input[end + 1] == '\\')) {
        const std::size_t after = end + (input[end] == '\x07' ? 1 : 2);
        Write(input.substr(at, after - at));
        inString_ = false;
        at = after;
        continue;
      }
      Write(input.substr(at, end - at));
      if (end + 1 == input.size()) {  // what follows the ESC says whether it ends the string
        unfinished_ = input.substr(end);
        break;
      }
      inString_ = false;
      at = end;
      continue;
    }
    const std::size_t escape = input.find(static_cast<char>(kEscape), at);
    if (escape == std::string_view::npos) {
      const std::string_view text = input.substr(at);
      const std::size_t held = UnfinishedCharacter(text);
      WriteText(text.substr(0, text.size() - held));
      unfinished_ = text.substr(text.size() - held);
      break;
    }
    WriteText(input.substr(at, escape - at));
    bool sgr = false;
    const std::size_t end = SequenceEnd(input, escape, sgr);
    if (end == std::string_view::npos) {
      unfinished_ = input.substr(escape);
      break;
    }
    const std::string_view sequence = input.substr(escape, end - escape);
    if (sgr) {
      WriteSgr(sequence.substr(2, sequence.size() - 3));
    } else {
      hiddenString_ = sequence == "\x1bX" || sequence == "\x1b^" || sequence == "\x1b_";
      if (!hiddenString_) WriteSequence(sequence);
      inString_ = sequence == "\x1b]" || sequence == "\x1bP";
    }
    at = end;
  }
  vterm_screen_flush_damage(screen_);
}

void TerminalModel::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    std::size_t length = std::min(bytes.size(), kPiece);
    while (length < bytes.size() && length > 1 &&
           IsContinuation(static_cast<unsigned char>(bytes[length])))
      --length;
    vterm_input_write(vt_, bytes.data(), length);
    bytes.remove_prefix(length);
  }
}

void TerminalModel::WriteText(std::string_view text) {
  std::size_t from = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const std::size_t mark = WideMarkAt(text, at);
    if (mark == 0) continue;
    Write(text.substr(from, at - from));
    from = at + mark;
    at = from - 1;
  }
  Write(text.substr(from));
}

// The SGR as terminals read it, for faint, conceal and overline: a reset
// ends all three, 22, 28 and 55 end one each, and 38, 48 and 58 take their
// colour's parameters with them (5 and an index, or 2 and red, green and
// blue; in the colon form, within the one parameter). libvterm is given the
// rest, without the application's own font and 58's colour, and then the
// font that holds the three. It starts from the font libvterm's pen holds,
// which libvterm itself saves, restores and resets.
void TerminalModel::WriteSgr(std::string_view parameters) {
  VTermValue font;
  vterm_state_get_penattr(state_, VTERM_ATTR_FONT, &font);
  int extras = font.number;
  std::vector<std::string_view> fields;
  for (std::size_t at = 0;;) {
    const std::size_t end = parameters.find(';', at);
    fields.push_back(parameters.substr(at, end - at));
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  std::string kept;
  for (std::size_t i = 0; i < fields.size();) {
    const long code = Number(fields[i]);
    std::size_t next = i + 1;
    const bool colour = code == 38 || code == 48 || code == 58;
    if (colour && fields[i].find(':') == std::string_view::npos && next < fields.size())
      next += Number(fields[next]) == 5 ? 2 : Number(fields[next]) == 2 ? 4 : 1;
    next = std::min(next, fields.size());
    if (code <= 0) extras = 0;
    if (code == 2) extras |= kFaint;
    if (code == 8) extras |= kConceal;
    if (code == 53) extras |= kOverline;
    if (code == 22) extras &= ~kFaint;
    if (code == 28) extras &= ~kConceal;
    if (code == 55) extras &= ~kOverline;
    const bool dropped = code == 2 || code == 8 || code == 53 || code == 28 || code == 55 ||
                         code == 58 || (code >= 10 && code <= 19);
    for (std::size_t k = i; k < next && !dropped; ++k) {
      kept += fields[k];
      kept += ';';
    }
    i = next;
  }
  Write("\x1b[" + kept + std::to_string(10 + extras) + "m");
}

// What libvterm reads otherwise than tmux: DECCOLM erases the screen and
// puts the cursor home, mode 47 is the alternate screen of 1047, the UK set
// is not known (its "#" stays "#"), and the cursor saves and restores the
// character sets designated.
void TerminalModel::WriteSequence(std::string_view sequence) {
  if (sequence.size() == 3 && sequence[1] >= '(' && sequence[1] <= '+') {
    if (sequence[2] == 'A') return;
    designated_[static_cast<std::size_t>(sequence[1] - '(')] = sequence[2];
  }
  Write(sequence);
  const bool decMode =
      sequence.starts_with("\x1b[?") && (sequence.ends_with('h') || sequence.ends_with('l'));
  const std::string_view mode = decMode ? sequence.substr(3, sequence.size() - 4) : "";
  const bool set = sequence.ends_with('h');
  if (mode == "3") Write("\x1b[H\x1b[2J");
  if (mode == "47") Write(set ? "\x1b[?1047h" : "\x1b[?1047l");
  if (sequence ==
          "\x1b"
          "7" ||
      ((mode == "1048" || mode == "1049") && set))
    savedDesignated_ = designated_;
  if (sequence ==
          "\x1b"
          "8" ||
      ((mode == "1048" || mode == "1049") && !set)) {
    designated_ = savedDesignated_;
    for (std::size_t i = 0; i < designated_.size(); ++i)
      Write(std::string{'\x1b', static_cast<char>('(' + i), designated_[i]});
  }
}

// libvterm damages rects of the old size and the new one meanwhile.
void TerminalModel::Resize(int rows, int columns) {
  damage_.assign(static_cast<std::size_t>(std::max(rows, rows_) * std::max(columns, columns_)), 0);
  rows_ = std::max(rows, rows_);
  columns_ = std::max(columns, columns_);
  vterm_set_size(vt_, rows, columns);
  rows_ = rows;
  columns_ = columns;
  damage_.assign(static_cast<std::size_t>(rows * columns), 0);
}

DisplayCell TerminalModel::Cell(int row, int column) const {
  if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return {};
  VTermScreenCell cell;
  vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
  DisplayCell shown;
  CellStyle& style = shown.style;
  style.foreground = ColourOf(cell.fg, false);
  style.background = ColourOf(cell.bg, true);
  style.bold = cell.attrs.bold;
  style.italic = cell.attrs.italic;
  style.blink = cell.attrs.blink;
  style.reverse = cell.attrs.reverse;
  style.strike = cell.attrs.strike;
  style.underline = static_cast<std::uint8_t>(cell.attrs.underline);
  // An erased cell has its colours alone, as a terminal erases.
  if (cell.chars[0] != 0) {
    style.faint = (cell.attrs.font & kFaint) != 0;
    style.conceal = (cell.attrs.font & kConceal) != 0;
    style.overline = (cell.attrs.font & kOverline) != 0;
  }
  if (cell.chars[0] == 0xFFFFFFFF) {  // a wide character's right half
    shown.width = 0;
    return shown;
  }
  shown.width = cell.width == 2 ? 2 : 1;
  for (int i = 0; i < kMaxCharsPerCell && cell.chars[i] != 0; ++i)
    shown.chars[static_cast<std::size_t>(i)] = cell.chars[i];
  return shown;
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
    // Rows count from 1 here but from 0 in Cell.
    const DisplayCell cell = Cell(row1 - 1, column);
    if (cell.width == 0) continue;
    AppendUtf8(text, cell.chars[0] == 0 ? U' ' : cell.chars[0]);
  }
  // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole text is erased.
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

// Each row is searched alone and without its trailing spaces, so text that wraps onto a second row
// is not found.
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
// line and a set of cells would cost more than the emulator; a byte, not a
// bit, so that unoptimised builds keep up with a flood too.
std::set<std::pair<int, int>> TerminalModel::TakeDamage() {
  std::set<std::pair<int, int>> cells;
  for (int row = 0; row < rows_; ++row)
    for (int column = 0; column < columns_; ++column)
      if (damage_[static_cast<std::size_t>(row * columns_ + column)]) cells.insert({row, column});
  std::fill(damage_.begin(), damage_.end(), std::uint8_t{0});
  return cells;
}
std::string TerminalModel::TakeOutput() { return std::exchange(output_, {}); }

void TerminalModel::PressKey(int vtermKey) {
  vterm_keyboard_key(vt_, static_cast<VTermKey>(vtermKey), VTERM_MOD_NONE);
}

void TerminalModel::Paste(std::string_view text) {
  vterm_keyboard_start_paste(vt_);
  // The text joins the output directly, between whatever the two paste calls emit through
  // OnOutput; libvterm brackets a paste only if the application turned that mode on.
  output_ += text;
  vterm_keyboard_end_paste(vt_);
}

void TerminalModel::MouseClick(int row, int column) {
  // The button calls carry no position, so the move has to come first.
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
