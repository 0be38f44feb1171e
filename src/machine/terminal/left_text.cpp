#include "machine/terminal/left_text.h"

#include <algorithm>
#include <optional>

#include "console/ports/code_page_437.h"
#include "machine/terminal/cells/sgr.h"

namespace zcg::terminal {
namespace {

// Light grey on black: the colours the program prints its own texts in.
constexpr std::uint8_t kPlainAttribute = 0x07;

// The window as the program's scrolls left it: rows moved up, blanks below.
DisplayCells ScrolledBy(const DisplayCells& cells, int scrolls) {
  DisplayCells scrolled(kCells);
  // The cap keeps this from going negative: after kRows scrolls or more, no old row is left to
  // copy.
  const int kept = kRows - std::min(scrolls, kRows);
  std::copy(cells.end() - kept * kColumns, cells.end(), scrolled.begin());
  return scrolled;
}

bool IsBlank(const DisplayCell& cell) {
  return cell.width == 1 && (cell.chars[0] == 0 || cell.chars[0] == U' ') &&
         cell.style == CellStyle{};
}

bool AllBlank(const DisplayCells& cells, int row, int fromColumn, int toColumn) {
  for (int column = fromColumn; column < toColumn; ++column)
    if (!IsBlank(cells[static_cast<std::size_t>(CellIndex(row, column))])) return false;
  return true;
}

// A blank the program wrote where nothing stood is no text of its own: a
// scroll brings in such rows.
bool Visible(const CellChange& change, const DisplayCells& before) {
  const bool blank = (change.cell.character == ' ' || change.cell.character == kEmpty) &&
                     change.cell.attribute == kPlainAttribute;
  return !(blank &&
           IsBlank(before[static_cast<std::size_t>(CellIndex(change.row, change.column))]));
}

// The program's own grey on black is the terminal's default pen here: its
// text then reads as any program's output does on a light background too.
CellStyle StyleLeftBy(DosCell cell) {
  return cell.attribute == kPlainAttribute ? CellStyle{} : DisplayCellOf(cell).style;
}

class TextWriter {
 public:
  TextWriter(int row, int column) : row_(row), column_(column) {}

  // Blanks between words go out as real blanks, so that the text copied
  // from the screen is the text; a gap over the application's cells is
  // stepped over, since writing it would change what the application wrote.
  void MoveTo(int row, int column, const DisplayCells& before) {
    if (row < row_) {
      out_ += "\x1b[" + std::to_string(row_ - row) + "A";
      row_ = row;
    }
    for (; row_ < row; ++row_) {
      out_ += "\r\n";
      column_ = 0;
    }
    if (column < column_) {
      out_ += '\r';
      column_ = 0;
    }
    if (column > column_ && AllBlank(before, row, column_, column)) {
      PutBlanks(column - column_);
    } else if (column > column_) {
      out_ += "\x1b[" + std::to_string(column - column_) + "C";
    }
    column_ = column;
  }

  void Put(DosCell cell) {
    UsePen(StyleLeftBy(cell));
    AppendUtf8(out_, cell.character == kEmpty ? U' ' : kCp437Glyphs[cell.character]);
    ++column_;
  }

  std::string Finish() {
    if (pen_) out_ += "\x1b[m";
    return std::move(out_);
  }

 private:
  void PutBlanks(int count) {
    UsePen(CellStyle{});
    out_.append(static_cast<std::size_t>(count), ' ');
  }

  void UsePen(const CellStyle& style) {
    out_ += pen_ ? SgrChange(*pen_, style) : SgrFromReset(style);
    pen_ = style;
  }

  std::string out_;
  int row_;
  int column_;
  std::optional<CellStyle> pen_;
};

}  // namespace

std::string TextLeftBy(const ProgramScreen& program, const DisplayCells& atWake,
                       CursorPosition wakeCursor, CursorPosition cursor) {
  const DisplayCells before = ScrolledBy(atWake, program.Scrolls());
  std::vector<CellChange> changes = program.ChangesAgainst(before);
  std::erase_if(changes, [&](const CellChange& change) { return !Visible(change, before); });
  if (changes.empty()) return {};
  const int startRow = wakeCursor.row - 1 - program.Scrolls();
  const int endRow = std::clamp(cursor.row, 1, kRows) - 1;
  const int endColumn = std::clamp(cursor.column, 1, kColumns) - 1;
  TextWriter writer(startRow, std::clamp(wakeCursor.column, 1, kColumns) - 1);
  for (const CellChange& change : changes) {
    writer.MoveTo(change.row, change.column, before);
    writer.Put(change.cell);
  }
  writer.MoveTo(endRow, endColumn, before);
  return writer.Finish();
}

}  // namespace zcg::terminal
