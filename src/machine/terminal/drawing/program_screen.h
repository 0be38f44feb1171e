#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "console/ports/video_port.h"
#include "machine/terminal/cells/display_cell.h"
#include "machine/terminal/cells/dos_cells.h"

// The adapter's cell memory, which the program writes straight into, over
// the window of the real screen it was filled from at the wake. Each position remembers
// the window's cell it was filled from (its original): as long as the memory
// there still holds what the wake put in, the terminal shows the original,
// with the real character, colours and width that code page 437 and the
// attribute cannot hold. Originals move with their rows when the program
// scrolls, so a screen it scrolls stays exact too. A cell the console drew
// into shows what the program drew, in its explicit colours, even where
// that equals the original's two bytes, until a block copy (a snapshot
// written back) or the next wake.
namespace zcg::terminal {

class ProgramScreen {
 public:
  ProgramScreen();

  std::span<std::uint8_t, kScreenBytes> Memory() { return memory_; }
  DosCell At(int index) const;

  // Fills the memory from the window's cells at the wake; they become the
  // originals.
  void TakeFrom(const DisplayCells& atWake);
  // The originals are let go of, the memory kept: nothing but TakeFrom may
  // follow.
  void LetGo();
  // Rows 2-25 move up, row 25 becomes blanks in `attribute`, without originals.
  void ScrollUp(std::uint8_t attribute);
  // The window moved over other cells of the screen, `now` (as TakeFrom
  // takes them): each original shows the cell now under it, while the
  // memory and what the program drew stay as they were, so that a snapshot
  // the program writes back still shows the screen under the window.
  void ShowOver(const DisplayCells& now);
  void MarkDrawn(std::size_t firstCell, std::size_t count);
  void MarkCopied(std::size_t firstCell, std::size_t count);

  // Scrolls since the memory was filled, which the changes are taken
  // against.
  int Scrolls() const { return scrolls_; }

  // What the terminal is to show for each cell.
  void Compose(DisplayCells& cells) const;
  // The cells that `atWake` (the window's cells at the wake, scrolled as the
  // memory was) must take to show what the program left, in row-major
  // order.
  std::vector<CellChange> ChangesAgainst(const DisplayCells& atWake) const;

 private:
  struct Original {
    DosCell dos;
    DisplayCell shown;
    bool present = false;
    bool drawnOver = false;
  };
  bool HoldsOriginal(int index) const;
  bool KeepsOriginal(int index) const;

  std::array<std::uint8_t, kScreenBytes> memory_{};
  std::vector<Original> originals_;
  int scrolls_ = 0;
};

}  // namespace zcg::terminal
