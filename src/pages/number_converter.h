#pragma once

namespace zcg {

// Reads one number in binary, decimal, octal or hexadecimal and shows it in
// all four bases until a key is pressed. Every way out writes the snapshot
// back and leaves yellow on blue as the current colours.
void NumberConverter();

}  // namespace zcg
