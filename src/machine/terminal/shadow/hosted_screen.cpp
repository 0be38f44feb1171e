#include "machine/terminal/shadow/hosted_screen.h"

#include <vterm.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "machine/terminal/shadow/reflow.h"
#include "machine/terminal/shadow/vterm_0_1_4/resize_mend.h"
#include "machine/terminal/shadow/vterm_0_1_4/vterm_cells.h"

namespace zcg::terminal {
namespace {

CursorShapeKind ShapeOf(int prop) {
  if (prop == VTERM_PROP_CURSORSHAPE_UNDERLINE) return CursorShapeKind::kUnderline;
  if (prop == VTERM_PROP_CURSORSHAPE_BAR_LEFT) return CursorShapeKind::kBar;
  return CursorShapeKind::kBlock;
}

}  // namespace

struct HostedScreen::Callbacks {
  static Rect RectOf(const VTermRect& rect) {
    return {rect.start_row, rect.end_row, rect.start_col, rect.end_col};
  }
  // libvterm's answers to the application's queries: the real terminal has
  // answered them already.
  static void OnOutput(const char*, std::size_t, void*) {}
  // The first settings come from the reset; the style counts as the
  // application's only once it changes it.
  static int OnProperty(VTermProp prop, VTermValue* value, void* user) {
    auto& self = *static_cast<HostedScreen*>(user);
    // Reverse video and the alternate screen's end damage the whole screen
    // just before they are told, and change no cell.
    if (prop == VTERM_PROP_REVERSE || (prop == VTERM_PROP_ALTSCREEN && !value->boolean))
      self.screenStampDue_ = false;
    self.StampScreenDue();
    if (prop == VTERM_PROP_ALTSCREEN) self.onAlternate_ = value->boolean != 0;
    if (prop == VTERM_PROP_REVERSE) self.reverseScreen_ = value->boolean != 0;
    if (prop == VTERM_PROP_CURSORVISIBLE) self.cursorVisible_ = value->boolean != 0;
    if (prop != VTERM_PROP_CURSORSHAPE && prop != VTERM_PROP_CURSORBLINK) return 1;
    if (prop == VTERM_PROP_CURSORSHAPE) self.lastStyle_.shape = ShapeOf(value->number);
    if (prop == VTERM_PROP_CURSORBLINK) self.lastStyle_.blinking = value->boolean != 0;
    if (self.screen_) self.cursorStyle_ = self.lastStyle_;
    return 1;
  }
  // Damage is merged by the cell, libvterm's default, so each glyph's comes
  // the moment it is put.
  static int OnDamage(VTermRect rect, void* user) {
    auto& self = *static_cast<HostedScreen*>(user);
    if (self.resizing_) return 1;
    const bool erased = Erased(self, rect);
    if (!erased)
      self.lastDamage_ = rect.end_row == rect.start_row + 1
                             ? Damage{rect.start_row, rect.start_col, rect.end_col}
                             : Damage{};
    FollowWraps(self, rect, erased);
    self.StampScreenDue();
    const bool wholeScreen = rect.start_row == 0 && rect.end_row == self.rows_ &&
                             rect.start_col == 0 && rect.end_col == self.columns_;
    if (wholeScreen)
      self.screenStampDue_ = true;
    else
      self.Stamp(RectOf(GlyphsOwnCells(self, rect)));
    return 1;
  }
  // Cells of one row left blank: an erase, which puts no glyph. Of those
  // that leave a pending wrap standing (an erase in the line), the last
  // glyph's damage tells whether one stands. A glyph's damage is one or two
  // cells wide; only those at the row's end are looked at, where an erase
  // may be as narrow.
  static bool Erased(const HostedScreen& self, VTermRect rect) {
    if (!self.screen_ || rect.end_row != rect.start_row + 1) return false;
    if (rect.end_col - rect.start_col <= 2 && rect.end_col < self.columns_ - 1) return false;
    VTermScreenCell cell;
    vterm_screen_get_cell(self.screen_, VTermPos{rect.start_row, rect.start_col}, &cell);
    return cell.chars[0] == 0;
  }
  // libvterm puts a wide glyph's colours in its left cell alone: the right
  // one keeps the colours it had, and so its form.
  static VTermRect GlyphsOwnCells(const HostedScreen& self, VTermRect rect) {
    if (!self.screen_ || rect.end_row != rect.start_row + 1 || rect.end_col != rect.start_col + 2)
      return rect;
    VTermScreenCell cell;
    vterm_screen_get_cell(self.screen_, VTermPos{rect.start_row, rect.start_col}, &cell);
    if (cell.width == 2 && cell.chars[0] != 0) rect.end_col = rect.start_col + 1;
    return rect;
  }
  // Damage wider than a glyph that is no erase changes no cell's text
  // (reverse video, the alternate screen's end).
  static void FollowWraps(HostedScreen& self, const VTermRect& rect, bool erased) {
    if (self.onAlternate_ || !self.screen_) return;
    if (erased)
      return self.marks_.Erased(rect.start_row, rect.end_row, rect.end_col, self.columns_);
    if (rect.end_row != rect.start_row + 1 || rect.end_col - rect.start_col > 2) return;
    const VTermLineInfo* line = vterm_state_get_lineinfo(self.state_, rect.start_row);
    const int width = line->doublewidth ? self.columns_ / 2 : self.columns_;
    self.marks_.Glyph(rect.start_row, rect.start_col, rect.end_col, width);
  }
  static int OnMoveCursor(VTermPos pos, VTermPos, int, void* user) {
    auto& self = *static_cast<HostedScreen*>(user);
    if (!self.resizing_ && !self.onAlternate_) self.marks_.CursorMoved(pos.row, pos.col);
    return 1;
  }
  // Moved cells are not damaged: their forms move with them.
  static int OnMoveRect(VTermRect dest, VTermRect src, void* user) {
    auto& self = *static_cast<HostedScreen*>(user);
    if (self.resizing_) return 1;
    if (!self.onAlternate_)
      self.marks_.Moved(dest.start_row, src.start_row, dest.end_row - dest.start_row,
                        dest.start_col == 0 && dest.end_col == self.columns_);
    self.StampScreenDue();
    self.MoveForms(RectOf(dest), RectOf(src));
    return 1;
  }
  // The main screen's scrolled-away lines, and a taller screen's rows
  // pulled back from them.
  static int OnPushLine(int columns, const VTermScreenCell* cells, void* user) {
    auto& self = *static_cast<HostedScreen*>(user);
    if (self.reflowing_) return 1;
    if (self.resizing_) ++self.resizePushes_;
    const bool continues = self.marks_.NextPushed();
    if (self.skippedLines_.Active())
      self.skippedLines_.Push(columns, cells, continues);
    else
      self.scrollback_.Push(columns, cells, continues);
    return 1;
  }
  static int OnPopLine(int columns, VTermScreenCell* cells, void* user) {
    auto& self = *static_cast<HostedScreen*>(user);
    if (self.reflowing_) return self.LoadNext(columns, cells) ? 1 : 0;
    if (!self.pullsBack_ && !self.pulling_) return 0;
    bool continues = false;
    if (!self.scrollback_.Pop(columns, cells, &continues)) return 0;
    self.marks_.PutOnTop(continues);
    return 1;
  }
  static const VTermScreenCallbacks& Table() {
    static const VTermScreenCallbacks table = [] {
      VTermScreenCallbacks t{};
      t.damage = &OnDamage;
      t.moverect = &OnMoveRect;
      t.movecursor = &OnMoveCursor;
      t.settermprop = &OnProperty;
      t.sb_pushline = &OnPushLine;
      t.sb_popline = &OnPopLine;
      return t;
    }();
    return table;
  }
};

HostedScreen::HostedScreen(bool skipScrolledText)
    : HostedScreen(kRows, kColumns, skipScrolledText) {}

// Bold is left bold, not also brightened: the cells and the pen are what
// the application wrote, to be written back as it wrote them.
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
  vterm_screen_reset(screen, 1);
  // libvterm saves no cursor until told to, and a restore before then put
  // back its zeroes: the cursor hidden and the pen black on black. A
  // terminal restores a fresh one's.
  static constexpr char kSaveCursor[] = {'\x1b', '7'};
  vterm_input_write(vt_, kSaveCursor, sizeof kSaveCursor);
  screen_ = screen;
  screenStampDue_ = false;
  for (auto& forms : forms_) forms.assign(static_cast<std::size_t>(rows_ * columns_), 0);
  anyForm_[0] = anyForm_[1] = false;
  marks_.Resize(rows_);
}

