#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace zcg {

// The glyph each code page 437 byte shows on the display, as a Unicode code
// point: 0x01-0x1F and 0x7F as their symbols, 0x00 and 0xFF as blanks.
extern const std::array<char32_t, 256> kCp437Glyphs;

// The byte whose glyph is `codePoint`; nothing when the code page lacks it.
// The blank maps to 0x20 and the no-break space to 0xFF.
std::optional<std::uint8_t> Cp437FromUnicode(char32_t codePoint);

void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace zcg
