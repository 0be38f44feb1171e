#pragma once

namespace zcg {

// The 256 character codes as a 16 x 16 table in a box over the screen;
// waits for one key of any kind, then writes the snapshot back.
void AsciiChart();

}  // namespace zcg