HostedScreen::~HostedScreen() { vterm_free(vt_); }

void HostedScreen::Feed(std::string_view output) { skip_.Feed(output); }

// The scanner has read each write before it comes, so an erasure of the
// scrollback in it is known by then; what the same write pushed out after
// it goes too.
void HostedScreen::Feeder::Write(std::string_view bytes) {
  vterm_input_write(screen_.vt_, bytes.data(), bytes.size());
  screen_.StampScreenDue();
  const std::uint64_t erasures = screen_.skip_.Scanner().ScrollbackErasures();
  if (erasures != screen_.scrollbackErasures_) screen_.scrollback_.Clear();
  screen_.scrollbackErasures_ = erasures;
}

void HostedScreen::Feeder::PenForm(int form) {
  screen_.StampScreenDue();
  screen_.penForm_ = form;
}

void HostedScreen::Feeder::PenUnderline(std::uint32_t colour) {
  screen_.StampScreenDue();
  screen_.penUnderline_ = colour;
}

void HostedScreen::Stamp(const Rect& rect) {
  bool& anyForm = anyForm_[onAlternate_ ? 1 : 0];
  const std::uint32_t side = static_cast<std::uint32_t>(penForm_) | penUnderline_;
  if (side == 0 && !anyForm) return;
  const bool wholeScreen = rect.startRow <= 0 && rect.endRow >= rows_ && rect.startColumn <= 0 &&
                           rect.endColumn >= columns_;
  anyForm = side != 0 || !wholeScreen;
  const int begin = std::max(rect.startColumn, 0), end = std::min(rect.endColumn, columns_);
  if (begin >= end) return;
  std::uint32_t* const forms = Forms().data();
  for (int row = std::max(rect.startRow, 0); row < std::min(rect.endRow, rows_); ++row)
    std::fill_n(forms + static_cast<std::ptrdiff_t>(row) * columns_ + begin, end - begin, side);
}

