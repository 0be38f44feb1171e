// The hosted screen's emulator alone: how fast libvterm takes a workload
// into an 80 x 25 screen, fed in the bounded pieces the host feeds it.
// Prints MB/s.
#include <vterm.h>

#include <algorithm>

#include "workload.h"

int main(int argc, char** argv) {
  const std::string data = zcg::bench::ReadWorkload(argc, argv);
  VTerm* vt = vterm_new(25, 80);
  vterm_set_utf8(vt, 1);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_enable_altscreen(screen, 1);
  vterm_screen_reset(screen, 1);
  constexpr std::size_t kPiece = 4096;
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t at = 0; at < data.size(); at += kPiece)
    vterm_input_write(vt, data.data() + at, std::min(kPiece, data.size() - at));
  zcg::bench::PrintSpeed(data.size(), start);
  vterm_free(vt);
  return 0;
}
