#pragma once
#include <vterm.h>

#include <string>

// libvterm 0.1.4's resize moves the cursor up with every row it pushes out
// of the top, also past the first row when the cursor stood above the rows
// that hold text (fewer rows, the cursor high): its row is then negative,
// and the next erase, insert or double-width line writes through a row that
// is not there. After each resize the cursor is put back on the screen, on
// the nearest row and column, by a cursor position (CUP) that libvterm
// reads like any other: relative to the scrolling region's top in origin
// mode, where it stops at the region.
namespace zcg::terminal {

struct CursorAfterResize {
  int row = 0;  // 0-based, as libvterm left it
  int column = 0;
  int rows = 1;  // the new size
  int columns = 1;
  bool origin = false;  // DECOM
  int top = 0;          // the scrolling region's top, 0-based
};

// That version also bounds only the bottom of the scrolling region and the
// right margin to the new size, so a region whose top the new size cuts off
// has no rows, and its next scroll moves a negative count of them (a left
// margin past the new width alike). Such a region, or such margins, are
// reset, as terminals reset them at a resize, and the cursor put back
// where it stood. `top` and the rest are the margins as they stood before
// the resize (0-based, inclusive).
struct MarginsAfterResize {
  int top = 0;
  int bottom = 0;
  bool leftRightMarginMode = false;
  int left = 0;
  int right = 0;
};
// The bytes that reset them for a screen of `rows` and `columns`; none when
// they keep something between them. Before CursorOnScreen's.
std::string MarginsReset(const MarginsAfterResize& margins, int rows, int columns);

// That version keeps a row's double width or height through a resize too:
// on a screen one column wide such a row holds no cell, and the next
// character written on it, or inserted, scrolls and writes through a row
// that is not there. Each of them is made single (DECSWL), as a row of
// double size is never made on such a screen, the cursor left anywhere.
// `vt` at its new size; none when no row is doubled or the screen is wider.
std::string RowsMadeSingle(VTerm* vt, bool origin);

// The bytes that put it back; none when it is on the screen.
std::string CursorBackOnScreen(const CursorAfterResize& cursor);
// The bytes that put it at its nearest place on the screen, wherever it is.
std::string CursorOnScreen(const CursorAfterResize& cursor);

}  // namespace zcg::terminal
