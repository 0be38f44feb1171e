// Arbitrary application output, split into arbitrary reads, passed to the
// user's terminal and to the shadow, as the product does it. Now and then
// the program wakes on a terminal of some size: it takes the shadow's cells
// and state, draws over a few cells of its 80 x 25 window, and at Quit
// gives back the cells and the state. The window must have shown the frame
// drawn, and then the terminal exactly what a second terminal that never
// saw the pop-up shows, cells and cursor; the two must also take the same
// next bytes alike (a new line in the application's pen, character set and
// insert mode, then text longer than a row, which wraps or not as autowrap
// says). What the terminal does with a wrap pending at the wake is left to
// hosted_screen_state_test: libvterm, which both terminals are, keeps some
// that a terminal ends, and the shadow takes those as ended. Nor does the
// program wake over a row of double width or height, whose cells neither
// the picture nor the drawing know to be wide.
//
// Now and then, between reads, the terminal takes another size, from 1 x 1
// up, which the shadow and both terminals follow alike.
//
// The input makes the output and its reads as FuzzedOutput says.
#include <vterm.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "machine/terminal/cells/cell_grid.h"
#include "machine/terminal/drawing/drawing_state.h"
#include "machine/terminal/drawing/program_screen.h"
#include "machine/terminal/drawing/renderer.h"
#include "machine/terminal/shadow/hosted_screen.h"
#include "seeded_random.h"

namespace {

using Random = zcg::fuzz::SeededRandom;

using namespace zcg::terminal;
using zcg::kColumns;
using zcg::kRows;

constexpr int kMostWakes = 3;

// A right half shows its left half's colours, whatever a terminal keeps
// there; a space shows as a blank in the same style does.
bool Same(const DisplayCell& shown, const DisplayCell& wanted) {
  if (shown.width == 0) return wanted.width == 0;
  const auto blanked = [](DisplayCell cell) {
    if (cell.chars == decltype(cell.chars){U' '}) cell.chars = {};
    return cell;
  };
  return blanked(shown) == blanked(wanted);
}

[[noreturn]] void Differ(const char* what, std::size_t chunk, int row, int column,
                         const DisplayCell& shown, const DisplayCell& wanted) {
  std::fprintf(stderr,
               "%s after chunk %zu: row %d column %d shows U+%04X width %d, not U+%04X "
               "width %d\n",
               what, chunk, row, column, static_cast<unsigned>(shown.chars[0]), shown.width,
               static_cast<unsigned>(wanted.chars[0]), wanted.width);
  std::abort();
}

[[noreturn]] void Differ(const char* what, std::size_t chunk) {
  std::fprintf(stderr, "%s after chunk %zu\n", what, chunk);
  std::abort();
}

// The user's terminal is libvterm 0.1.4, fed as the shadow's is when it
// parses every byte: in the same writes (that version reads a few things
// differently where a write ends), mended where it would crash, with faint,
// conceal and overline kept, which it drops.
using UserTerminal = HostedScreen;

CellGrid Grid(const UserTerminal& terminal) {
  CellGrid grid;
  terminal.ReadCells(grid);
  return grid;
}

bool AnyRowDoubled(const UserTerminal& terminal) {
  VTermState* state = vterm_obtain_state(terminal.Emulator());
  for (int row = 0; row < terminal.Rows(); ++row) {
    const VTermLineInfo* line = vterm_state_get_lineinfo(state, row);
    if (line->doublewidth || line->doubleheight) return true;
  }
  return false;
}

void ExpectAlike(const UserTerminal& shown, const UserTerminal& untouched, const char* when,
                 std::size_t chunk) {
  const CellGrid a = Grid(shown), b = Grid(untouched);
  for (int row = 0; row < a.rows; ++row)
    for (int column = 0; column < a.columns; ++column)
      if (!Same(a.At(row, column), b.At(row, column)))
        Differ(when, chunk, row, column, a.At(row, column), b.At(row, column));
  // The style put back may be the terminal's default named as such.
  const HostedCursor x = shown.Cursor(), y = untouched.Cursor();
  if (x.row != y.row || x.column != y.column || x.visible != y.visible) Differ(when, chunk);
}

// As near the middle as the window can stand while it holds the cursor.
int WindowStart(int size, int window, int cursor) {
  const int middle = std::max(0, (size - window) / 2);
  const int lowest = std::max(0, cursor - window + 1);
  const int highest = std::max(0, std::min(cursor, size - window));
  return std::clamp(middle, lowest, std::max(lowest, highest));
}

class Pipeline {
 public:
  explicit Pipeline(Random& random)
      : random_(random),
        rows_(20 + static_cast<int>(random.Below(21))),
        columns_(70 + static_cast<int>(random.Below(51))),
        hosted_(rows_, columns_) {}

  void Feed(std::string_view read) {
    reads_.push_back({std::string(read), 0, 0});
    hosted_.Feed(read);
  }

  // Mostly near the window's size, sometimes far smaller.
  void Resize() {
    const bool tiny = random_.Below(4) == 0;
    rows_ = 1 + static_cast<int>(random_.Below(tiny ? 10 : 60));
    columns_ = 1 + static_cast<int>(random_.Below(tiny ? 20 : 160));
    reads_.push_back({{}, rows_, columns_});
    hosted_.Resize(rows_, columns_);
  }

