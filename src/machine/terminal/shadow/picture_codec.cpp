/*
 * Turns a picture of the screen into a flat string of bytes and back. EncodePicture writes the
 * cursor, the modes, the bell and a cell count, then the cells one after another; DecodePicture
 * reads the same fields in the same order, so a change to one side needs its match in the other.
 * The reader takes nothing on faith: it checks ranges before it fills the picture, and how wide
 * cells pair up once all cells are in. A failed check yields nullopt, not a half-filled picture.
 */
#include "machine/terminal/shadow/picture_codec.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "machine/terminal/wire/message_pipe.h"

namespace zcg::terminal {
namespace {

using wire::Get;
using wire::Put;

// Index and components are written whatever the kind, so that a colour takes the same room in each
// cell and the reader needs no branches.
void PutColour(std::string& out, const Colour& colour) {
  Put(out, static_cast<std::uint8_t>(colour.kind));
  Put(out, colour.index);
  Put(out, colour.red);
  Put(out, colour.green);
  Put(out, colour.blue);
}

bool GetColour(std::string_view& in, Colour& colour) {
  std::uint8_t kind = 0;
  // The kind is checked while still a plain number; the cast below then cannot make a kind beyond
  // kRgb.
  if (!Get(in, kind) || kind > Colour::kRgb) return false;
  colour.kind = static_cast<Colour::Kind>(kind);
  return Get(in, colour.index) && Get(in, colour.red) && Get(in, colour.green) &&
         Get(in, colour.blue);
}

std::uint8_t FlagsOf(const CellStyle& style) {
  // One bit for each attribute, in the order SetFlags takes them apart: bold with strike gives 1 |
  // 16 = 17.
  return static_cast<std::uint8_t>(style.bold | style.italic << 1 | style.blink << 2 |
                                   style.reverse << 3 | style.strike << 4 | style.faint << 5 |
                                   style.conceal << 6 | style.overline << 7);
}

void SetFlags(CellStyle& style, std::uint8_t flags) {
  style.bold = flags & 1;
  style.italic = flags & 2;
  style.blink = flags & 4;
  style.reverse = flags & 8;
  style.strike = flags & 16;
  style.faint = flags & 32;
  style.conceal = flags & 64;
  style.overline = flags & 128;
}

constexpr std::uint8_t kKnownFlags = 255;

// Zero passes, as does all of Unicode but the surrogates, 0xD800 to 0xDFFF, which stand for no
// character of their own.
bool IsCharacter(char32_t c) { return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF); }

bool GetCell(std::string_view& in, DisplayCell& cell) {
  for (char32_t& c : cell.chars) {
    std::uint32_t value = 0;
    if (!Get(in, value) || !IsCharacter(value)) return false;
    c = value;
  }
  std::uint8_t flags = 0;
  if (!Get(in, cell.width) || cell.width > 2 || !GetColour(in, cell.style.foreground) ||
      !GetColour(in, cell.style.background) || !Get(in, flags) || (flags & ~kKnownFlags) != 0 ||
      !Get(in, cell.style.underline) || cell.style.underline > 3)
    return false;
  SetFlags(cell.style, flags);
  return true;
}

void PutCell(std::string& out, const DisplayCell& cell) {
  for (const char32_t c : cell.chars) Put(out, static_cast<std::uint32_t>(c));
  Put(out, cell.width);
  PutColour(out, cell.style.foreground);
  PutColour(out, cell.style.background);
  Put(out, FlagsOf(cell.style));
  Put(out, cell.style.underline);
}

// A width-2 cell is followed by its width-0 right half, and only it.
bool RowsHold(const DisplayCells& cells) {
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column) {
      const std::uint8_t width = cells[static_cast<std::size_t>(CellIndex(row, column))].width;
      const bool afterWide =
          column > 0 && cells[static_cast<std::size_t>(CellIndex(row, column - 1))].width == 2;
      // Both directions in one test: widths 1 2 0 1 hold, while 2 1 (half missing), 2 2 and a 0 in
      // column 0 do not. Since column 0 never counts as following a wide cell, a 2 at a row's end
      // needs the check below.
      if ((width == 0) != afterWide) return false;
      if (width == 2 && column == kColumns - 1) return false;
    }
  return true;
}

