#pragma once

namespace zcg {

void AsciiChart();

}  // namespace zcg
