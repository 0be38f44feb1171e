#include "menu/center_text.h"

#include <cmath>

#include "console/runtime.h"

namespace zcg {

void CenterText(const std::int16_t& row, const Text& text) {
  // lrint rounds in the default mode, to nearest with halves to even.
  const long column = std::lrint(41.0 - static_cast<double>(Length(text)) / 2.0);
  Locate(row, static_cast<int>(column));
  PrintText(text);
}

}  // namespace zcg
