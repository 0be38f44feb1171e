#pragma once
#include <vterm.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "machine/terminal/cells/display_cell.h"

// Everything in this folder holds for libvterm 0.1.4 alone: the build takes
// no other (see CMakeLists.txt), and the header this is compiled against
// must be that one's too.
static_assert(VTERM_VERSION_MAJOR == 0 && VTERM_VERSION_MINOR == 1,
              "vterm.h is not libvterm 0.1's");
static_assert(std::string_view(ZCG_VTERM_VERSION) == "0.1.4", "pkg-config's libvterm is not 0.1.4");

// libvterm's own measure of a character, the one its screen places it by,
// and its test for a mark that joins the character before; not in its public
// header, but in the static library this program links.
extern "C" int vterm_unicode_width(std::uint32_t codepoint);
extern "C" int vterm_unicode_is_combining(std::uint32_t codepoint);

// libvterm's cells in this machine's terms.
namespace zcg::terminal {

Colour ColourOf(const VTermColor& colour, bool background);

// libvterm 0.1.4 drops SGR 2 (faint), 8 (conceal) and 53 (overline), so they
// are kept in the one part of its pen nothing here shows: the alternate font
// (SGR 10 to 19), as 10 plus the sum of these bits. The scanner selects that
// font after every SGR that leaves libvterm's another (see OutputScanner),
// and libvterm then carries the three with every cell it writes, moves,
// scrolls and erases, on both screens, and saves and restores them with the
// cursor. The application's own fonts are lost; nothing showed them anyway.
enum SideAttribute : std::uint8_t { kFaint = 1, kConceal = 2, kOverline = 4 };
void SetSideAttributes(CellStyle& style, int font);

// A right half of a wide character has width 0 and no characters. A cell
// nothing was written to, or that was erased, has none of the three above:
// libvterm 0.1.4 erases with the whole pen, a terminal with its colours
// only, and an overline would run across every erased row.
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
