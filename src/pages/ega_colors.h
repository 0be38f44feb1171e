#pragma once

namespace zcg {

// Clears the screen and shows text colours 1-15 as swatches with their
// numbers; waits for one key of any kind, then writes the snapshot back.
void EgaColors();

}  // namespace zcg
