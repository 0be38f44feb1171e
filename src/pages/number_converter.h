#pragma once
#include <array>
#include <cstdint>

#include "console/text.h"

namespace zcg {

// Reads one number in binary, decimal, octal or hexadecimal and shows it in
// all four bases until a key is pressed. Every way out writes the snapshot
// back and leaves yellow on blue as the current colours.
void NumberConverter();

// What the page makes of its entry line: an optional B, D, O or H in either
// case, then digits of that base, decimal by default.
struct ConverterReading {
  enum Outcome { kValue, kEmpty, kNotADigit, kTooLarge };
  Outcome outcome = kEmpty;
  std::uint16_t value = 0;  // for kValue
  Text digitText;           // the entry after its letter, in upper case
  Text digitList;           // the base's digits, but for kEmpty
};
ConverterReading ReadConverterEntry(const Text& entryText);

// The two lines the page shows for `value`, from column 7 of rows 13 and 14.
std::array<Text, 2> ConverterLines(std::uint16_t value);

}  // namespace zcg
