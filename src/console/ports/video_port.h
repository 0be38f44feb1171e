#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace zcg {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;
inline constexpr std::size_t kScreenBytes = 2 * kRows * kColumns;

// The display's hardware cursor: a 1-based position that an application may
// park off the screen (row 26 hides it on many programs), and a shape given
// as the adapter's start and end scan lines.
struct CursorShape {
  std::uint8_t startLine = 6;
  std::uint8_t endLine = 7;
  bool visible = true;
  friend bool operator==(const CursorShape&, const CursorShape&) = default;
};

struct CursorPosition {
  int row = 1;
  int column = 1;
  friend bool operator==(const CursorPosition&, const CursorPosition&) = default;
};

struct ScreenSize {
  int rows = kRows;
  int columns = kColumns;
  friend bool operator==(const ScreenSize&, const ScreenSize&) = default;
};

// The colour text adapter. Its cell memory is the 4000 bytes at B800:0000,
// row-major, a code page 437 character byte followed by its attribute byte.
// Writes into that memory are the display's content at once; the machine may
// show them whenever it likes, and must by the time the keyboard idles.
class VideoPort {
 public:
  virtual ~VideoPort() = default;
  virtual std::span<std::uint8_t, kScreenBytes> CellMemory() = 0;
  // The rows and columns the display shows. The cell memory keeps its 25 x
  // 80 shape whatever they are.
  virtual ScreenSize Size() const = 0;
  virtual CursorPosition CursorAt() const = 0;
  virtual void MoveCursor(CursorPosition position) = 0;
  virtual CursorShape Shape() const = 0;
  virtual void SetShape(CursorShape shape) = 0;
  // Rows 2-25 move up to rows 1-24 and row 25 becomes blanks in `attribute`,
  // as the adapter's scroll service does; a machine may keep what else it
  // knows about a row with the row.
  virtual void ScrollUp(std::uint8_t attribute) = 0;

  // Which cells the console drew into (text, a cleared screen, an erased
  // character) and which it copied into as a block (a snapshot written
  // back). Cells are counted 0-based, row-major. A machine that shows more
  // of a cell than its two bytes hold learns where that no longer applies;
  // others may ignore it.
  virtual void CellsDrawn(std::size_t firstCell, std::size_t count) = 0;
  virtual void CellsCopied(std::size_t firstCell, std::size_t count) = 0;
};

}  // namespace zcg