// Off, or one the terminal knows.
bool OffOrOneOf(int value, const int (&modes)[4]) {
  return value == 0 || std::find(std::begin(modes), std::end(modes), value) != std::end(modes);
}

}  // namespace

std::string EncodePicture(const ScreenPicture& picture) {
  std::string out;
  Put(out, static_cast<std::int32_t>(picture.cursor.row));
  Put(out, static_cast<std::int32_t>(picture.cursor.column));
  Put(out, static_cast<std::uint8_t>(picture.cursor.visible));
  Put(out, static_cast<std::uint8_t>(picture.cursor.style.has_value()));
  // Without a style the default one fills its two bytes, so that later fields stay at fixed
  // places; the flag before it tells the reader to leave the style unset.
  const CursorStyle style = picture.cursor.style.value_or(CursorStyle{});
  Put(out, static_cast<std::uint8_t>(style.shape));
  Put(out, static_cast<std::uint8_t>(style.blinking));
  const KeyModes& modes = picture.modes;
  // Bits 0 to 3; the reader refuses a value above 15.
  Put(out, static_cast<std::uint8_t>(modes.cursorKeys | modes.keypad << 1 |
                                     modes.bracketedPaste << 2 | modes.focusEvents << 3));
  Put(out, static_cast<std::int32_t>(modes.mouseTracking));
  Put(out, static_cast<std::int32_t>(modes.mouseEncoding));
  Put(out, static_cast<std::int32_t>(modes.modifyOtherKeys));
  Put(out, static_cast<std::uint8_t>(picture.bell));
  Put(out, static_cast<std::uint32_t>(picture.cells.size()));
  for (const DisplayCell& cell : picture.cells) PutCell(out, cell);
  return out;
}

std::optional<ScreenPicture> DecodePicture(std::string_view in) {
  ScreenPicture picture;
  std::int32_t row = 0, column = 0, mouse = 0, encoding = 0, modifyKeys = 0;
  std::uint8_t visible = 0, hasStyle = 0, shape = 0, blinking = 0, modeFlags = 0, bell = 0;
  std::uint32_t count = 0;
  if (!Get(in, row) || !Get(in, column) || !Get(in, visible) || !Get(in, hasStyle) ||
      !Get(in, shape) || !Get(in, blinking) || !Get(in, modeFlags) || !Get(in, mouse) ||
      !Get(in, encoding) || !Get(in, modifyKeys) || !Get(in, bell) || !Get(in, count))
    return std::nullopt;
  // Checked before anything is stored, so the casts and conversions below only meet values in
  // range. Shape and blinking must be valid even when the style flag is 0. The count has to be
  // exactly kCells: it guards the layout and does not size anything.
  if (row < 0 || row >= kRows || column < 0 || column >= kColumns || visible > 1 || hasStyle > 1 ||
      shape > static_cast<std::uint8_t>(CursorShapeKind::kBar) || blinking > 1 || modeFlags > 15 ||
      !OffOrOneOf(mouse, kMouseModes) || !OffOrOneOf(encoding, kMouseEncodings) || modifyKeys < 0 ||
      modifyKeys > 0xFFFF || bell > 1 || count != static_cast<std::uint32_t>(kCells))
    return std::nullopt;
  picture.cursor.row = row;
  picture.cursor.column = column;
  picture.cursor.visible = visible;
  if (hasStyle)
    picture.cursor.style = CursorStyle{static_cast<CursorShapeKind>(shape), blinking == 1};
  picture.modes.cursorKeys = modeFlags & 1;
  picture.modes.keypad = modeFlags & 2;
  picture.modes.bracketedPaste = modeFlags & 4;
  picture.modes.focusEvents = modeFlags & 8;
  picture.modes.mouseTracking = mouse;
  picture.modes.mouseEncoding = encoding;
  picture.modes.modifyOtherKeys = modifyKeys;
  picture.bell = bell;
  for (DisplayCell& cell : picture.cells)
    if (!GetCell(in, cell)) return std::nullopt;
  // Bytes left over are refused as well as missing ones, so a picture has to fill its message
  // exactly. The pairing of wide cells can only be judged here, with the neighbours read.
  if (!in.empty() || !RowsHold(picture.cells)) return std::nullopt;
  return picture;
}

}  // namespace zcg::terminal
