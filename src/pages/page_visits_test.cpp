#include <string>
#include <string_view>

#include "control/zcg_program.h"
#include "machine/virtual/testing/test_support.h"

namespace zcg::vpc {
namespace {

constexpr int kQuitItem = 4;
constexpr std::uint8_t kHighlight = 0x71;

// The item highlighted in the open menu, 0 for none.
int HighlightedItem(const VirtualPc& pc) {
  for (int item = 1; item <= kQuitItem; ++item)
    if (pc.AttributeAt(12 + item, 32) == kHighlight) return item;
  return 0;
}

// A whole run: wake, choose the page, close it with an arrow key, look at
// the menu that opens next, then quit. Were the arrow left over, the menu
// would take it and open with the item above highlighted.
TEST(PageVisits, AnArrowKeyClosesEachPageAndTheMenuReopensOnItsItem) {
  struct Row {
    const char* label;
    int item;
    std::string_view entry;      // typed into the page before it waits
    std::string_view signature;  // shown while the page waits
  };
  const Row rows[] = {
      {"ASCII chart", 1, "", "Zentrix Coder's Pocket Guide"},
      {"number converter", 2, "h1f\r", "Decimal: 31    Hexideciaml: 1F   Octal: 37"},
      {"EGA colours", 3, "", "Available EGA Colors"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    VirtualPc pc;
    pc.PressAltP();
    for (int item = 1; item < row.item; ++item) pc.Press(keys::kDown);
    pc.Press(keys::kEnter);
    for (char c : row.entry) pc.Press(keys::Char(c));
    bool pageShown = false;
    pc.Then([&] { pageShown = pc.ScreenText().find(row.signature) != std::string::npos; });
    pc.Press(keys::kUp);
    int reopenedOn = 0;
    pc.Then([&] { reopenedOn = HighlightedItem(pc); });
    for (int item = row.item; item < kQuitItem; ++item) pc.Press(keys::kDown);
    pc.Press(keys::kEnter);
    EXPECT_EQ(RunZcg(pc.Ports()), 0);
    EXPECT_TRUE(pageShown);
    EXPECT_EQ(reopenedOn, row.item);
    EXPECT_TRUE(pc.script.empty());
    EXPECT_EQ(pc.wakes, 1);
  }
}

}  // namespace
}  // namespace zcg::vpc
