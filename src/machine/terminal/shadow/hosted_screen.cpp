#include "machine/terminal/shadow/hosted_screen.h"

#include <vterm.h>

#include <algorithm>
#include <utility>

#include "console/ports/code_page_437.h"
#include "machine/terminal/cells/colour_mapping.h"
#include "machine/terminal/cells/sgr.h"
#include "machine/terminal/shadow/vterm_cells.h"

namespace zcg::terminal {
namespace {

CursorShapeKind ShapeOf(int prop) {
  if (prop == VTERM_PROP_CURSORSHAPE_UNDERLINE) return CursorShapeKind::kUnderline;
  if (prop == VTERM_PROP_CURSORSHAPE_BAR_LEFT) return CursorShapeKind::kBar;
  return CursorShapeKind::kBlock;
}

std::string CursorPositionSequence(int row, int column) {
  return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

// libvterm answers DECRQSS for SGR with its pen, font and all; the font
// holds faint, conceal and overline (see SideAttribute), which the answer
// names instead.
std::string WithSideAttributesNamed(std::string replies) {
  constexpr std::string_view kPenReport = "1$r";
  for (std::size_t at = 0; (at = replies.find(kPenReport, at)) != std::string::npos;) {
    const std::size_t begin = at + kPenReport.size();
    const std::size_t end = replies.find_first_not_of("0123456789;:", begin);
    const bool afterDcs = (at >= 2 && replies.compare(at - 2, 2, "\x1bP") == 0) ||
                          (at >= 1 && replies[at - 1] == '\x90');
    at = begin;
    if (!afterDcs || end == std::string::npos || replies[end] != 'm') continue;
    std::string named;
    const auto add = [&named](std::string_view code) {
      named.append(named.empty() ? "" : ";").append(code);
    };
    for (std::size_t group = begin; group < end;) {
      const std::size_t next = std::min(replies.find(';', group), end);
      const std::string_view code = std::string_view(replies).substr(group, next - group);
      group = next + 1;
      if (code.size() != 2 || code[0] != '1') {  // the only codes of 10 to 19 are fonts
        add(code);
        continue;
      }
      CellStyle side;
      SetSideAttributes(side, code[1] - '0');
      if (side.faint) add("2");
      if (side.conceal) add("8");
      if (side.overline) add("53");
    }
    replies.replace(begin, end - begin, named);
    at = begin + named.size();
  }
  return replies;
}

// 0xFF goes in as a no-break space, which reads back as 0xFF.
char32_t GlyphToPaint(std::uint8_t character) {
  return character == 0xFF ? U'\x00A0' : kCp437Glyphs[character];
}

}  // namespace

struct HostedScreen::Callbacks {
  static void OnOutput(const char* bytes, std::size_t length, void* user) {
    static_cast<HostedScreen*>(user)->replies_.append(bytes, length);
  }
  static int OnBell(void* user) {
    static_cast<HostedScreen*>(user)->bell_ = true;
    return 1;
  }
  // The first settings come from the reset; the style counts as the
  // application's only once it changes it.
  static int OnProperty(VTermProp prop, VTermValue* value, void* user) {
    auto& self = *static_cast<HostedScreen*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self.cursorVisible_ = value->boolean != 0;
    if (prop != VTERM_PROP_CURSORSHAPE && prop != VTERM_PROP_CURSORBLINK) return 1;
    if (prop == VTERM_PROP_CURSORSHAPE) self.lastStyle_.shape = ShapeOf(value->number);
    if (prop == VTERM_PROP_CURSORBLINK) self.lastStyle_.blinking = value->boolean != 0;
    if (self.screen_) self.cursorStyle_ = self.lastStyle_;
    return 1;
  }
  static const VTermScreenCallbacks& Table() {
    static const VTermScreenCallbacks table = [] {
      VTermScreenCallbacks t{};
      t.settermprop = &OnProperty;
      t.bell = &OnBell;
      return t;
    }();
    return table;
  }
};

HostedScreen::HostedScreen(bool skipScrolledText)
    : HostedScreen(kRows, kColumns, skipScrolledText) {}

HostedScreen::HostedScreen(int rows, int columns, bool skipScrolledText)
    : rows_(std::max(rows, 1)),
      columns_(std::max(columns, 1)),
      vt_(vterm_new(rows_, columns_)),
      skip_(feeder_, skipScrolledText, rows_, columns_) {
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &Callbacks::OnOutput, this);
  VTermScreen* screen = vterm_obtain_screen(vt_);
  vterm_screen_set_callbacks(screen, &Callbacks::Table(), this);
  // Off by default, which would leave a full-screen program's picture behind
  // on the main screen when it ends.
  vterm_screen_enable_altscreen(screen, 1);
  state_ = vterm_obtain_state(vt_);
  vterm_state_set_bold_highbright(state_, 1);
  vterm_screen_reset(screen, 1);
  screen_ = screen;
}

HostedScreen::~HostedScreen() { vterm_free(vt_); }

void HostedScreen::Feed(std::string_view output) { skip_.Feed(output); }

// The host's own bytes, parsed after all the output before them.
void HostedScreen::Write(std::string_view bytes) { skip_.Insert(bytes); }

void HostedScreen::Feeder::Write(std::string_view bytes) {
  vterm_input_write(screen_.vt_, bytes.data(), bytes.size());
  screen_.modes_.Feed(bytes);
}

std::optional<int> HostedScreen::Feeder::CursorRowForSkip() {
  for (int row = 0; row < screen_.rows_; ++row) {
    const VTermLineInfo* line = vterm_state_get_lineinfo(screen_.state_, row);
    if (line->doublewidth || line->doubleheight) return std::nullopt;
  }
  VTermPos at;
  vterm_state_get_cursorpos(screen_.state_, &at);
  return at.row;
}

VTerm* HostedScreen::Emulator() const {
  CatchUp();
  return vt_;
}

std::string HostedScreen::TakeReplies() {
  return WithSideAttributesNamed(std::exchange(replies_, {}));
}
bool HostedScreen::TakeBell() { return std::exchange(bell_, false); }

// The skip hands over what it holds first, so that the output before the
// new size is parsed at the old one, as the shell meant it.
void HostedScreen::Resize(int rows, int columns) {
  rows = std::max(rows, 1);
  columns = std::max(columns, 1);
  if (rows == rows_ && columns == columns_) return;
  skip_.Resize(rows, columns);
  vterm_set_size(vt_, rows, columns);
  rows_ = rows;
  columns_ = columns;
}

DisplayCell HostedScreen::Cell(int row, int column) const {
  CatchUp();
  row_.resize(static_cast<std::size_t>(columns_));
  ReadRow(row, row_);
  return row_[static_cast<std::size_t>(column)];
}

void HostedScreen::ReadCells(CellGrid& grid) const {
  CatchUp();
  if (grid.rows != rows_ || grid.columns != columns_) grid = CellGrid(rows_, columns_);
  for (int row = 0; row < rows_; ++row) ReadRow(row, grid.Row(row));
}

// Only the rows the window shows are read; each whole, for the mends.
void HostedScreen::ReadCells(DisplayCells& cells) const {
  CatchUp();
  cells.resize(kCells);
  row_.resize(static_cast<std::size_t>(columns_));
  for (int row = 0; row < kRows; ++row) {
    const std::span<DisplayCell> out(&cells[static_cast<std::size_t>(CellIndex(row, 0))],
                                     static_cast<std::size_t>(kColumns));
    if (row < rows_) {
      ReadRow(row, row_);
      CopyWindowRow(row_, 0, out);
    } else {
      std::fill(out.begin(), out.end(), DisplayCell{});
    }
  }
}

void HostedScreen::ReadRow(int row, std::span<DisplayCell> cells) const {
  for (int column = 0; column < columns_; ++column) {
    VTermScreenCell cell;
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
    cells[static_cast<std::size_t>(column)] = DisplayCellOf(cell);
  }
  MendRow(cells);
}

HostedCursor HostedScreen::Cursor() const {
  CatchUp();
  VTermPos at;
  vterm_state_get_cursorpos(state_, &at);
  return {at.row, at.col, cursorVisible_, cursorStyle_};
}

// SU (ECMA-48 8.3.147); the application's scrolling region, if it set one,
// is the part that scrolls, as it would for its own output.
void HostedScreen::ScrollUp(int rows) { Write("\x1b[" + std::to_string(rows) + "S"); }

void HostedScreen::Paint(const std::vector<CellChange>& changes,
                         std::optional<HostedCursor> cursor) {
  if (changes.empty() && !cursor) return;
  CatchUp();  // so that the pen read back is the application's latest
  std::string bytes;
  std::optional<std::uint8_t> attribute;
  int nextRow = -1, nextColumn = -1;
  for (const CellChange& change : changes) {
    if (change.row != nextRow || change.column != nextColumn)
      bytes += CursorPositionSequence(change.row, change.column);
    if (attribute != change.cell.attribute)
      bytes += SgrFromReset(StyleOfDosAttribute(change.cell.attribute));
    attribute = change.cell.attribute;
    AppendUtf8(bytes, GlyphToPaint(change.cell.character));
    nextRow = change.row;
    nextColumn = change.column + 1;
  }
  if (!changes.empty()) bytes += PenSequence();
  if (cursor) bytes += CursorPositionSequence(cursor->row, cursor->column);
  Write(bytes);
}

// The application's current pen, so that its next text looks as it meant.
std::string HostedScreen::PenSequence() const {
  CellStyle pen;
  VTermValue value;
  auto flag = [&](VTermAttr attr) {
    vterm_state_get_penattr(state_, attr, &value);
    return value.boolean != 0;
  };
  pen.bold = flag(VTERM_ATTR_BOLD);
  pen.italic = flag(VTERM_ATTR_ITALIC);
  pen.blink = flag(VTERM_ATTR_BLINK);
  pen.reverse = flag(VTERM_ATTR_REVERSE);
  pen.strike = flag(VTERM_ATTR_STRIKE);
  vterm_state_get_penattr(state_, VTERM_ATTR_UNDERLINE, &value);
  pen.underline = static_cast<std::uint8_t>(value.number);
  vterm_state_get_penattr(state_, VTERM_ATTR_FONT, &value);
  SetSideAttributes(pen, value.number);
  vterm_state_get_penattr(state_, VTERM_ATTR_FOREGROUND, &value);
  pen.foreground = ColourOf(value.color, false);
  vterm_state_get_penattr(state_, VTERM_ATTR_BACKGROUND, &value);
  pen.background = ColourOf(value.color, true);
  return SgrFromReset(pen);
}

}  // namespace zcg::terminal
