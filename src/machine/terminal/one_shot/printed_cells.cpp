/*
 * Prints a picture in two passes: the first finds the block around the changed cells, the second
 * writes it row by row. The pen that tracks the current style lives for one row only, so each line
 * can be printed on its own.
 */
#include "machine/terminal/one_shot/printed_cells.h"

#include <algorithm>

#include "machine/terminal/cells/dos_cells.h"
#include "machine/terminal/cells/sgr.h"
#include "machine/terminal/drawing/cell_bytes.h"

namespace zcg::terminal {
namespace {

constexpr DosCell kClearedBlank{' ', 0x07};

// Two bytes a cell, character then attribute: row 2, column 1 is cell 80, at bytes 160 and 161.
DosCell CellAt(const CellBytes& cells, int row, int column) {
  const std::size_t at = 2 * static_cast<std::size_t>((row - 1) * kColumns + column - 1);
  return {cells[at], cells[at + 1]};
}

// Rows and columns from 1, both ends included; empty when first > last.
struct Block {
  // The bounds start inside out, so the first changed cell sets all four, and a picture without
  // one leaves rows 26 to 0, which PrintedPage's loop never enters.
  int firstRow = kRows + 1;
  int lastRow = 0;
  int firstColumn = kColumns + 1;
  int lastColumn = 0;
};

Block DrawnBlock(const CellBytes& cells) {
  Block block;
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      if (CellAt(cells, row, column) == kClearedBlank) continue;
      block.firstRow = std::min(block.firstRow, row);
      block.lastRow = std::max(block.lastRow, row);
      block.firstColumn = std::min(block.firstColumn, column);
      block.lastColumn = std::max(block.lastColumn, column);
    }
  }
  return block;
}

void AppendRow(std::string& out, const CellBytes& cells, const Block& block, int row, bool colour) {
  // In a row with nothing drawn this falls to firstColumn - 1, and only the line feed is written.
  int last = block.lastColumn;
  while (last >= block.firstColumn && CellAt(cells, row, last) == kClearedBlank) --last;
  CellStyle pen;
  for (int column = block.firstColumn; column <= last; ++column) {
    const DisplayCell shown = DisplayCellOf(CellAt(cells, row, column));
    if (colour) out += SgrChange(pen, shown.style);
    pen = shown.style;
    AppendCharacters(out, shown);
  }
  if (colour && pen != CellStyle{}) out += SgrFromReset(CellStyle{});
  out += '\n';
}

}  // namespace

std::string PrintedPage(const CellBytes& cells, bool colour) {
  const Block block = DrawnBlock(cells);
  std::string out;
  for (int row = block.firstRow; row <= block.lastRow; ++row)
    AppendRow(out, cells, block, row, colour);
  return out;
}

}  // namespace zcg::terminal
