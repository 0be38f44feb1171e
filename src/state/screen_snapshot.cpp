#include "state/screen_snapshot.h"

#include "console/runtime.h"
#include "state/globals.h"

namespace zcg {

void SaveScreen() {
  savedColumn = static_cast<std::int16_t>(CursorColumn());
  savedRow = static_cast<std::int16_t>(CursorRow());
  screenSnapshot = ReadScreenBuffer(0, static_cast<int>(kScreenBytes));
}

void RestoreScreen() { WriteScreenBuffer(0, screenSnapshot); }

}  // namespace zcg
