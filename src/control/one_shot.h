#pragma once
#include <array>
#include <string>
#include <string_view>

#include "console/ports/machine.h"

// The pages without the resident program, for a script or a pipe: each is
// the page's own code and text, so that what is printed is what the menu
// shows.
namespace zcg {

enum class OneShotPage { kAsciiChart, kEgaColors };

// Runs `page` once on `machine` over a cleared screen in light grey on
// black, as the menu opens it over an application's. The page draws, waits
// for a key as it always does, and ends when the machine gives one; the
// machine sees the picture at that wait.
void ShowPage(const Machine& machine, OneShotPage page);

// The main menu once on `machine`, over the screen the machine shows, with
// its pages, until Quit or Q. There is nothing to unload, so Q ends it as
// Quit does.
void ShowMenu(const Machine& machine);

// The converter's answer to `entry`, read as its entry line reads what is
// typed: the two lines the page shows, without their indentation, or why
// the page would close without a word.
struct Conversion {
  std::array<std::string, 2> lines;
  std::string refusal;  // empty when the lines hold the answer
};
Conversion Convert(std::string_view entry);

}  // namespace zcg