void HostedScreen::StampScreenDue() {
  if (!screenStampDue_) return;
  screenStampDue_ = false;
  Stamp({0, rows_, 0, columns_});
}

// Rows are copied in the order that reads each before it is overwritten.
void HostedScreen::MoveForms(const Rect& dest, const Rect& src) {
  if (!anyForm_[onAlternate_ ? 1 : 0]) return;
  std::vector<std::uint32_t>& forms = Forms();
  const int height = dest.endRow - dest.startRow;
  const int width = dest.endColumn - dest.startColumn;
  const bool downward = dest.startRow > src.startRow;
  for (int i = 0; i < height; ++i) {
    const int n = downward ? height - 1 - i : i;
    const auto at = [&](int row, int column) {
      return forms.data() + static_cast<std::ptrdiff_t>(row) * columns_ + column;
    };
    std::memmove(at(dest.startRow + n, dest.startColumn), at(src.startRow + n, src.startColumn),
                 static_cast<std::size_t>(width) * sizeof(std::uint32_t));
  }
}

void HostedScreen::Feeder::SoftReset() {
  VTermPos at;
  vterm_state_get_cursorpos(screen_.state_, &at);
  const std::string bytes = SoftResetSequence(at.row, at.col);
  vterm_input_write(screen_.vt_, bytes.data(), bytes.size());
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

// libvterm pushes lines from a region at the screen's top alone, on the main
// screen, and none from a region of one row, which it erases instead of
// scrolling. The layout of what is left out wants room for a wide character
// and its wrap in a row.
bool HostedScreen::Feeder::KeepsLines(RegionRows region) {
  return region.top == 0 && region.bottom >= 2 && !screen_.onAlternate_ && screen_.columns_ >= 3;
}

void HostedScreen::Feeder::LeaveOut(std::string_view text, std::span<const SgrSpan> sgrs,
                                    RegionRows region, bool runBegins) {
  if (runBegins) screen_.skippedLines_.Begin(region.bottom, screen_.reverseScreen_, screen_.marks_);
  screen_.skippedLines_.LeaveOut(text, sgrs);
}

void HostedScreen::Feeder::LeftOutEnds() { screen_.skippedLines_.End(); }

VTerm* HostedScreen::Emulator() const {
  CatchUp();
  return vt_;
}

// The skip hands over what it holds first, so that the output before the
// new size is parsed at the old one, as the shell meant it. libvterm moves
// the cursor off a pending wrap when the screen widens, and onto the new
// last column when it narrows: none is left.
void HostedScreen::Resize(int rows, int columns) {
  rows = std::max(rows, 1);
  columns = std::max(columns, 1);
  if (rows == rows_ && columns == columns_) return;
  ScreenState before;
  skip_.Scanner().ReadModes(before);
  const std::string reset = MarginsReset(
      {before.top, before.bottom, before.leftRightMarginMode, before.left, before.right}, rows,
      columns);
  const bool reflow = reflows_ && columns != columns_ && CanReflow(before);
  skip_.Resize(rows, columns);
  if (reflow) ReflowTo(columns);
  SetSize(rows, columns, reset);
}

// The forms are laid out afresh; libvterm damages and moves rects of both
// sizes meanwhile. Rows libvterm pushes out of the top or pulls back take
// their marks along.
void HostedScreen::SetSize(int rows, int columns, std::string_view marginsReset) {
  resizing_ = true;
  resizePushes_ = 0;
  vterm_set_size(vt_, rows, columns);
  resizing_ = false;
  marks_.TakeTop(resizePushes_);
  marks_.Resize(rows);
  rows_ = rows;
  columns_ = columns;
  KeepCursorOnScreen(marginsReset);
  FormsAfresh();
}

void HostedScreen::FormsAfresh() {
  lastDamage_ = {};
  screenStampDue_ = false;
  for (auto& forms : forms_) forms.assign(static_cast<std::size_t>(rows_ * columns_), 0);
  anyForm_[0] = anyForm_[1] = false;
}

// Pulled back by a taller screen for a moment, whose blank rows below the
// cursor the return to this size takes first.
void HostedScreen::Shift(int rows) {
  CatchUp();
  ScreenState modes;
  skip_.Scanner().ReadModes(modes);
  if (rows == 0 || onAlternate_ || modes.leftRightMarginMode) return;
  if (rows < 0) return PushOut(std::min(-rows, rows_));
  const int height = rows_;
  pulling_ = true;
  SetSize(height + std::min(rows, static_cast<int>(Scrollback::kLines)), columns_, {});
  SetSize(height, columns_, {});
  pulling_ = false;
}

// A scroll up of the whole screen pushes into the scrollback as text does;
// the region and the cursor are then put back, the cursor moved with the
// rows.
void HostedScreen::PushOut(int rows) {
  ScreenState modes;
  skip_.Scanner().ReadModes(modes);
  VTermPos at;
  vterm_state_get_cursorpos(state_, &at);
  std::string bytes = "\x1b[r\x1b[" + std::to_string(rows) + "S";
  if (modes.top != 0 || modes.bottom != rows_ - 1)
    bytes += "\x1b[" + std::to_string(modes.top + 1) + ";" + std::to_string(modes.bottom + 1) + "r";
  bytes += CursorOnScreen({at.row - rows, at.col, rows_, columns_, modes.origin, modes.top});
  WriteOwn(bytes);
}

// The application's output may stand inside a sequence, which libvterm
// would take these for the end of; it goes on inside it after them, as the
// terminal does.
void HostedScreen::WriteOwn(std::string_view bytes) {
  OutputScanner& scanner = skip_.Scanner();
  if (!scanner.EmulatorInSequence()) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
    return;
  }
  const std::string wrapped = "\x18" + std::string(bytes) + scanner.ResumeAfterOwnBytes();
  vterm_input_write(vt_, wrapped.data(), wrapped.size());
}

