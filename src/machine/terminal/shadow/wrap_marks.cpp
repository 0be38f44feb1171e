/*
 * Tracks which rows run on into the next as libvterm's callbacks arrive. A glyph ending at its
 * row's end is remembered, and a glyph at column 0 just below it sets that row's mark. Scrolls and
 * resizes shift the marks with their rows, and whatever breaks the run sets lastRow_ to -1, so no
 * later glyph can claim the wrap.
 */
#include "machine/terminal/shadow/wrap_marks.h"

#include <algorithm>
#include <cstddef>

namespace zcg::terminal {

void WrapMarks::Resize(int rows) {
  marks_.resize(static_cast<std::size_t>(std::max(rows, 0)), 0);
  if (lastRow_ >= static_cast<int>(marks_.size())) lastRow_ = -1;
}

bool WrapMarks::Continues(int row) const {
  return row >= 0 && row < static_cast<int>(marks_.size()) &&
         marks_[static_cast<std::size_t>(row)] != 0;
}

void WrapMarks::Set(int row, bool continues) {
  if (row >= 0 && row < static_cast<int>(marks_.size()))
    marks_[static_cast<std::size_t>(row)] = continues ? 1 : 0;
}

// libvterm leaves the cursor on the glyph that took the row's last cell
// while the wrap is pending: there, and only there, the glyph's run may
// go on in the row below.
void WrapMarks::Glyph(int row, int startColumn, int endColumn, int rowEnd) {
  // On 80 columns, a glyph over 79 to 80 on row 4 sets lastRow_ to 4; one at column 0 of row 5
  // then marks row 4. This test must come before lastRow_ is overwritten for the new glyph.
  if (lastRow_ >= 0 && startColumn == 0 && row == lastRow_ + 1) Set(lastRow_, true);
  lastRow_ = endColumn >= rowEnd ? row : -1;
  lastColumn_ = startColumn;
}

void WrapMarks::Erased(int startRow, int endRow, int endColumn, int columns) {
  if (endColumn < columns) return;
  for (int row = startRow; row < endRow; ++row) Set(row, false);
}

void WrapMarks::Moved(int destTop, int srcTop, int height, bool wholeRows) {
  pushed_ = 0;
  const bool lastMoved = lastRow_ >= srcTop && lastRow_ < srcTop + height;
  if (!wholeRows) {
    if (lastMoved) lastRow_ = -1;
    return;
  }
  const int rows = static_cast<int>(marks_.size());
  // Reads come from the untouched marks_, since source and destination may overlap. Scrolling up
  // by one (destTop 0, srcTop 1) takes lastRow_ from 23 to 22, so a glyph on row 23 still marks
  // its predecessor.
  std::vector<char> moved(marks_);
  for (int i = 0; i < height; ++i)
    if (srcTop + i >= 0 && srcTop + i < rows && destTop + i >= 0 && destTop + i < rows)
      moved[static_cast<std::size_t>(destTop + i)] = marks_[static_cast<std::size_t>(srcTop + i)];
  marks_ = std::move(moved);
  if (lastMoved)
    lastRow_ += destTop - srcTop;
  else if (lastRow_ >= destTop && lastRow_ < destTop + height)
    lastRow_ = -1;
}

void WrapMarks::CursorMoved(int row, int column) {
  if (row != lastRow_ || column != lastColumn_) lastRow_ = -1;
}

bool WrapMarks::NextPushed() { return Continues(pushed_++); }

void WrapMarks::TakeTop(int rows) {
  rows = std::clamp(rows, 0, static_cast<int>(marks_.size()));
  marks_.erase(marks_.begin(), marks_.begin() + rows);
  marks_.resize(marks_.size() + static_cast<std::size_t>(rows), 0);
  pushed_ = 0;
  lastRow_ = -1;
}

void WrapMarks::PutOnTop(bool continues) {
  if (marks_.empty()) return;
  marks_.pop_back();
  marks_.insert(marks_.begin(), continues ? 1 : 0);
  lastRow_ = -1;
}

}  // namespace zcg::terminal
