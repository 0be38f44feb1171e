#pragma once
#include <vterm.h>

#include <cstddef>
#include <deque>
#include <utility>
#include <vector>

// The lines that left the top of the hosted screen, newest last, as a
// terminal keeps them in its scrollback: so that a window grown taller can
// pull them back as the terminal does. Only the newest kLines are kept,
// enough to grow any screen to kLines rows, each without the blanks at its
// end, so that the memory is bounded by kLines times the widest line.
namespace zcg::terminal {

class Scrollback {
 public:
  static constexpr std::size_t kLines = 500;

  struct Line {
    std::vector<VTermScreenCell> cells;
    bool continues = false;  // autowrap carried its text on into the next row
  };

  // A line of `columns` cells leaves the screen's top.
  void Push(int columns, const VTermScreenCell* cells, bool continues = false);
  // The newest line, taken back onto a screen `columns` wide: cut or padded
  // with blanks of the line's own last colours. False when none is kept.
  bool Pop(int columns, VTermScreenCell* cells, bool* continues = nullptr);
  std::size_t Size() const { return lines_.size(); }
  void Clear() { lines_.clear(); }
  // All of it, oldest first, for laying it out again at another width.
  std::deque<Line> Take() { return std::exchange(lines_, {}); }
  void Append(Line line);

 private:
  std::deque<Line> lines_;
};

}  // namespace zcg::terminal
