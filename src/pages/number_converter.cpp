#include "pages/number_converter.h"

namespace zcg {

void NumberConverter() {}

}  // namespace zcg