// Margins reset, and rows made single, move the cursor, which then goes
// back.
void HostedScreen::KeepCursorOnScreen(std::string_view marginsReset) {
  VTermPos at;
  vterm_state_get_cursorpos(state_, &at);
  ScreenState modes;
  skip_.Scanner().ReadModes(modes);
  const CursorAfterResize cursor{at.row, at.col, rows_, columns_, modes.origin, modes.top};
  std::string bytes(marginsReset);
  bytes += RowsMadeSingle(vt_, modes.origin);
  bytes += bytes.empty() ? CursorBackOnScreen(cursor) : CursorOnScreen(cursor);
  if (!bytes.empty()) WriteOwn(bytes);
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

void HostedScreen::ReadRow(int row, std::span<DisplayCell> cells) const {
  for (int column = 0; column < columns_; ++column) {
    VTermScreenCell cell;
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
    cells[static_cast<std::size_t>(column)] = DisplayCellOf(cell);
    ApplyForm(forms_[onAlternate_ ? 1 : 0][static_cast<std::size_t>(row * columns_ + column)],
              cells[static_cast<std::size_t>(column)].style);
  }
  if (reverseScreen_) UndoReverseScreen(cells);
  MendRow(cells);
}

// libvterm shows DECSCNM by reversing every cell it is read from, where a
// terminal reverses the whole screen: the cells are the application's, and
// the terminal goes on reversing them as long as the mode stands.
void HostedScreen::UndoReverseScreen(std::span<DisplayCell> cells) {
  for (DisplayCell& cell : cells) cell.style.reverse = !cell.style.reverse;
}

HostedCursor HostedScreen::Cursor() const {
  CatchUp();
  VTermPos at;
  vterm_state_get_cursorpos(state_, &at);
  return {at.row, at.col, cursorVisible_, cursorStyle_};
}

ScreenState HostedScreen::State() const {
  const HostedCursor cursor = Cursor();
  ScreenState state;
  state.rows = rows_;
  state.columns = columns_;
  state.cursorRow = cursor.row;
  state.cursorColumn = cursor.column;
  state.cursorVisible = cursor.visible;
  state.cursorStyle = cursor.style;
  state.pen = Pen();
  skip_.Scanner().ReadModes(state);
  state.betweenSequences = state.betweenSequences && !skip_.HoldsSomethingUnfinished();
  state.pendingWrap = PendingWrap(state);
  state.positionRequests = skip_.Scanner().PositionRequests();
  ReadSizedLines(state);
  return state;
}

void HostedScreen::ReadSizedLines(ScreenState& state) const {
  for (int row = 0; row < rows_; ++row) {
    const VTermLineInfo* line = vterm_state_get_lineinfo(state_, row);
    if (line->doubleheight != 0)
      state.sizedLines.push_back(
          {row, line->doubleheight == 1 ? SizedLine::kDoubleTop : SizedLine::kDoubleBottom});
    else if (line->doublewidth)
      state.sizedLines.push_back({row, SizedLine::kDoubleWidth});
  }
}

// libvterm's pen, with faint, conceal and overline from its font, where the
// scanner keeps them.
CellStyle HostedScreen::Pen() const {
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
  const SidePen& side = skip_.Scanner().Pen();
  ApplyForm(static_cast<std::uint32_t>(side.form) | side.underline, pen);
  return pen;
}

void HostedScreen::ApplyForm(std::uint32_t side, CellStyle& style) {
  const auto apply = [](bool byNumber, Colour& colour) {
    colour.byNumber = byNumber && colour.kind == Colour::kIndexed && colour.index < 16;
  };
  apply((side & kForegroundByNumber) != 0, style.foreground);
  apply((side & kBackgroundByNumber) != 0, style.background);
  // An RGB colour's by-number bit tells the colon form without a colour space.
  const auto colons = [](bool written, bool bare, Colour& colour) {
    colour.colons = written && (colour.kind == Colour::kRgb || colour.index >= 16 ||
                                (colour.kind == Colour::kIndexed && colour.byNumber));
    colour.withoutColourSpace = colour.colons && bare && colour.kind == Colour::kRgb;
  };
  colons((side & kForegroundColons) != 0, (side & kForegroundByNumber) != 0, style.foreground);
  colons((side & kBackgroundColons) != 0, (side & kBackgroundByNumber) != 0, style.background);
  const auto byte = [side](int shift) { return static_cast<std::uint8_t>(side >> shift); };
  switch (side & underline_colour::kKinds) {
    case underline_colour::kIndexed:
      style.underlineColour = Colour::Indexed(byte(8));
      break;
    case underline_colour::kRgb:
    case underline_colour::kRgbWithoutColourSpace:
      style.underlineColour = Colour::Rgb(byte(24), byte(16), byte(8));
      style.underlineColour.withoutColourSpace =
          (side & underline_colour::kKinds) == underline_colour::kRgbWithoutColourSpace;
      break;
    default:
      style.underlineColour = {};
      break;
  }
  style.underlineColons =
      (side & underline_colour::kColons) != 0 && side & underline_colour::kKinds;
  style.underlineBy21 = (side & kUnderlineBy21) != 0 && style.underline == 2;
}

// libvterm keeps a pending wrap but does not tell. It puts a glyph
// where the cursor is and moves the cursor past it, unless the glyph reaches
// the row's end with autowrap on: then the cursor stays on it and the wrap
// is pending. So one stands when the last glyph put is at the cursor and
// reaches the row's end (half the columns on a double-width row), autowrap
// is on, and nothing since could have ended it (see WrapMayStand): each
// glyph's damage comes the moment it is put, and whatever else damages
// cells ends the wrap as far as the scanner knows. Some that libvterm keeps
// are taken as ended (after a line feed that scrolls, a tab or an erase that
// leave the cursor where it was), as a terminal may end them.
bool HostedScreen::PendingWrap(const ScreenState& state) const {
  if (!state.autowrap || !skip_.Scanner().WrapMayStand()) return false;
  const VTermLineInfo* line = vterm_state_get_lineinfo(state_, state.cursorRow);
  const int width = line->doublewidth ? columns_ / 2 : columns_;
  return lastDamage_.row == state.cursorRow && lastDamage_.begin == state.cursorColumn &&
         lastDamage_.end >= width;
}

}  // namespace zcg::terminal

