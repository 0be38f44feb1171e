#include "pages/ega_colors.h"

namespace zcg {

void EgaColors() {}

}  // namespace zcg
