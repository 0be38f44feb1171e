#pragma once
#include "console/ports/hot_key.h"
#include "console/text.h"

namespace zcg {

// From its 2 or 3 bytes: wanted state, scan code, ignored bits (Scroll Lock
// when absent). Other lengths raise error 5.
HotKey HotKeyFromSpec(const Text& spec);

}  // namespace zcg
