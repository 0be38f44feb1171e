#pragma once
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string_view>

#include "machine/terminal/cells/cell_grid.h"
#include "machine/terminal/cells/screen_state.h"
#include "machine/terminal/relay/shadow_link.h"
#include "machine/terminal/relay/shell_link.h"
#include "machine/terminal/wire/picture_codec.h"

// The relay's view of the shadow: the copy of the real terminal's screen
// that the shadow process keeps at the terminal's size, fed through its link
// every byte that stays on the real screen (the shell's output and the
// machine's own text), and read back as one picture (cells and state) when
// the program wakes. The shadow answers none of the application's queries:
// the real terminal does.
//
// Which shadow is current is the link's generation. A shadow of a new
// generation knows nothing: it is told the size before anything else, its
// picture is blank, in a terminal's state after a reset, until the
// application draws again, and StartedAfresh() says so once, so that the
// relay can bring the terminal to the same blank screen.
namespace zcg::terminal {

class ShadowClient final : public OutputReader {
 public:
  // `serve` runs in each shadow process. The real terminal's size, bounded
  // to the largest the shadow keeps (as is every size after it); the
  // picture is of that size. Throws std::system_error when not even the
  // first shadow can be had.
  ShadowClient(SandboxedChild::Serve serve, int rows, int columns);

  // OutputReader: bytes as the real terminal was sent them.
  void Feed(std::string_view output) override;
  // The real terminal's new size, after all that was fed so far.
  void Resize(int rows, int columns);
  // What the real terminal's resizes were seen to do beyond the shadow's
  // (see HostedScreen::Shift and PullBack); a shadow started afresh is told
  // PullBack again with its size.
  void Shift(int rows);
  void PullBack(bool pullsBack);
  // Whether the terminal lays its lines out again at a new width (see
  // HostedScreen::Reflows); a shadow started afresh is told again.
  void Reflows(bool reflows);
  // The relay goes to sleep: the shadow gives back what it can once it has
  // taken all that came before.
  void Rest();

  // The screen after all that was fed; waits for the shadow at most about a
  // second, and is kept until the next Feed or Resize.
  const ScreenPicture& Picture();
  // The picture's state alone, for asking again and again while output
  // goes on, at a fraction of a picture's cost; waits and is kept as the
  // picture is. A shadow started afresh: the state of a blank screen.
  ScreenState State();

  // True once for each generation after the one the client was made with.
  bool StartedAfresh();

  // For the relay's poll(2): the link's descriptors (-1 while there is no
  // shadow), whether anything waits to go out, and whether so much waits
  // that the shell's output should wait too.
  int ReadFd() const { return link_.ReadFd(); }
  int WriteFd() const { return link_.WriteFd(); }
  bool Sending() const { return link_.Sending(); }
  bool Backlogged() const { return link_.Backlogged(); }
  // After poll(2): takes what came and sends what waits, kills a shadow
  // that has taken nothing for too long and starts one when a start is due.
  void Tend(bool readable, bool writable);
  // When Tend should next run, at the latest.
  std::optional<std::chrono::steady_clock::time_point> NextCheck() const {
    return link_.NextCheck();
  }

  int Generation() const { return link_.Generation(); }
  // A shadow process runs: none does between a loss and the next start.
  bool Running() const { return link_.Pid() >= 0; }
  pid_t Pid() const { return link_.Pid(); }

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
  // The generation last told the size.
  int sizedGeneration_ = -1;
  bool startedAfresh_ = false;
  bool pullsBack_ = false;
  bool reflows_ = false;
};

}  // namespace zcg::terminal
