/*
 * Keeps the program's screen as character and attribute bytes, and beside each cell the display
 * cell it was taken from at the wake. TakeFrom fills both, scrolling moves both together, and
 * marks record what was drawn over. Compose and ChangesAgainst then show the original where it
 * still stands, and a cell made from the bytes elsewhere, so colours and characters the bytes
 * cannot carry survive where the program left them alone.
 */
#include "machine/terminal/drawing/program_screen.h"

#include <algorithm>

#include "console/ports/cell_memory.h"

namespace zcg::terminal {

ProgramScreen::ProgramScreen() : originals_(kCells) { BlankCellMemory(memory_, kLightGreyOnBlack); }

DosCell ProgramScreen::At(int index) const {
  const auto offset = 2 * static_cast<std::size_t>(index);
  return {memory_[offset], memory_[offset + 1]};
}

void ProgramScreen::TakeFrom(const DisplayCells& atWake) {
  originals_.resize(kCells);
  for (int i = 0; i < kCells; ++i) {
    const DosCell dos = DosCellOf(atWake[static_cast<std::size_t>(i)]);
    originals_[static_cast<std::size_t>(i)] = {dos, atWake[static_cast<std::size_t>(i)], true};
    memory_[2 * static_cast<std::size_t>(i)] = dos.character;
    memory_[2 * static_cast<std::size_t>(i) + 1] = dos.attribute;
  }
  scrolls_ = 0;
}

// Swapping with an empty vector frees the storage, which clear() would keep. TakeFrom must run
// before a cell is indexed or scrolled again.
void ProgramScreen::LetGo() { std::vector<Original>().swap(originals_); }

// Originals moved up with each scroll of the memory.
void ProgramScreen::ShowOver(const DisplayCells& now) {
  for (int i = 0; i < kCells; ++i) {
    // After two scrolls, cell 5 shows what stood at 5 + 2 * 80 = 165 at the wake.
    const int from = i + scrolls_ * kColumns;
    Original& original = originals_[static_cast<std::size_t>(i)];
    if (original.present && from < kCells) original.shown = now[static_cast<std::size_t>(from)];
  }
}

void ProgramScreen::ScrollUp(std::uint8_t attribute) {
  ScrollCellMemoryUp(memory_, attribute);
  // A forward copy is right for this overlap, as the destination starts before the source.
  std::copy(originals_.begin() + kColumns, originals_.end(), originals_.begin());
  std::fill(originals_.end() - kColumns, originals_.end(), Original{});
  ++scrolls_;
}

void ProgramScreen::MarkDrawn(std::size_t firstCell, std::size_t count) {
  const std::size_t end = std::min(firstCell + count, originals_.size());
  // The mark counts even when the bytes written equal the old ones, which comparing memory could
  // not tell.
  for (std::size_t i = firstCell; i < end; ++i) originals_[i].drawnOver = true;
}

void ProgramScreen::MarkCopied(std::size_t firstCell, std::size_t count) {
  const std::size_t end = std::min(firstCell + count, originals_.size());
  for (std::size_t i = firstCell; i < end; ++i) originals_[i].drawnOver = false;
}

bool ProgramScreen::HoldsOriginal(int index) const {
  const Original& original = originals_[static_cast<std::size_t>(index)];
  return original.present && !original.drawnOver && original.dos == At(index);
}

// A wide character is shown as it was only while both of its halves are.
bool ProgramScreen::KeepsOriginal(int index) const {
  if (!HoldsOriginal(index)) return false;
  const int column = index % kColumns;
  switch (originals_[static_cast<std::size_t>(index)].shown.width) {
    case 2:
      // The column check stops a half at column 79 from pairing with column 0 of the next row.
      return column + 1 < kColumns && HoldsOriginal(index + 1) &&
             originals_[static_cast<std::size_t>(index) + 1].shown.width == 0;
    case 0:
      return column > 0 && HoldsOriginal(index - 1) &&
             originals_[static_cast<std::size_t>(index) - 1].shown.width == 2;
    default:
      return true;
  }
}

void ProgramScreen::Compose(DisplayCells& cells) const {
  cells.resize(kCells);
  for (int i = 0; i < kCells; ++i)
    cells[static_cast<std::size_t>(i)] =
        KeepsOriginal(i) ? originals_[static_cast<std::size_t>(i)].shown : DisplayCellOf(At(i));
}

std::vector<CellChange> ProgramScreen::ChangesAgainst(const DisplayCells& atWake) const {
  std::vector<CellChange> changes;
  for (int i = 0; i < kCells; ++i) {
    const DisplayCell& now = atWake[static_cast<std::size_t>(i)];
    const DisplayCell wanted =
        KeepsOriginal(i) ? originals_[static_cast<std::size_t>(i)].shown : DisplayCellOf(At(i));
    // Compared as displayed, not as bytes, so an original scrolled onto an identical cell is no
    // change.
    if (now == wanted) continue;
    changes.push_back({i / kColumns, i % kColumns, At(i)});
  }
  return changes;
}

}  // namespace zcg::terminal
