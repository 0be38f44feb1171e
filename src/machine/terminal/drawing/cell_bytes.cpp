/*
 * Turns cell contents and cursor styles into terminal bytes, appending to the caller's string or
 * returning a new one.
 */
#include "machine/terminal/drawing/cell_bytes.h"

#include "console/ports/code_page_437.h"

namespace zcg::terminal {

void AppendCharacters(std::string& out, const DisplayCell& cell) {
  // An empty cell still has to cover its column; the loop below then stops at once.
  if (cell.chars[0] == 0) out += ' ';
  for (const char32_t c : cell.chars) {
    if (c == 0) break;
    if (c == kUkSetHash)
      out += "\x1b(A#\x1b(B";  // G0 holds ASCII wherever cells are drawn
    else
      AppendUtf8(out, c);
  }
}

// 1/2 block, 3/4 underline, 5/6 bar; odd numbers blink.
std::string CursorStyleSequence(const std::optional<CursorStyle>& style) {
  if (!style) return "\x1b[0 q";
  const int base = style->shape == CursorShapeKind::kBlock       ? 1
                   : style->shape == CursorShapeKind::kUnderline ? 3
                                                                 : 5;
  // A steady bar is 5 + 1 = 6.
  return "\x1b[" + std::to_string(base + (style->blinking ? 0 : 1)) + " q";
}

}  // namespace zcg::terminal
