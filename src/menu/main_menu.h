#pragma once
#include <cstdint>

#include "console/text.h"

namespace zcg {

inline constexpr std::string_view kMenuTitleLine = " ZCG - Zentrix Coder's Pocket Guide ";
inline constexpr std::string_view kMenuCreditLine =
    " Made by Zentrix Software - ZCG Copyright (C) 2026 Zentrix. ";
static_assert(kMenuTitleLine.size() == 36);
static_assert(kMenuCreditLine.size() == 60);

// The menu window over the application's screen. On entry `choice` is the
// item to highlight (5 highlights none); on return it is the item chosen,
// 1-4, or 5 for the Q key. The application's screen is back on return.
void MainMenu(std::int16_t& choice);

}  // namespace zcg
