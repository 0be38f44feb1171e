#pragma once
#include <vterm.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "machine/terminal/cells/cell_grid.h"
#include "machine/terminal/cells/display_cell.h"
#include "machine/terminal/cells/screen_state.h"
#include "machine/terminal/keys/key_modes.h"
#include "machine/terminal/shadow/scroll_skip.h"
#include "machine/terminal/shadow/scrollback.h"
#include "machine/terminal/shadow/skipped_lines.h"
#include "machine/terminal/shadow/wrap_marks.h"

struct VTerm;
struct VTermScreen;
struct VTermState;

// The real terminal's screen as the shell and its programs draw it, at any
// size: libvterm keeps it, fed a copy of every byte the terminal is sent.
// It answers none of their queries; the real terminal does. Rows and
// columns here are 0-based.
namespace zcg::terminal {

struct HostedCursor {
  int row = 0;
  int column = 0;
  bool visible = true;
  std::optional<CursorStyle> style;  // nothing until an application sets one
  friend bool operator==(const HostedCursor&, const HostedCursor&) = default;
};

class HostedScreen {
 public:
  // 80 x 25. `skipScrolledText` false: every byte of the output is parsed.
  explicit HostedScreen(bool skipScrolledText = true);
  // At least one row and one column.
  HostedScreen(int rows, int columns, bool skipScrolledText = true);
  ~HostedScreen();
  HostedScreen(const HostedScreen&) = delete;
  HostedScreen& operator=(const HostedScreen&) = delete;

  // Output of the shell's side, parsed in bounded pieces. Plain scrolling
  // text that can no longer be on the screen when it is next read may pass
  // by unparsed (see ScrollSkip); reading the screen sees all of it.
  void Feed(std::string_view output);

  int Rows() const { return rows_; }
  int Columns() const { return columns_; }
  // The screen at a new size, after all the output so far. What fits stays.
  // Of rows lost, those below the cursor go first, as long as they are
  // blank; past them the top rows scroll away into the scrollback, so that
  // the cursor's row and what is above it stay in sight. Rows gained are
  // lines pulled back from the scrollback above the top, which move the
  // rest down with the cursor, as long as it holds any; then blank rows at
  // the bottom. The
  // alternate screen, whose program redraws at the new size anyway, and the
  // main screen behind it lose their bottom rows instead and gain blank
  // ones. The cursor stays on the screen; a wide character the new width
  // cuts in two is erased. The output goes on inside the escape or control
  // sequence it stood inside; of a string, the rest is left out.
  void Resize(int rows, int columns);
  // Whether a taller screen pulls lines back from the scrollback, as most
  // terminals do; until told, it does not, as libvterm and some terminals
  // do not.
  void PullBack(bool pullsBack) { pullsBack_ = pullsBack; }
  // Whether a change of width lays the main screen and the scrollback out
  // again (see Reflow), as many terminals do; until told, it cuts and pads
  // the rows, as libvterm and the others do. Nothing is laid out again on
  // the alternate screen, within margins or in origin mode, nor where a row
  // is of double width or height.
  void Reflows(bool reflows) { reflows_ = reflows; }
  // Whether autowrap carried the text of the main screen's `row` on into
  // the row below.
  bool Continues(int row) const {
    CatchUp();
    return marks_.Continues(row);
  }
  // The main screen's rows and the cursor moved down by `rows` (lines
  // pulled back from the scrollback above them, as far as it holds any),
  // or up by -`rows` (the top ones pushed into it, blank rows below): what
  // a terminal's resize did that this one's did not. Nothing is moved on
  // the alternate screen or within side margins. The bottom rows go only as
  // far as they are blank below the cursor; past that, fewer are pulled.
  void Shift(int rows);
  // The lines that left the main screen's top, newest last (see Scrollback).
  std::size_t ScrollbackLines() const {
    CatchUp();
    return scrollback_.Size();
  }

  DisplayCell Cell(int row, int column) const;
  // The whole screen, at its size.
  void ReadCells(CellGrid& grid) const;
  HostedCursor Cursor() const;
  // What the output left the terminal in, for drawing over it and giving
  // it back (see ScreenState).
  ScreenState State() const;
  const KeyModes& Modes() const { return skip_.Scanner().Modes(); }
  // libvterm itself, with all the output so far parsed: for tests that
  // compare two screens as it keeps them.
  VTerm* Emulator() const;

