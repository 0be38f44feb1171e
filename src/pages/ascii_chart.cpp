#include "pages/ascii_chart.h"

namespace zcg {

void AsciiChart() {}

}  // namespace zcg
