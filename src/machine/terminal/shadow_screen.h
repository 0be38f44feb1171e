#pragma once
#include <sys/types.h>

#include <optional>
#include <string_view>

#include "machine/terminal/cells/cell_grid.h"
#include "machine/terminal/cells/screen_state.h"
#include "machine/terminal/relay/shadow_link.h"
#include "machine/terminal/relay/shell_link.h"
#include "machine/terminal/shadow/picture_codec.h"

// The shadow of the real terminal's screen as the relay sees it: kept by the
// shadow process at the terminal's size, fed through its link every byte
// that stays on the real screen (the shell's output and the machine's own
// text), and read back as one picture (cells and state) when the program
// wakes. The shadow answers none of the application's queries: the real
// terminal does. A shadow started afresh knows nothing: the picture is
// blank, in a terminal's state after a reset, until the application draws
// again, and Restarts() says so, so that the machine can ask it to.
namespace zcg::terminal {

class ShadowScreen final : public OutputReader {
 public:
  // The real terminal's size, bounded to the largest the shadow keeps (as
  // is every size after it); the picture is of that size.
  ShadowScreen(int rows, int columns);

  // OutputReader: bytes as the real terminal was sent them.
  void Feed(std::string_view output) override;
  // The real terminal's new size, after all that was fed so far.
  void Resize(int rows, int columns);

  // The screen after all that was fed; waits for the shadow at most about a
  // second, and is kept until the next Feed or Resize.
  const ScreenPicture& Picture();
  // The picture's state alone, for asking again and again while output
  // goes on, at a fraction of a picture's cost; waits and is kept as the
  // picture is. A shadow started afresh: the state of a blank screen.
  ScreenState State();

  ShadowLink& Link() { return link_; }

 private:
  void Sized();
  void PostSize();
  std::optional<ScreenPicture> Fetch();
  std::optional<ScreenState> FetchState();

  ShadowLink link_;
  int rows_;
  int columns_;
  std::optional<ScreenPicture> picture_;
  std::optional<ScreenState> state_;
  // The shadow last told the size, by the link's restarts and its process:
  // one started afresh is at 80 x 25 until it is told again.
  int sizedAtRestart_ = -1;
  pid_t sizedPid_ = -1;
};

}  // namespace zcg::terminal
