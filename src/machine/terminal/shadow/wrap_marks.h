#pragma once
#include <vector>

// Which rows of the main screen autowrap carried on into the row below: what
// a terminal that reflows joins again when the width changes. libvterm
// 0.1.4 keeps no such mark, so it is read off the order of its callbacks.
// Within a run of text libvterm tells no cursor move, and each glyph's
// damage comes as it is put: a glyph put at the start of the row below the
// one whose last cell the glyph before it took, with no move told between,
// was carried there by autowrap. Rows carry their marks when they move and
// into the scrollback; an erase to a row's end takes its mark away, as a
// terminal's does.
namespace zcg::terminal {

class WrapMarks {
 public:
  // Rows kept from the top, blank ones added or taken at the bottom.
  void Resize(int rows);
  bool Continues(int row) const;
  void Set(int row, bool continues);

  // What libvterm told of the main screen, in the order it told it.
  // `rowEnd`: the row's width, half the screen's on a double-width row.
  void Glyph(int row, int startColumn, int endColumn, int rowEnd);
  void Erased(int startRow, int endRow, int endColumn, int columns);
  // Whole rows moved, or cells within rows (`wholeRows` false).
  void Moved(int destTop, int srcTop, int height, bool wholeRows);
  void CursorMoved(int row, int column);
  // The mark of the next row a scroll pushes out of the top, from the top
  // down; the count starts again at the move that follows the push.
  bool NextPushed();
  // libvterm's resize took `rows` rows out of the top, or put one on it.
  void TakeTop(int rows);
  void PutOnTop(bool continues);
  // A text run's glyphs before this can no longer wrap into the next.
  void Forget() { lastRow_ = -1; }

 private:
  std::vector<char> marks_;
  int lastRow_ = -1;  // of the glyph that took a row's last cell, while the cursor waits on it
  int lastColumn_ = 0;
  int pushed_ = 0;
};

}  // namespace zcg::terminal
