#pragma once

namespace zcg {

// Records the application's cursor and its whole text screen, once a wake.
void SaveScreen();
// Writes the snapshot back over the screen; cursor and colours stay.
void RestoreScreen();

}  // namespace zcg
