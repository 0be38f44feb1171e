#pragma once
#include <optional>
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

// The same change for a cell given back to the application, in the forms
// it writes: a reset is a sequence of its own, "\x1b[m", and every attribute
// stands in a sequence of its own, so that none holds more parameters than
// the application's did, and a terminal that drops one (st drops any that
// holds a colon) drops nothing else with it. From no known pen, a reset
// comes first.
std::string SgrAsWritten(const std::optional<CellStyle>& from, const CellStyle& to);

}  // namespace zcg::terminal
