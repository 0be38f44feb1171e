// Arbitrary application output, split into arbitrary reads, through the
// hosted screen into the cell memory and back out to a terminal, as the
// product does it: asleep, each chunk is painted to the terminal; now and
// then the program wakes, draws and scrolls in the cell memory, paints that,
// and hands its cells back to the hosted screen. A second emulator reads
// what the renderer wrote; it must show exactly the frame that was wanted.
// It is libvterm 0.1.4, which drops faint, conceal and overline; the scanner
// that keeps them for the hosted screen keeps them for it too.
//
// The input makes the output and its reads as FuzzedOutput says.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "machine/terminal/drawing/program_screen.h"
#include "machine/terminal/drawing/renderer.h"
#include "machine/terminal/shadow/hosted_screen.h"
#include "machine/terminal/shadow/output_scanner.h"
#include "machine/terminal/testing/terminal_model.h"
#include "seeded_random.h"

namespace {

using Random = zcg::fuzz::SeededRandom;

using namespace zcg::terminal;
using zcg::kColumns;
using zcg::kRows;

// A right half shows its left half's colours, whatever a terminal keeps there.
bool Same(const DisplayCell& shown, const DisplayCell& wanted) {
  return shown.width == 0 ? wanted.width == 0 : shown == wanted;
}

class Pipeline {
 public:
  explicit Pipeline(Random& random) : random_(random), terminal_(kRows, kColumns) {
    renderer_.Reset(kRows, kColumns);
  }

  void Feed(std::string_view read) {
    hosted_.Feed(read);
    hosted_.TakeReplies();
    hosted_.TakeBell();
  }

  void PaintAsleep(std::size_t chunk) {
    hosted_.ReadCells(frame_.cells);
    const HostedCursor cursor = hosted_.Cursor();
    frame_.cursor = {cursor.row, cursor.column, cursor.visible, cursor.style};
    Show(chunk, "asleep");
  }

  // A wake: the program draws a few cells and may scroll, the terminal
  // shows it, and the cells go back to the hosted screen.
  void Wake(std::size_t chunk) {
    hosted_.ReadCells(frame_.cells);
    program_.TakeFrom(frame_.cells);
    for (std::size_t count = random_.Below(8); count > 0; --count) {
      const std::size_t cell = random_.Below(kCells);
      program_.Memory()[2 * cell] = static_cast<std::uint8_t>(random_.Next());
      program_.Memory()[2 * cell + 1] = static_cast<std::uint8_t>(random_.Next());
      program_.MarkDrawn(cell, 1);
    }
    if (random_.Below(4) == 0) program_.ScrollUp(static_cast<std::uint8_t>(random_.Next()));
    program_.Compose(frame_.cells);
    frame_.cursor = {static_cast<int>(random_.Below(kRows)),
                     static_cast<int>(random_.Below(kColumns)), false, std::nullopt};
    Show(chunk, "awake");

    if (program_.Scrolls() > 0) hosted_.ScrollUp(std::min(program_.Scrolls(), kRows));
    hosted_.ReadCells(frame_.cells);
    hosted_.Paint(program_.ChangesAgainst(frame_.cells),
                  HostedCursor{frame_.cursor.row, frame_.cursor.column, true, std::nullopt});
  }

 private:
  void Show(std::size_t chunk, const char* when) {
    rendered_.clear();
    marks_.clear();
    scanner_.Scan(renderer_.Render(frame_), rendered_, marks_);
    terminal_.Feed(rendered_);
    const DisplayCells shown = terminal_.Screen();
    for (int cell = 0; cell < kCells; ++cell)
      if (!Same(shown[cell], frame_.cells[cell])) {
        std::fprintf(stderr,
                     "%s after chunk %zu: row %d column %d shows U+%04X width %d, not U+%04X "
                     "width %d\n",
                     when, chunk, cell / kColumns, cell % kColumns,
                     static_cast<unsigned>(shown[cell].chars[0]), shown[cell].width,
                     static_cast<unsigned>(frame_.cells[cell].chars[0]), frame_.cells[cell].width);
        for (const DisplayCell* c :
             {&shown[cell], static_cast<const DisplayCell*>(&frame_.cells[cell])})
          std::fprintf(stderr, " fg %d/%d bg %d/%d b%d i%d k%d r%d s%d u%d f%d c%d o%d\n",
                       c->style.foreground.kind, c->style.foreground.index,
                       c->style.background.kind, c->style.background.index, c->style.bold,
                       c->style.italic, c->style.blink, c->style.reverse, c->style.strike,
                       c->style.underline, c->style.faint, c->style.conceal, c->style.overline);
        for (const DisplayCells* row : {&shown, static_cast<const DisplayCells*>(&frame_.cells)}) {
          std::fprintf(stderr, "%s:", row == &shown ? " shown" : "wanted");
          for (int at = cell - cell % kColumns; at < cell - cell % kColumns + kColumns; ++at)
            std::fprintf(stderr, " %X/%d", static_cast<unsigned>((*row)[at].chars[0]),
                         (*row)[at].width);
          std::fprintf(stderr, "\n");
        }
        std::abort();
      }
    const TerminalModel::Cursor cursor = terminal_.CursorNow();
    if (frame_.cursor.visible &&
        (cursor.row != frame_.cursor.row || cursor.column != frame_.cursor.column)) {
      std::fprintf(stderr, "%s after chunk %zu: the cursor is not where it was wanted\n", when,
                   chunk);
      std::abort();
    }
  }

  Random& random_;
  HostedScreen hosted_;
  ProgramScreen program_;
  Renderer renderer_;
  Frame frame_;
  OutputScanner scanner_;
  std::string rendered_;
  std::vector<ScanMark> marks_;
  TerminalModel terminal_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zcg::fuzz::FuzzedOutput output(data, size, 16 * 1024);
  Pipeline pipeline(output.Random());
  for (std::size_t chunk = 0; output.NextChunk([&](std::string_view read) { pipeline.Feed(read); });
       ++chunk) {
    if (output.Random().Below(8) == 0)
      pipeline.Wake(chunk);
    else
      pipeline.PaintAsleep(chunk);
  }
  return 0;
}
