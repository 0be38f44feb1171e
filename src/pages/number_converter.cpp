#include "pages/number_converter.h"

#include <cstdint>
#include <optional>

#include "console/runtime.h"
#include "pages/digit_text.h"
#include "state/screen_snapshot.h"

// Reads one number, optionally led by a format letter naming its base, and
// shows it in all four bases until a key is pressed. An entry that cannot be
// used closes the page at once, without a word: the application's screen
// comes back and no key is awaited.
namespace zcg {
namespace {

constexpr int kBoxColumn = 5;
constexpr int kEntryRow = 13;
constexpr int kEntryColumn = 10;
constexpr int kBinaryRow = 14;
constexpr int kResultColumn = 7;
constexpr long kLargestValue = 65535;

// The format letters, each with the digits of its base at the same place.
constexpr std::string_view kFormatLetters = "DHOB";
constexpr std::string_view kDigitLists[] = {"0123456789", "0123456789ABCDEF", "01234567", "01"};

void DrawBox() {
  const Text bar = StringOf(69, 196);
  const Text lines[] = {
      Join(Join(Chr(218), bar), Chr(191)),
      Cp437("│ Enter a number to convert. Preceed number with format specifiers    │"),
      Cp437("│ (B,D,O,H) Binary, Decimal, Octal or Hexidecimal. Default <D>.       │"),
      Join(Join(Cp437("│ =>"), Space(66)), Chr(179)),
      Join(Join(Chr(179), Space(69)), Chr(179)),
      Join(Join(Chr(192), bar), Chr(217)),
  };
  SetColor(14, 1);
  int row = 10;
  for (const Text& line : lines) {
    Locate(row++, kBoxColumn);
    PrintText(line);
    NewLine();
  }
}

Text DigitList(const Text& formatLetter) {
  const long at = Instr(1, Text(kFormatLetters), formatLetter);
  return Text(kDigitLists[at - 1]);
}

std::int16_t CountDigits(const Text& digitText, const Text& digitList) {
  std::int16_t digitCount = 0;
  const long length = Length(digitText);
  for (long position = 1; position <= length; ++position) {
    for (long digit = 1; digit <= Length(digitList); ++digit) {
      if (Mid(digitText, position, 1) == Mid(digitList, digit, 1)) ++digitCount;
    }
  }
  return digitCount;
}

// The running value stops as soon as it passes the largest value, so no
// entry of up to 255 digits can overflow it.
std::optional<std::uint16_t> ValueOf(const Text& digitText, const Text& digitList) {
  const long base = Length(digitList);
  long value = 0;
  for (long position = 1; position <= Length(digitText); ++position) {
    value = value * base + Instr(1, digitList, Mid(digitText, position, 1)) - 1;
    if (value > kLargestValue) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

void ShowValue(std::uint16_t numberValue) {
  const std::array<Text, 2> lines = ConverterLines(numberValue);
  PrintText(lines[0]);
  NewLine();
  Locate(kBinaryRow, kResultColumn);
  PrintText(lines[1]);
  NewLine();
}

void WaitForKey() {
  while (KeyWaiting() == 0) {
  }
  InKey();
}

}  // namespace

ConverterReading ReadConverterEntry(const Text& entryText) {
  ConverterReading reading;
  if (entryText.empty()) return reading;
  const Text firstLetter = UpperCase(Left(entryText, 1));
  const bool hasFormat = Instr(1, Text(kFormatLetters), firstLetter) > 0;
  const Text formatLetter = hasFormat ? firstLetter : Text("D");
  reading.digitText = UpperCase(hasFormat ? Mid(entryText, 2) : entryText);
  reading.digitList = DigitList(formatLetter);
  const Text& digitText = reading.digitText;
  if (CountDigits(digitText, reading.digitList) != Length(digitText)) {
    reading.outcome = ConverterReading::kNotADigit;
    return reading;
  }
  const std::optional<std::uint16_t> value = ValueOf(digitText, reading.digitList);
  reading.outcome = value ? ConverterReading::kValue : ConverterReading::kTooLarge;
  reading.value = value.value_or(0);
  return reading;
}

std::array<Text, 2> ConverterLines(std::uint16_t value) {
  return {"Decimal:" + NumberText(value) + "   Hexideciaml: " + HexText(value) +
              "   Octal: " + OctalText(value),
          "Binary: " + BinaryText(value)};
}

void NumberConverter() {
  DrawBox();
  Locate(kEntryRow, kEntryColumn);
  const ConverterReading reading = ReadConverterEntry(LineInput());
  if (reading.outcome == ConverterReading::kEmpty ||
      reading.outcome == ConverterReading::kNotADigit) {
    RestoreScreen();
    return;
  }
  Locate(kEntryRow, kResultColumn);
  SetColor(15, 1);
  if (reading.outcome == ConverterReading::kTooLarge) {
    RestoreScreen();
    SetColor(14, 1);
    return;
  }
  ShowValue(reading.value);
  WaitForKey();
  RestoreScreen();
  SetColor(14, 1);
}

}  // namespace zcg
