/*
 * Runs a page or the menu once over a given machine, and answers a converter entry as plain
 * strings. Both screen functions clear the globals and bind a ProgramRuntime before they reset the
 * console, since operations such as ResetConsole act on the bound runtime. Convert takes no
 * machine: it turns the outcome of ReadConverterEntry into either two lines or a refusal.
 */
#include "control/one_shot.h"

#include "console/runtime.h"
#include "menu/main_menu.h"
#include "pages/ascii_chart.h"
#include "pages/ega_colors.h"
#include "pages/number_converter.h"
#include "state/globals.h"
#include "state/screen_snapshot.h"

namespace zcg {
namespace {

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Names the first character that is not a digit of the base when it is
// printable ASCII; another byte may be a piece of a UTF-8 character.
std::string NotADigit(std::string_view entry, const ConverterReading& reading) {
  const std::string base = std::to_string(reading.digitList.size());
  for (const char c : reading.digitText) {
    if (reading.digitList.find(c) != Text::npos) continue;
    // Bytes from 0x80 up fail this test whether char is signed or not, so they end in the general
    // message.
    if (c > ' ' && c < 0x7F)
      return Quoted(entry) + " holds " + std::string(1, c) + ", which is not a digit in base " +
             base;
    break;
  }
  return Quoted(entry) + " holds a character that is not a digit in base " + base;
}

}  // namespace

void ShowPage(const Machine& machine, OneShotPage page) {
  ClearGlobals();
  GlobalsImage image;
  ProgramRuntime runtime(machine, image);
  ResetConsole();
  // The clear paints with the current colour, so it has to follow the reset, which sets light grey
  // on black.
  ClearScreen();
  SaveScreen();
  if (page == OneShotPage::kAsciiChart) {
    AsciiChart();
  } else {
    EgaColors();
  }
}

void ShowMenu(const Machine& machine) {
  ClearGlobals();
  GlobalsImage image;
  ProgramRuntime runtime(machine, image);
  ResetConsole();
  SaveScreen();
  constexpr void (*kPages[])() = {AsciiChart, NumberConverter, EgaColors};
  menuChoice = 1;
  for (;;) {
    MainMenu(menuChoice);
    // Choices 1 to 3 index kPages from 0; any other value, such as the 5 that Q gives, ends the
    // menu.
    if (menuChoice < 1 || menuChoice > 3) return;
    kPages[menuChoice - 1]();
  }
}

Conversion Convert(std::string_view entry) {
  Conversion conversion;
  // An entry of exactly 255 bytes still passes, matching the most that LineInput takes.
  if (entry.size() > kLineInputLimit) {
    conversion.refusal = "the entry is longer than the converter's " +
                         std::to_string(kLineInputLimit) + " characters";
    return conversion;
  }
  const ConverterReading reading = ReadConverterEntry(Text(entry));
  switch (reading.outcome) {
    case ConverterReading::kEmpty:
      conversion.refusal = "the entry is empty; give digits, led by B, D, O or H for the base";
      break;
    case ConverterReading::kNotADigit:
      conversion.refusal = NotADigit(entry, reading);
      break;
    case ConverterReading::kTooLarge:
      conversion.refusal = Quoted(entry) + " is above 65535, the largest value the converter shows";
      break;
    case ConverterReading::kValue:
      const std::array<Text, 2> lines = ConverterLines(reading.value);
      conversion.lines = {lines[0], lines[1]};
      break;
  }
  return conversion;
}

}  // namespace zcg
