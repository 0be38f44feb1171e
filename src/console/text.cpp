/*
 * Builds, slices, searches and converts counted byte strings without shared state. The checks at
 * the top run before a signed argument becomes a size or a byte, and since RaiseRunError does not
 * return, the code after them can rely on the range. UTF-8 input goes another way: TakeUtf8 peels
 * off one code point at a time for Cp437, and a failure throws std::invalid_argument instead of
 * raising a numbered error.
 */
#include "console/text.h"

#include <stdexcept>

#include "console/ports/code_page_437.h"
#include "console/run_error.h"

namespace zcg {
namespace {

void RequireByte(int code) {
  if (code < 0 || code > 255) RaiseRunError(error::kIllegalCall);
}

void RequireNotNegative(long count) {
  if (count < 0) RaiseRunError(error::kIllegalCall);
}

void RequireWithinLimit(std::size_t length) {
  if (length > kTextLimit) RaiseRunError(error::kStringTooLong);
}

// The count must already be known not to be negative: -1 would turn into a huge size and select
// the whole text.
std::size_t Clamp(long count, const Text& text) {
  return std::min(static_cast<std::size_t>(count), text.size());
}

// Decodes one UTF-8 sequence from the front of `in`; the literals this reads
// are the program's own, so malformed input is a programming error.
char32_t TakeUtf8(std::string_view& in) {
  const auto lead = static_cast<unsigned char>(in[0]);
  const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (in.size() < static_cast<std::size_t>(length)) throw std::invalid_argument("truncated UTF-8");
  // The mask keeps the payload bits of the lead byte, 0x0F for a three-byte sequence; E2 94 82
  // gives 2, then 0x94, then 0x2502.
  char32_t value = length == 1 ? lead : lead & (0x3F >> (length - 1));
  for (int i = 1; i < length; ++i)
    value = (value << 6) | (static_cast<unsigned char>(in[i]) & 0x3F);
  in.remove_prefix(length);
  return value;
}

}  // namespace

Text Chr(int code) {
  RequireByte(code);
  return Text(1, static_cast<char>(code));
}

Text StringOf(long count, int code) {
  RequireNotNegative(count);
  RequireByte(code);
  // Comes after the sign check, as a negative count cast to a size would raise error 15 instead of
  // 5.
  RequireWithinLimit(static_cast<std::size_t>(count));
  return Text(static_cast<std::size_t>(count), static_cast<char>(code));
}

Text Space(long count) { return StringOf(count, ' '); }

Text Left(const Text& text, long count) {
  RequireNotNegative(count);
  return text.substr(0, Clamp(count, text));
}

Text Right(const Text& text, long count) {
  RequireNotNegative(count);
  const std::size_t n = Clamp(count, text);
  return text.substr(text.size() - n);
}

Text Mid(const Text& text, long start, long count) {
  if (start < 1) RaiseRunError(error::kIllegalCall);
  RequireNotNegative(count);
  const auto from = static_cast<std::size_t>(start - 1);
  // A start past the end yields an empty text; without this test substr would throw once the start
  // lies beyond the size.
  if (from >= text.size()) return Text();
  return text.substr(from, static_cast<std::size_t>(count));
}

Text Mid(const Text& text, long start) { return Mid(text, start, static_cast<long>(kTextLimit)); }

Text Join(const Text& first, const Text& second) {
  RequireWithinLimit(first.size() + second.size());
  return first + second;
}

long Length(const Text& text) { return static_cast<long>(text.size()); }

long Instr(long start, const Text& text, const Text& pattern) {
  if (start < 1) RaiseRunError(error::kIllegalCall);
  const auto from = static_cast<std::size_t>(start - 1);
  // A start just past the last character is still searched, so an empty pattern is found there:
  // start 4 in "abc" returns 4, start 5 returns 0.
  if (from > text.size()) return 0;
  const std::size_t found = text.find(pattern, from);
  return found == Text::npos ? 0 : static_cast<long>(found) + 1;
}

std::uint8_t UpperCaseByte(std::uint8_t byte) {
  if (byte >= 'a' && byte <= 'z') return static_cast<std::uint8_t>(byte - 0x20);
  switch (byte) {
    case 0x84:
      return 0x8E;  // ä
    case 0x94:
      return 0x99;  // ö
    case 0x81:
      return 0x9A;  // ü
    case 0x82:
      return 0x90;  // é
    case 0xA4:
      return 0xA5;  // ñ
    case 0x86:
      return 0x8F;  // å
    case 0x87:
      return 0x80;  // ç
    default:
      return byte;
  }
}

Text UpperCase(const Text& text) {
  Text upper = text;
  for (char& c : upper) c = static_cast<char>(UpperCaseByte(static_cast<std::uint8_t>(c)));
  return upper;
}

Text NumberText(long value) {
  const Text sign = value < 0 ? "-" : " ";
  // Negating in unsigned arithmetic gives the lowest long its magnitude, where -value would
  // overflow.
  const unsigned long magnitude =
      value < 0 ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
  return sign + std::to_string(magnitude) + " ";
}

Text Cp437(std::string_view utf8) {
  Text out;
  while (!utf8.empty()) {
    const char32_t codePoint = TakeUtf8(utf8);
    const auto byte = Cp437FromUnicode(codePoint);
    if (!byte) throw std::invalid_argument("no such character in code page 437");
    out.push_back(static_cast<char>(*byte));
  }
  return out;
}

}  // namespace zcg
