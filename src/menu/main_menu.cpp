/*
 * Runs the menu as a loop: draw the window, wait for a key, then move the highlight or end. The
 * two centred lines are drawn once, the window anew for each key. RestoreScreen puts the snapshot
 * back at the end, so the caller must have saved the screen before calling MainMenu.
 */
#include "menu/main_menu.h"

#include "console/runtime.h"
#include "menu/center_text.h"
#include "state/screen_snapshot.h"

namespace zcg {
namespace {

constexpr std::string_view kItems = " ASCII Chart  Number Conv  EGA Colors   Quit        ";
constexpr int kItemWidth = 13;
constexpr std::int16_t kItemCount = 4;
constexpr std::int16_t kDeactivate = 5;
constexpr std::int16_t kTitleRow = 24;
constexpr std::int16_t kCreditRow = 25;
constexpr char kEnter = 13;

struct BoxLines {
  Text top, heading, separator, side, bottom;
};

BoxLines BuildBoxLines() {
  const Text bar = StringOf(kItemWidth, 196);
  return {
      Join(Join(Chr(218), bar), Chr(191)), Cp437("│  Main Menu  │"),
      Join(Join(Chr(195), bar), Chr(180)), Join(Join(Chr(179), Space(kItemWidth)), Chr(179)),
      Join(Join(Chr(192), bar), Chr(217)),
  };
}

void PrintLine(const Text& line) {
  PrintText(line);
  NewLine();
}

void DrawWindow(const BoxLines& box, const Text& items, std::int16_t choice) {
  for (int row = 10; row <= 17; ++row) {
    Locate(row, 31);
    if (row == 10) PrintLine(box.top);
    if (row == 11) PrintLine(box.heading);
    if (row == 12) PrintLine(box.separator);
    if (row == 17) PrintLine(box.bottom);
    if (row >= 13 && row <= 16) {
      const int item = row - 12;
      SetColor(14, 1);
      Locate(row, 31);
      PrintLine(box.side);
      if (item == choice) {
        SetColor(1, 7);
      } else {
        SetColor(14, 1);
      }
      Locate(row, 32);
      // Mid counts from 1: item 3 starts at 13 * 2 + 1 = 27.
      PrintLine(Mid(items, kItemWidth * (item - 1) + 1, kItemWidth));
    }
    // Row 17 prints its border in whatever colour is current, so a highlight on item 4 would spill
    // into it without this.
    SetColor(14, 1);
  }
}

// One key, upper-cased, an extended key reduced to its scan code.
char ReadMenuKey() {
  Text key;
  while (key.empty()) key = InKey();
  // Upper-casing reaches the scan code too: Alt+F1 is 0x68, an h, and so acts as H, the code of
  // Up.
  key = UpperCase(key);
  if (Length(key) == 2) key = Right(key, 1);
  return key[0];
}

}  // namespace

void MainMenu(std::int16_t& choice) {
  const BoxLines box = BuildBoxLines();
  const Text items(kItems);
  SetColor(8, 0);
  CenterText(kTitleRow, Text(kMenuTitleLine));
  CenterText(kCreditRow, Text(kMenuCreditLine));
  SetColor(14, 1);
  for (bool ended = false; !ended;) {
    DrawWindow(box, items, choice);
    switch (ReadMenuKey()) {
      case 'H':
      case 'K':
        // From 5, no highlight, this gives 4; from 1 it passes 0 and wraps to 4.
        if (--choice < 1) choice = kItemCount;
        break;
      case 'P':
      case 'M':
        if (++choice > kItemCount) choice = 1;
        break;
      case 'Q':
        choice = kDeactivate;
        ended = true;
        break;
      case kEnter:
        ended = true;
        break;
      default:
        break;
    }
  }
  RestoreScreen();
}

}  // namespace zcg
