#pragma once
#include <vterm.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "machine/terminal/cells/display_cell.h"

// libvterm's own measure of a character, the one its screen places it by,
// and its test for a mark that joins the character before; not in its public
// header, but in the static library this program links.
extern "C" int vterm_unicode_width(std::uint32_t codepoint);
extern "C" int vterm_unicode_is_combining(std::uint32_t codepoint);

// libvterm's cells in this machine's terms.
namespace zcg::terminal {

Colour ColourOf(const VTermColor& colour, bool background);

// A right half of a wide character has width 0 and no characters.
DisplayCell DisplayCellOf(const VTermScreenCell& cell);

// libvterm keeps the two halves of a wide character apart: text written
// over one half leaves the other behind, and the row then reads as a narrow
// character that is wide (a stale right half after it) or a wide character
// that is narrow. A terminal erases the other half instead, and so must the
// screen shown, or every cell after it on the row would be drawn a column
// off. A right half takes its left half's colours. A character that
// cannot stand first in a cell (a combining mark, a control, a code beyond
// Unicode) is shown as a replacement character.
void MendRow(std::span<DisplayCell> row);

// The bytes libvterm's UTF-8 decoder takes for a character that begins with
// `lead` (0xC0 to 0xFD): five- and six-byte forms included.
int Utf8SequenceLength(unsigned char lead);

// How many bytes at the end of `bytes` begin a UTF-8 character that is not
// complete, as libvterm's decoder reads them. libvterm 0.1.4 decodes a
// character split between two writes as one or two replacement characters,
// the second moving the rest of the line a column on, so these bytes must
// wait for the rest before they are written.
std::size_t IncompleteUtf8Tail(std::string_view bytes);

}  // namespace zcg::terminal
