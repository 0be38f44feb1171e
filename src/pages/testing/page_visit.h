#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "console/runtime.h"
#include "machine/virtual/testing/test_support.h"
#include "state/globals.h"
#include "state/screen_snapshot.h"

namespace zcg::vpc {

// One page on its own, called the way the main loop calls it: over the known
// application screen, with the console reset and the snapshot taken as at a
// wake. The test scripts what the user does while the page is up, then calls
// the page.
struct PageVisit {
  PageVisit() {
    FillApplicationScreen(pc);
    application = pc.cells;
    runtime.emplace(pc.Ports(), image);
    ResetConsole();
    SaveScreen();
  }
  PageVisit(const PageVisit&) = delete;
  PageVisit& operator=(const PageVisit&) = delete;

  std::uint8_t CurrentColor() { return runtime->Console().CurrentColor(); }

  // What closes a page that waits for a key: time passes first, and the
  // page must keep waiting through it.
  void CloseWithAKey() {
    pc.Wait(3);
    pc.Press(keys::Char('x'));
  }

  // Calls the page. Once it returns it has used the whole script and given
  // back the application's screen, and the console's colour is `colorAfter`
  // when one is given.
  void Call(void (&page)(), std::optional<std::uint8_t> colorAfter = std::nullopt) {
    page();
    EXPECT_TRUE(pc.script.empty());
    EXPECT_EQ(pc.cells, application);
    if (colorAfter) {
      EXPECT_EQ(CurrentColor(), *colorAfter);
    }
  }

  VirtualPc pc;
  std::array<std::uint8_t, kScreenBytes> application{};
  GlobalsImage image;
  std::optional<ProgramRuntime> runtime;
};

// The character bytes of one row, columns 1-80.
inline std::string RowBytes(const VirtualPc& pc, int row) {
  std::string bytes;
  for (int column = 1; column <= kColumns; ++column)
    bytes.push_back(static_cast<char>(pc.CharAt(row, column)));
  return bytes;
}

}  // namespace zcg::vpc
