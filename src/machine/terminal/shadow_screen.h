#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/terminal/cells/display_cell.h"
#include "machine/terminal/cells/dos_cells.h"
#include "machine/terminal/keys/key_modes.h"
#include "machine/terminal/relay/shadow_link.h"
#include "machine/terminal/relay/shell_link.h"
#include "machine/terminal/shadow/hosted_screen.h"
#include "machine/terminal/shadow/picture_codec.h"

// The hosted screen as the machine sees it: kept by the shadow process, fed
// through its link, and read back as one picture (cells, cursor, key modes,
// bell) whenever something has changed since the last. A shadow started
// afresh knows nothing: the picture is blank until the application draws
// again, and Restarts() says so, so that the machine can ask it to.
namespace zcg::terminal {

class ShadowScreen final : public OutputReader {
 public:
  ShadowScreen();

  // OutputReader: the shell's output, passed on.
  void Feed(std::string_view output) override;
  // The hosted terminal's answers to the application's queries, as they
  // have come.
  std::string TakeReplies();

  bool TakeBell();
  void ReadCells(DisplayCells& cells);
  HostedCursor Cursor();
  KeyModes Modes();

  void ScrollUp(int rows);
  void Paint(const std::vector<CellChange>& changes, std::optional<HostedCursor> cursor);

  ShadowLink& Link() { return link_; }

 private:
  const ScreenPicture& Current();

  ShadowLink link_;
  std::optional<ScreenPicture> picture_;
  bool bell_ = false;
};

}  // namespace zcg::terminal
