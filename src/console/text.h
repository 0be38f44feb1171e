#pragma once
#include <cstdint>
#include <string>

namespace zcg {

// A counted byte string in code page 437, compared byte for byte.
using Text = std::string;

inline constexpr std::size_t kTextLimit = 32750;

// The text operations. Arguments out of range raise error 5; a result that
// would pass the text limit raises error 15.
Text Chr(int code);
Text StringOf(long count, int code);
Text Space(long count);
Text Left(const Text& text, long count);
Text Right(const Text& text, long count);
Text Mid(const Text& text, long start, long count);
Text Mid(const Text& text, long start);
Text Join(const Text& first, const Text& second);
long Length(const Text& text);
// 1-based position of `pattern` in `text` from `start` on; 0 when absent.
long Instr(long start, const Text& text, const Text& pattern);
// "a"-"z" and the seven accented letters of code page 437 to upper case.
Text UpperCase(const Text& text);
std::uint8_t UpperCaseByte(std::uint8_t byte);

// A number as the console prints it: a sign ("-", or a blank for none),
// the digits, and a blank after them.
Text NumberText(long value);

// Converts a UTF-8 literal to code page 437, so that box-drawing texts can be
// written as they look. Characters the code page lacks are a programming
// error and throw std::invalid_argument.
Text Cp437(std::string_view utf8);

}  // namespace zcg
