// The hosted screen alone, in process: how fast a workload goes through the
// output scanner, the skip and libvterm, fed in the pieces a relay reads and
// read back, cells and state, more often than the program wakes. Prints
// MB/s; compare it with libvterm's own parse-only speed and the relays'
// speeds.
#include "machine/terminal/shadow/hosted_screen.h"

#include "workload.h"

int main(int argc, char** argv) {
  const std::string data = zcg::bench::ReadWorkload(argc, argv);
  zcg::terminal::HostedScreen screen;
  zcg::terminal::CellGrid cells;
  constexpr std::size_t kPiece = 4096;
  constexpr std::size_t kFrameBytes = 1 << 20;  // a read each megabyte
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t at = 0; at < data.size(); at += kPiece) {
    screen.Feed(std::string_view(data).substr(at, kPiece));
    if ((at + kPiece) % kFrameBytes < kPiece) {
      screen.ReadCells(cells);
      screen.State();
    }
  }
  screen.ReadCells(cells);
  zcg::bench::PrintSpeed(data.size(), start);
  return 0;
}
