// The hosted screen alone, in process: how fast a workload goes through the
// output scanner, the skip and libvterm, fed in the pieces a relay reads and
// read back, cells and state, more often than the program wakes. Prints
// MB/s; compare it with libvterm's own parse-only speed and the relays'
// speeds. Then how long the shadow takes, once it is as far behind as the
// relay lets it fall, to parse what waits and draw the picture a wake asks
// for: what a wake in the middle of a flood of this workload waits at most.
//
//   hosted_screen_bench FILE [ROWS COLUMNS]
#include "machine/terminal/shadow/hosted_screen.h"

#include <algorithm>

#include "machine/terminal/relay/shadow_link.h"
#include "workload.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kPiece = 4096;

void FeedAll(zcg::terminal::HostedScreen& screen, std::string_view data) {
  for (; !data.empty(); data.remove_prefix(std::min(data.size(), kPiece)))
    screen.Feed(data.substr(0, kPiece));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string data = zcg::bench::ReadWorkload(argc > 2 ? 2 : argc, argv);
  const int rows = argc > 3 ? std::stoi(argv[2]) : 25;
  const int columns = argc > 3 ? std::stoi(argv[3]) : 80;
  zcg::terminal::HostedScreen screen(rows, columns);
  zcg::terminal::CellGrid cells;
  constexpr std::size_t kFrameBytes = 1 << 20;  // a read each megabyte
  const auto start = Clock::now();
  for (std::size_t at = 0; at < data.size(); at += kPiece) {
    screen.Feed(std::string_view(data).substr(at, kPiece));
    if ((at + kPiece) % kFrameBytes < kPiece) {
      screen.ReadCells(cells);
      screen.State();
    }
  }
  screen.ReadCells(cells);
  zcg::bench::PrintSpeed(data.size(), start);

  constexpr std::size_t kBehind = zcg::terminal::ShadowLink::kMostQueued;
  const std::string_view tail =
      std::string_view(data).substr(data.size() - std::min(data.size(), kBehind));
  zcg::terminal::HostedScreen behind(rows, columns);
  FeedAll(behind, std::string_view(data).substr(0, data.size() - tail.size()));
  behind.ReadCells(cells);
  const auto caughtUpFrom = Clock::now();
  FeedAll(behind, tail);
  behind.ReadCells(cells);
  behind.State();
  const std::chrono::duration<double, std::milli> took = Clock::now() - caughtUpFrom;
  std::printf("%.1f ms to catch up %zu KiB behind and draw the picture\n", took.count(),
              tail.size() / 1024);
  return 0;
}
