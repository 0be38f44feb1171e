#pragma once
#include <optional>
#include <string>

#include "machine/terminal/cells/display_cell.h"
#include "machine/terminal/drawing/cursor_moves.h"

// Brings a real terminal from the last frame it was sent to the next one.
// Two pictures: the frame wanted and what the terminal was last sent; only
// the cells that differ go out, with only the attributes that change and the
// shortest cursor moves. The 80 x 25 screen stands at the terminal's top
// left corner; what lies beyond a smaller terminal is left out.
namespace zcg::terminal {

class Renderer {
 public:
  // The terminal's picture is unknown (at the start, after a resize or a
  // stop): the next frame clears it and draws every cell that is not blank.
  void Reset(int terminalRows, int terminalColumns);
  // The terminal's cursor is visible again in its own style, as it was
  // before it was taken (after a stop).
  void TerminalGivenBack();

  // The bytes for one frame, without synchronized-output brackets; empty
  // when the terminal already shows `wanted`.
  std::string Render(const Frame& wanted);

  // Whether a cursor style was ever sent, so the terminal's own must be put
  // back at the end.
  bool CursorStyleChanged() const { return styleChanged_; }

 private:
  void Clear(std::string& out);
  void DrawCell(std::string& out, const Frame& wanted, int row, int column);
  int EraseRun(std::string& out, const Frame& wanted, int row, int column);
  void MoveTo(std::string& out, const Frame& wanted, Position to);
  bool ReprintGap(std::string& out, const Frame& wanted, Position to);
  void SetPen(std::string& out, const CellStyle& style);
  void PlaceCursor(std::string& out, const TerminalCursor& cursor);

  DisplayCells sent_ = DisplayCells(kCells);
  bool clearPending_ = true;
  int rows_ = kRows;
  int columns_ = kColumns;
  std::optional<CellStyle> pen_;  // nothing: unknown
  std::optional<Position> at_;    // nothing: unknown
  bool cursorVisible_ = true;     // as a terminal starts, and as it is given back
  std::optional<CursorStyle> style_;
  bool styleChanged_ = false;
};

// Wraps a frame in synchronized output (DEC private mode 2026), which a
// terminal without it ignores; nothing stays nothing.
std::string Synchronized(const std::string& frame);

}  // namespace zcg::terminal