  // A wake and its Quit, over a terminal that saw every read so far.
  void Wake(std::size_t chunk) {
    if (wakes_++ == kMostWakes) return;
    if (rows_ < kRows || columns_ < kColumns) return;     // the hot key only rings the bell
    if (!hosted_.State().betweenSequences) Feed("\x18");  // as the machine ends it, on both
    const ScreenState state = hosted_.State();
    if (!state.betweenSequences) return;  // a single shift still pending: CAN leaves it
    CellGrid grid;
    hosted_.ReadCells(grid);

    UserTerminal shown(firstRows_, firstColumns_, false);
    UserTerminal untouched(firstRows_, firstColumns_, false);
    for (const Read& read : reads_) {
      for (UserTerminal* terminal : {&shown, &untouched}) {
        if (read.rows > 0) terminal->Resize(read.rows, read.columns);
        terminal->Feed(read.bytes);
      }
    }
    if (AnyRowDoubled(shown)) return;
    {
      const CellGrid real = Grid(shown);
      for (int row = 0; row < rows_; ++row)
        for (int column = 0; column < columns_; ++column)
          if (!Same(real.At(row, column), grid.At(row, column)))
            Differ("the shadow", chunk, row, column, grid.At(row, column), real.At(row, column));
      const HostedCursor cursor = shown.Cursor();
      if (cursor.row != state.cursorRow || cursor.column != state.cursorColumn ||
          cursor.visible != state.cursorVisible)
        Differ("the shadow's cursor", chunk);
    }
    const int top = WindowStart(rows_, kRows, state.cursorRow);
    const int left = WindowStart(columns_, kColumns, state.cursorColumn);
    DisplayCells window;
    CopyWindow(grid, top, left, window);
    ProgramScreen program;
    program.TakeFrom(window);
    Renderer renderer;
    renderer.Begin(window, top, left, state);
    std::string bytes = EnterDrawing(state);
    for (std::size_t frames = 1 + random_.Below(2); frames > 0; --frames) {
      Frame frame = Draw(program);
      bytes += renderer.Render(frame);
      shown.Feed(bytes);
      bytes.clear();
      const CellGrid now = Grid(shown);
      for (int row = 0; row < kRows && top + row < rows_; ++row)
        for (int column = 0; column < kColumns && left + column < columns_; ++column) {
          const DisplayCell& wanted = frame.cells[CellIndex(row, column)];
          // Half of the application's wide character the window's edge
          // cuts, not drawn over, still shows as that character.
          const DisplayCell& app = grid.At(top + row, left + column);
          const bool cut =
              (column == 0 && app.width == 0) || (column == kColumns - 1 && app.width == 2);
          if (cut && wanted == window[CellIndex(row, column)]) continue;
          if (!Same(now.At(top + row, left + column), wanted))
            Differ("the window", chunk, row, column, now.At(top + row, left + column), wanted);
        }
    }
    shown.Feed(renderer.GiveBack(grid) + LeaveDrawing(state, grid, renderer.CursorStyleChanged()));
    ExpectAlike(shown, untouched, "given back", chunk);
    const std::string next = "\r\nq\r" + std::string(static_cast<std::size_t>(columns_) + 5, 'w');
    shown.Feed(next);
    untouched.Feed(next);
    ExpectAlike(shown, untouched, "the next bytes", chunk);
  }

 private:
  // The program draws a few cells and may scroll.
  Frame Draw(ProgramScreen& program) {
    for (std::size_t count = random_.Below(8); count > 0; --count) {
      const std::size_t cell = random_.Below(kCells);
      program.Memory()[2 * cell] = static_cast<std::uint8_t>(random_.Next());
      program.Memory()[2 * cell + 1] = static_cast<std::uint8_t>(random_.Next());
      program.MarkDrawn(cell, 1);
    }
    if (random_.Below(4) == 0) program.ScrollUp(static_cast<std::uint8_t>(random_.Next()));
    Frame frame;
    program.Compose(frame.cells);
    frame.cursor = {static_cast<int>(random_.Below(kRows)),
                    static_cast<int>(random_.Below(kColumns)), random_.Below(2) == 0, std::nullopt};
    return frame;
  }

  // Bytes read, or else a new size.
  struct Read {
    std::string bytes;
    int rows = 0;
    int columns = 0;
  };

  Random& random_;
  int rows_;
  int columns_;
  const int firstRows_ = rows_;
  const int firstColumns_ = columns_;
  HostedScreen hosted_;
  std::vector<Read> reads_;
  int wakes_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zcg::fuzz::FuzzedOutput output(data, size, 16 * 1024);
  Pipeline pipeline(output.Random());
  std::size_t chunk = 0;
  const auto feed = [&](std::string_view read) {
    pipeline.Feed(read);
    if (output.Random().Below(32) == 0) pipeline.Resize();
  };
  for (; output.NextChunk(feed); ++chunk)
    if (output.Random().Below(8) == 0) pipeline.Wake(chunk);
  pipeline.Wake(chunk);
  return 0;
}
