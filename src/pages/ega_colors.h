#pragma once

namespace zcg {

void EgaColors();

}  // namespace zcg