namespace zcg::terminal {

bool HostedScreen::CanReflow(const ScreenState& modes) const {
  if (onAlternate_) return false;
  if (modes.leftRightMarginMode || modes.origin || modes.top != 0 || modes.bottom != rows_ - 1)
    return false;
  for (int row = 0; row < rows_; ++row) {
    const VTermLineInfo* line = vterm_state_get_lineinfo(state_, row);
    if (line->doublewidth || line->doubleheight) return false;
  }
  return true;
}

// At the height the screen has: a change of height follows as for any
// width.
void HostedScreen::ReflowTo(int columns) {
  ReflowInput input;
  for (Scrollback::Line& line : scrollback_.Take()) input.rows.push_back(std::move(line));
  input.firstShown = static_cast<int>(input.rows.size());
  for (int row = 0; row < rows_; ++row) {
    Scrollback::Line line{std::vector<VTermScreenCell>(static_cast<std::size_t>(columns_)),
                          marks_.Continues(row)};
    for (int column = 0; column < columns_; ++column)
      vterm_screen_get_cell(screen_, VTermPos{row, column},
                            &line.cells[static_cast<std::size_t>(column)]);
    input.rows.push_back(std::move(line));
  }
  VTermPos at;
  vterm_state_get_cursorpos(state_, &at);
  input.cursorRow = input.firstShown + at.row;
  input.cursorColumn = at.col;
  const VTermScreenCell blank = DefaultBlank();
  Reflowed out = Reflow(std::move(input), columns, rows_, blank);
  for (int row = 0; row < out.firstShown; ++row) {
    const Scrollback::Line& line = out.rows[static_cast<std::size_t>(row)];
    scrollback_.Push(columns, line.cells.data(), line.continues);
  }
  out.rows.erase(out.rows.begin(), out.rows.begin() + out.firstShown);
  out.rows.resize(static_cast<std::size_t>(rows_), Scrollback::Line{std::vector<VTermScreenCell>(
                                                       static_cast<std::size_t>(columns), blank)});
  marks_.Resize(0);
  marks_.Resize(rows_);
  for (int row = 0; row < rows_; ++row)
    marks_.Set(row, out.rows[static_cast<std::size_t>(row)].continues);
  LoadRows(std::move(out.rows), columns);
  const std::string cursor = "\x1b[" + std::to_string(out.cursorRow - out.firstShown + 1) + ";" +
                             std::to_string(out.cursorColumn + 1) + "H";
  WriteOwn(cursor);
}

// libvterm 0.1.4 has no way to set a cell but the rows a taller screen pulls
// back: the screen is made one row high, then one taller than it is, pulled
// back full; a scroll down drops the row that was left, and the blank it
// brings in at the top is pushed out again as the screen takes its height.
// Nothing of this reaches the scrollback, and the pen is not touched.
void HostedScreen::LoadRows(std::vector<Scrollback::Line> rows, int columns) {
  loading_ = std::move(rows);
  reflowing_ = resizing_ = true;
  vterm_set_size(vt_, 1, columns);
  vterm_set_size(vt_, rows_ + 1, columns);
  const std::string bytes = "\x1b[T\x1b[" + std::to_string(rows_ + 1) + ";1H";
  WriteOwn(bytes);
  vterm_set_size(vt_, rows_, columns);
  reflowing_ = resizing_ = false;
  loading_.clear();
  columns_ = columns;
  FormsAfresh();
}

bool HostedScreen::LoadNext(int columns, VTermScreenCell* cells) {
  if (loading_.empty()) return false;
  const std::vector<VTermScreenCell>& line = loading_.back().cells;
  const VTermScreenCell blank = DefaultBlank();
  for (int column = 0; column < columns; ++column)
    cells[column] = static_cast<std::size_t>(column) < line.size()
                        ? line[static_cast<std::size_t>(column)]
                        : blank;
  loading_.pop_back();
  return true;
}

VTermScreenCell HostedScreen::DefaultBlank() const {
  VTermScreenCell blank{};
  blank.width = 1;
  vterm_state_get_default_colors(state_, &blank.fg, &blank.bg);
  blank.fg.type |= VTERM_COLOR_DEFAULT_FG;
  blank.bg.type |= VTERM_COLOR_DEFAULT_BG;
  return blank;
}

}  // namespace zcg::terminal
