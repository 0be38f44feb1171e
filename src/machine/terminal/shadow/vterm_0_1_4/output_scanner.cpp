#include "machine/terminal/shadow/vterm_0_1_4/output_scanner.h"

namespace zcg::terminal {

// Setting the margins and origin mode homes the cursor, so the home cursor
// is saved there, with the plain pen, as DECSTR saves it, and the cursor
// then goes back.
std::string SoftResetSequence(int row, int column) {
  return "\x1b[4l\x1b[?6l\x1b[?7h\x1b[?69l\x1b[r\x1b[s\x1b(B\x1b)B\x1b*B\x1b+B\x0f\x1b[m\x1b[?25h"
         "\x1b[H\x1b"
         "7\x1b[" +
         std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

// The mends rewrite, and the rest read what libvterm reads: the pen first,
// which the mends read as it stood before each element; the plain-text marks
// before the state, which they read so too.
OutputScanner::OutputScanner(int rows, int columns)
    : pen_(sink_),
      mends_(sink_, parser_, pen_, columns),
      parser_(mends_, Vterm014Mends::kBounds),
      state_(parser_, rows, columns),
      plain_(sink_, parser_, state_) {
  parser_.Listen(pen_);
  parser_.Listen(plain_);
  parser_.Listen(state_);
}

void OutputScanner::Resize(int rows, int columns) {
  mends_.Resize(columns);
  state_.Resize(rows, columns);
}

void OutputScanner::Scan(std::string_view input, std::string& out, std::vector<ScanMark>& marks) {
  sink_ = {&out, &marks};
  parser_.Parse(input);
}

}  // namespace zcg::terminal
