#pragma once

namespace zcg {

void NumberConverter();

}  // namespace zcg
