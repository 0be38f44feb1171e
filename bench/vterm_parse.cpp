// The hosted screen's emulator alone: how fast libvterm takes a workload
// into an 80 x 25 screen, fed in the bounded pieces the host feeds it.
// Prints MB/s.
#include <vterm.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  VTerm* vt = vterm_new(25, 80);
  vterm_set_utf8(vt, 1);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_enable_altscreen(screen, 1);
  vterm_screen_reset(screen, 1);
  constexpr std::size_t kPiece = 4096;
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t at = 0; at < data.size(); at += kPiece)
    vterm_input_write(vt, data.data() + at, std::min(kPiece, data.size() - at));
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("%.1f MB/s\n", static_cast<double>(data.size()) / took.count() / 1e6);
  vterm_free(vt);
  return 0;
}
