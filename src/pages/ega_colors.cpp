#include "pages/ega_colors.h"

#include <cstdint>

#include "console/runtime.h"
#include "menu/center_text.h"
#include "state/screen_snapshot.h"

// A swatch of each text colour 1-15 on black, with its number below it, on
// a cleared screen. Band r = 1-4 is one row of the swatches; band 5 is the
// row of numbers.
namespace zcg {
namespace {

constexpr std::int16_t kSwatchBands = 4;
constexpr std::int16_t kLastColor = 15;

void DrawBand(std::int16_t r) {
  for (std::int16_t k = 1; k <= kLastColor; ++k) {
    if (r <= kSwatchBands) {
      SetColor(k, 0);
      Locate(r + 5, 5 * k);
      PrintText(StringOf(3, 219));
    } else {
      SetColor(7, 0);
      Locate(r + 6, 5 * k);
      PrintNumber(k);
      NewLine();
    }
  }
}

}  // namespace

void EgaColors() {
  SetColor(7, 0);
  ClearScreen();
  CenterText(1, "Available EGA Colors");
  for (std::int16_t r = 1; r <= kSwatchBands + 1; ++r) DrawBand(r);
  // Colour 0 has no swatch, only its number.
  Locate(11, 1);
  PrintText("0");
  NewLine();
  CenterText(15, "Foreground colors 0 - 7 ");
  CenterText(17, "Background colors 0 - 15");
  while (InKey().empty()) {
  }
  RestoreScreen();
}

}  // namespace zcg
