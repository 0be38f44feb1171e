#include "pages/ascii_chart.h"

#include "console/runtime.h"
#include "pages/digit_text.h"
#include "state/screen_snapshot.h"

// All 256 codes as a 16 x 16 table over the application's screen: row r
// holds the codes whose high hexadecimal digit is r, column c those whose low
// digit is c. The console shows every byte as its glyph, so codes 0-31 appear
// as their symbols and nothing sounds or moves the cursor.
namespace zcg {
namespace {

constexpr int kLeftColumn = 23;
constexpr int kRightColumn = 57;
constexpr int kFirstTableRow = 6;
constexpr int kFirstCodeColumn = 25;

Text Frame(int left, int right) { return Join(Join(Chr(left), StringOf(33, 196)), Chr(right)); }

void DrawHeading() {
  SetColor(14, 1);
  Locate(3, kLeftColumn);
  PrintText(Frame(218, 191));
  Locate(4, kLeftColumn);
  PrintText(Cp437("│  Zentrix Coder's Pocket Guide   │"));
  Locate(5, kLeftColumn);
  PrintText(Cp437("│  0 1 2 3 4 5 6 7 8 9 A B C D E F│"));
}

void DrawTableRow(int r) {
  const int row = kFirstTableRow + r;
  SetColor(14, 1);
  Locate(row, kLeftColumn);
  PrintText(Chr(179));
  PrintText(HexText(static_cast<std::uint16_t>(r)));
  Locate(row, kRightColumn);
  PrintText(Chr(179));
  for (int c = 0; c <= 15; ++c) {
    SetColor(15, 1);
    Locate(row, kFirstCodeColumn + 2 * c);
    PrintText(" ");
    PrintText(Chr(16 * r + c));
  }
}

}  // namespace

void AsciiChart() {
  DrawHeading();
  for (int r = 0; r <= 15; ++r) DrawTableRow(r);
  SetColor(14, 1);
  Locate(22, kLeftColumn);
  PrintText(Frame(192, 217));
  SetColor(7, 0);
  // One keystroke of any kind; an extended key is taken whole, so nothing of
  // it is left for the menu.
  ReadKeys(1);
  RestoreScreen();
}

}  // namespace zcg
