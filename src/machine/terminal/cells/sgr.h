#pragma once
#include <string>

#include "machine/terminal/cells/display_cell.h"

// Select Graphic Rendition (ECMA-48 8.3.117) for cell styles, with xterm's
// 256-colour and direct-colour forms (ITU T.416 as xterm reads them).
namespace zcg::terminal {

// The whole style from a reset: "\x1b[0;1;31m"; "\x1b[m" for the plain one.
std::string SgrFromReset(const CellStyle& style);

// The shortest SGR that turns `from` into `to`: only the attributes that
// differ, or a reset and the whole style when that is shorter. Empty when
// the two are alike.
std::string SgrChange(const CellStyle& from, const CellStyle& to);

}  // namespace zcg::terminal
