#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/terminal/display_cell.h"
#include "machine/terminal/dos_cells.h"
#include "machine/terminal/key_modes.h"

struct VTerm;
struct VTermScreen;
struct VTermState;

// The hosted 80 x 25 terminal: libvterm keeps the screen the shell and its
// programs draw. Its replies to their queries are collected for the shell's
// pseudo-terminal. Rows and columns here are 0-based.
namespace zcg::terminal {

struct HostedCursor {
  int row = 0;
  int column = 0;
  bool visible = true;
  std::optional<CursorStyle> style;  // nothing until an application sets one
  friend bool operator==(const HostedCursor&, const HostedCursor&) = default;
};

// A change the program made to its screen, to become the hosted screen's.
struct CellChange {
  int row = 0;
  int column = 0;
  DosCell cell;
};

class HostedScreen {
 public:
  HostedScreen();
  ~HostedScreen();
  HostedScreen(const HostedScreen&) = delete;
  HostedScreen& operator=(const HostedScreen&) = delete;

  // Output of the shell's side, parsed in bounded pieces.
  void Feed(std::string_view output);
  // What the hosted terminal answered since the last call.
  std::string TakeReplies();
  // Whether the bell rang since the last call.
  bool TakeBell();

  DisplayCell Cell(int row, int column) const;
  void ReadCells(DisplayCells& cells) const;
  HostedCursor Cursor() const;
  const KeyModes& Modes() const { return modes_.Modes(); }

  // Scrolls the whole screen up as the program's screen scrolled.
  void ScrollUp(int rows);
  // Writes the program's cells in their DOS colours and puts the cursor at
  // `cursor`, leaving the application's own pen as it was.
  void Paint(const std::vector<CellChange>& changes, std::optional<HostedCursor> cursor);

 private:
  struct Callbacks;
  void Write(std::string_view bytes);
  std::string PenSequence() const;

  VTerm* vt_ = nullptr;
  VTermState* state_ = nullptr;
  VTermScreen* screen_ = nullptr;
  KeyModeTracker modes_;
  std::string incomplete_;  // the start of a character the shell has not finished
  std::string replies_;
  bool bell_ = false;
  bool cursorVisible_ = true;
  std::optional<CursorStyle> cursorStyle_;
  CursorStyle lastStyle_;
};

}  // namespace zcg::terminal