 private:
  struct Callbacks;
  // What the skip feeds: libvterm.
  class Feeder : public ScrollSkip::Emulator {
   public:
    explicit Feeder(HostedScreen& screen) : screen_(screen) {}
    void Write(std::string_view bytes) override;
    void SoftReset() override;
    void PenForm(int form) override;
    void PenUnderline(std::uint32_t colour) override;
    std::optional<int> CursorRowForSkip() override;
    bool KeepsLines(RegionRows region) override;
    void LeaveOut(std::string_view text, std::span<const SgrSpan> sgrs, RegionRows region,
                  bool runBegins) override;
    void LeftOutEnds() override;

   private:
    HostedScreen& screen_;
  };
  // One row of cells libvterm's screen marked as changed.
  struct Damage {
    int row = -1;
    int begin = 0;
    int end = 0;
  };
  void ReadRow(int row, std::span<DisplayCell> cells) const;
  static void UndoReverseScreen(std::span<DisplayCell> cells);
  // The colours' forms (see PaletteForm), which libvterm does not keep,
  // follow its cells: every cell it damages takes the pen's, and a rect it
  // moves takes its forms along.
  std::vector<std::uint32_t>& Forms() { return forms_[onAlternate_ ? 1 : 0]; }
  struct Rect {  // rows and columns from the first to before the last
    int startRow = 0, endRow = 0, startColumn = 0, endColumn = 0;
  };
  void Stamp(const Rect& rect);
  void StampScreenDue();
  void MoveForms(const Rect& dest, const Rect& src);
  // `side`: PaletteForm bits and an underline colour (see underline_colour).
  static void ApplyForm(std::uint32_t side, CellStyle& style);
  void CatchUp() const { skip_.Flush(); }
  CellStyle Pen() const;
  void ReadSizedLines(ScreenState& state) const;
  bool PendingWrap(const ScreenState& state) const;
  void KeepCursorOnScreen(std::string_view marginsReset);
  void SetSize(int rows, int columns, std::string_view marginsReset);
  void PushOut(int rows);
  // The forms and the damage kept, laid out afresh for a screen of new rows.
  void FormsAfresh();
  void WriteOwn(std::string_view bytes);
  bool CanReflow(const ScreenState& modes) const;
  void ReflowTo(int columns);
  void LoadRows(std::vector<Scrollback::Line> rows, int columns);
  bool LoadNext(int columns, VTermScreenCell* cells);
  VTermScreenCell DefaultBlank() const;

  int rows_;
  int columns_;
  VTerm* vt_ = nullptr;
  VTermState* state_ = nullptr;
  VTermScreen* screen_ = nullptr;
  Feeder feeder_{*this};
  // Held-back output is parsed before anything reads the screen.
  mutable ScrollSkip skip_;
  mutable std::vector<DisplayCell> row_;  // one row, read whole to be mended
  Scrollback scrollback_;
  WrapMarks marks_;
  // While a reflow loads its rows through libvterm's resize: what it pulls
  // back, the last first; what it pushes out is dropped.
  std::vector<Scrollback::Line> loading_;
  bool reflowing_ = false;
  int resizePushes_ = 0;  // by the resize under way
  bool reflows_ = false;
  SkippedLines skippedLines_{vt_, scrollback_};
  std::uint64_t scrollbackErasures_ = 0;  // as the scanner counted them when last seen
  bool pullsBack_ = false;
  bool pulling_ = false;  // a shift pulls lines back, whatever pullsBack_ says
  bool resizing_ = false;
  bool cursorVisible_ = true;
  std::optional<CursorStyle> cursorStyle_;
  CursorStyle lastStyle_;
  Damage lastDamage_;  // of the last damage, when it was one row's
  // Of the main screen and the alternate one, row-major.
  // With the forms, the underline colour libvterm is not given.
  std::vector<std::uint32_t> forms_[2];
  // A screen's forms are all 0 while this is false: most applications never
  // name a colour by number, and then cost nothing here.
  bool anyForm_[2] = {false, false};
  bool onAlternate_ = false;
  bool reverseScreen_ = false;  // DECSCNM
  int penForm_ = 0;
  std::uint32_t penUnderline_ = 0;
  // The whole screen was damaged: as erased with the pen, unless it turns
  // out to have been reverse video or the alternate screen's end, which
  // change no cell.
  bool screenStampDue_ = false;
};

}  // namespace zcg::terminal
