#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "machine/terminal/cells/cell_grid.h"
#include "machine/terminal/cells/display_cell.h"
#include "machine/terminal/cells/screen_state.h"
#include "machine/terminal/drawing/cursor_moves.h"

// Brings the real terminal from what it shows to the frame wanted, drawing
// over the application's screen: the 80 x 25 frame stands in a window of
// the terminal, and only the cells that differ from what the window shows
// go out, with only the attributes that change and the shortest cursor
// moves. Nothing is ever cleared, and nothing outside the window is
// touched but to mend, at the give-back, a wide character the window's
// edge cut. What lies beyond the terminal's edge is left out. Rows of double
// width or height in the window are drawn single-width while it stands
// (the terminal keeps their cells) and put back at the give-back. The terminal
// is in the drawing state (see drawing_state.h) from Begin to the give-back.
namespace zcg::terminal {

class Renderer {
 public:
  // A wake: the window's top left cell is the terminal's (`top`, `left`),
  // both at least 0, and it shows `atWake` (kCells, as CopyWindow takes it
  // out of the application's grid); `app` is the state the application
  // left, the terminal's size and cursor among it. The pen is not known.
  void Begin(const DisplayCells& atWake, int top, int left, const ScreenState& app);
  // The terminal took a new size while the window stands over it, and the
  // window a new place: what the terminal shows in it, where its cursor
  // stands and its scrolling region are not known, so the next frame draws
  // every cell.
  void Forget(int top, int left, int terminalRows, int terminalColumns);
  // Where the terminal's cursor stands is not known: the next move is an
  // absolute one.
  void ForgetCursor();
  // Between a give-back and the next Begin nothing is drawn: what was sent
  // need not be kept.
  void LetGo();
  // After a frame that hides the cursor: the bytes that take it, hidden, to
  // `inWindow` (0-based in the window), where a resize of the terminal then
  // finds it; none when it is there or past the terminal's edge.
  std::string Park(Position inWindow);

  // The bytes for one frame, without synchronized-output brackets; empty
  // when the terminal already shows `wanted`.
  std::string Render(const Frame& wanted);
  // The bytes that bring back `grid`'s cells (the application's, at the
  // terminal's size) where the window stands: those that differ, and each
  // wide character the window's edge cuts whose half inside was drawn
  // over, which took the half outside with it. The cursor is left
  // wherever that ends; LeaveDrawing places it.
  std::string GiveBack(const CellGrid& grid);
  // The same for every cell of the window, trusting nothing of what was
  // sent: for a give-back kept ready against an end that may cut a frame
  // short. This renderer is left as it was.
  std::string GiveBackInFull(const CellGrid& grid) const;

  // Whether a cursor style was sent since Begin, so the application's must
  // be put back.
  bool CursorStyleChanged() const { return styleChanged_; }

 private:
  // What the terminal is known to show in the window, and where its pen,
  // cursor and scrolling region stand: what the next bytes are taken
  // against. Nothing where that is not known.
  struct Shown {
    std::vector<std::optional<DisplayCell>> sent =
        std::vector<std::optional<DisplayCell>>(kCells, DisplayCell{});
    // Whether the window's first and last cell of each row were drawn over.
    std::array<bool, kRows> leftEdgeDrawn{};
    std::array<bool, kRows> rightEdgeDrawn{};
    std::optional<ScrollRegion> region = ScrollRegion{};
    std::optional<CellStyle> pen;
    std::optional<Position> at;  // on the terminal
    bool givingBack = false;     // the pen in the application's forms
  };

  std::string GiveBackOver(const CellGrid& grid, Shown& shown) const;
  void DrawCells(std::string& out, const DisplayCells& wanted, Shown& shown) const;
  void DrawCell(std::string& out, const DisplayCells& wanted, int row, int column,
                Shown& shown) const;
  int EraseRun(std::string& out, const DisplayCells& wanted, int row, int column,
               Shown& shown) const;
  static void MarkDrawn(int row, int firstColumn, int count, Shown& shown);
  void MendCutCharacter(std::string& out, const CellGrid& grid, int row, int column,
                        Shown& shown) const;
  void MoveTo(std::string& out, const DisplayCells& wanted, int row, int column,
              Shown& shown) const;
  bool ReprintGap(std::string& out, const DisplayCells& wanted, int row, int column,
                  Shown& shown) const;
  static void SetPen(std::string& out, const CellStyle& style, Shown& shown);
  void PlaceCursor(std::string& out, const TerminalCursor& cursor);
  int VisibleRows() const;
  int VisibleColumns() const;

  std::string SingleWidthLines();
  void SizeLinesBack(std::string& out, Shown& shown) const;

  Shown shown_;
  // The rows in the window that the application made double width or
  // height: drawn single-width (DECSWL) before the first frame, and made
  // as they were again at the give-back, after their cells.
  std::vector<SizedLine> sizedLines_;
  bool linesSingle_ = false;  // the DECSWLs went out
  int top_ = 0;
  int left_ = 0;
  int rows_ = kRows;
  int columns_ = kColumns;
  bool cursorVisible_ = true;
  std::optional<CursorStyle> style_;
  bool styleChanged_ = false;
};

// Wraps a frame in synchronized output (DEC private mode 2026), which a
// terminal without it ignores; nothing stays nothing.
std::string Synchronized(const std::string& frame);

}  // namespace zcg::terminal
