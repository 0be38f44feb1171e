/*
 * Builds digits from the last to the first by repeated division.
 */
#include "pages/digit_text.h"

namespace zcg {
namespace {

constexpr std::string_view kDigits = "0123456789ABCDEF";

Text DigitsOf(std::uint16_t value, unsigned base) {
  Text digits;
  // The body runs before the test, so 0 gives "0"; 31 in base 16 gives F, then 1 before it.
  do {
    digits.insert(digits.begin(), kDigits[value % base]);
    value = static_cast<std::uint16_t>(value / base);
  } while (value != 0);
  return digits;
}

}  // namespace

Text HexText(std::uint16_t value) { return DigitsOf(value, 16); }
Text OctalText(std::uint16_t value) { return DigitsOf(value, 8); }
Text BinaryText(std::uint16_t value) { return DigitsOf(value, 2); }

}  // namespace zcg
