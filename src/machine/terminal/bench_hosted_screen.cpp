// The hosted screen alone, in process: how fast a workload goes through the
// output scanner, the skip and libvterm, fed in the pieces a relay reads and
// read back as often as frames are painted. Prints MB/s; compare it with
// libvterm's own parse-only speed and the relays' speeds.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "machine/terminal/hosted_screen.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  zcg::terminal::HostedScreen screen;
  zcg::terminal::DisplayCells cells;
  constexpr std::size_t kPiece = 4096;
  constexpr std::size_t kFrameBytes = 1 << 20;  // a frame each megabyte: more often than a relay
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t at = 0; at < data.size(); at += kPiece) {
    screen.Feed(std::string_view(data).substr(at, kPiece));
    if ((at + kPiece) % kFrameBytes < kPiece) screen.ReadCells(cells);
  }
  screen.ReadCells(cells);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("%.1f MB/s\n", static_cast<double>(data.size()) / took.count() / 1e6);
  return 0;
}
