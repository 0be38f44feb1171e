/*
 * Turns a screen picture, or its state alone, into bytes and back into a value that has passed
 * every check here. The Put and Get functions form pairs that must walk the same fields in the
 * same order, since nothing in the bytes names a field. Writing checks nothing; each Get moves the
 * view past what it read and answers false on the first bad value, and the decoders then drop the
 * half-filled result. The state goes first because its size bounds the positions after it and
 * shapes the grid. Modes follow, then the cells, each style written only where it differs from the
 * cell before.
 */
#include "machine/terminal/wire/picture_codec.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "machine/terminal/wire/message_pipe.h"

namespace zcg::terminal {
namespace {

using wire::Get;
using wire::Put;

// A truth value is a byte of 0 or 1.
void PutBool(std::string& out, bool value) { Put(out, static_cast<std::uint8_t>(value)); }

// A byte from 2 to 255 is refused, and `value` is then left as it was.
bool GetBool(std::string_view& in, bool& value) {
  std::uint8_t byte = 0;
  if (!Get(in, byte) || byte > 1) return false;
  value = byte == 1;
  return true;
}

// Always 32 bits, in the machine's own byte order, because Put copies the memory as it is.
void PutInt(std::string& out, int value) { Put(out, static_cast<std::int32_t>(value)); }

// A whole number from `low` to `high`.
bool GetInt(std::string_view& in, int& value, int low, int high) {
  // The range is checked before the number is stored, so a caller can use `value` at once as a
  // bound for the next field, as `rows - 1` is for the cursor's row.
  std::int32_t number = 0;
  if (!Get(in, number) || number < low || number > high) return false;
  value = number;
  return true;
}

// The kind, with the high bit for a colour named by its number.
constexpr std::uint8_t kByNumber = 0x80;
// These flags share a byte with the kind, so no kind may ever need the bits from 0x20 up.
constexpr std::uint8_t kColons = 0x40;  // written with colons
constexpr std::uint8_t kWithoutColourSpace = 0x20;

// A flag is written only for a kind that can carry it, so a stray `byNumber` on an RGB colour is
// dropped here, not sent and refused. What follows the first byte depends on the kind: nothing for
// the default colour, the index, or red, green and blue.
void PutColour(std::string& out, const Colour& colour) {
  const bool byNumber = colour.kind == Colour::kIndexed && colour.byNumber;
  const bool colons = colour.kind != Colour::kDefault && colour.colons;
  const bool bare = colour.kind == Colour::kRgb && colour.withoutColourSpace;
  Put(out, static_cast<std::uint8_t>(colour.kind | (byNumber ? kByNumber : 0) |
                                     (colons ? kColons : 0) | (bare ? kWithoutColourSpace : 0)));
  if (colour.kind == Colour::kIndexed) Put(out, colour.index);
  if (colour.kind != Colour::kRgb) return;
  Put(out, colour.red);
  Put(out, colour.green);
  Put(out, colour.blue);
}

bool GetColour(std::string_view& in, Colour& colour) {
  std::uint8_t kind = 0;
  if (!Get(in, kind)) return false;
  const bool byNumber = (kind & kByNumber) != 0;
  const bool colons = (kind & kColons) != 0;
  const bool bare = (kind & kWithoutColourSpace) != 0;
  // The flags must come off before the comparison below, or any of them would look like a kind
  // past kRgb. Other unknown bits stay in and are refused that way.
  kind &= static_cast<std::uint8_t>(~(kByNumber | kColons | kWithoutColourSpace));
  if (kind > Colour::kRgb || (byNumber && kind != Colour::kIndexed) ||
      (colons && kind == Colour::kDefault) || (bare && kind != Colour::kRgb))
    return false;
  // The caller may pass a colour copied from the cell before. Without this reset its old index or
  // components would survive in a colour that does not use them, and equal colours would compare
  // as different.
  colour = {};
  colour.kind = static_cast<Colour::Kind>(kind);
  colour.colons = colons;
  colour.withoutColourSpace = bare;
  // Index 3 by number passes with colons or without, and index 17 passes with colons when not by
  // number. Index 16 by number is refused, and so is index 3 with colons but not by number.
  if (colour.kind == Colour::kIndexed) {
    // The first 16 are written with colons only in the 256-colour form.
    if (!Get(in, colour.index) || (byNumber && colour.index >= 16) ||
        (colons && colour.index < 16 && !byNumber))
      return false;
    colour.byNumber = byNumber;
    return true;
  }
  if (colour.kind != Colour::kRgb) return true;
  return Get(in, colour.red) && Get(in, colour.green) && Get(in, colour.blue);
}

// Bold and faint together give 1 | 32 = 33. All eight bits are taken, so any value of this byte is
// a legal one and GetStyle has nothing to check in it; a ninth flag would need another byte.
std::uint8_t FlagsOf(const CellStyle& style) {
  return static_cast<std::uint8_t>(style.bold | style.italic << 1 | style.blink << 2 |
                                   style.reverse << 3 | style.strike << 4 | style.faint << 5 |
                                   style.conceal << 6 | style.overline << 7);
}

// The mirror of FlagsOf. It clears flags as well as setting them, which matters because a cell's
// style starts as a copy of its neighbour's.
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

void PutStyle(std::string& out, const CellStyle& style) {
  PutColour(out, style.foreground);
  PutColour(out, style.background);
  Put(out, FlagsOf(style));
  // The underline's kind sits in the low six bits. A kind of 2 written as 21, with a colon-form
  // colour, is 2 | 0x40 | 0x80 = 0xC2.
  Put(out, static_cast<std::uint8_t>(style.underline | (style.underlineBy21 ? 0x40 : 0) |
                                     (style.underlineColons ? 0x80 : 0)));
  PutColour(out, style.underlineColour);
}

// Beyond the fields one by one, this refuses combinations that contradict each other. The
// underline colour may not carry `byNumber` or `colons` itself: its colon form is held in
// `underlineColons` alone.
bool GetStyle(std::string_view& in, CellStyle& style) {
  std::uint8_t flags = 0;
  std::uint8_t underline = 0;
  if (!GetColour(in, style.foreground) || !GetColour(in, style.background) || !Get(in, flags) ||
      !Get(in, underline) || (underline & 0x3F) > 3 || !GetColour(in, style.underlineColour) ||
      style.underlineColour.byNumber || style.underlineColour.colons)
    return false;
  style.underline = underline & 0x3F;
  style.underlineBy21 = (underline & 0x40) != 0;
  if (style.underlineBy21 && style.underline != 2) return false;
  style.underlineColons = (underline & 0x80) != 0;
  SetFlags(style, flags);
  // Only the colon form has a colour space to leave out.
  if ((style.foreground.withoutColourSpace && !style.foreground.colons) ||
      (style.background.withoutColourSpace && !style.background.colons) ||
      (style.underlineColour.withoutColourSpace && !style.underlineColons))
    return false;
  // With the default underline colour there is no colour that could have been written with colons,
  // so the flag must be off.
  return style.underlineColour.kind != Colour::kDefault || !style.underlineColons;
}

// What a cell may hold is what the renderer writes out as it is: a code
// point of Unicode that no terminal takes for a control. A C0 or C1 control,
// DEL or ESC there would reach the real terminal as one, and the shadow's
// emulator acts on those and never puts them in a cell.
bool IsPrintable(std::uint32_t c) {
  // At the edges, 0x1F is refused and 0x20 passes, 0x7E passes and 0x7F is refused, 0x9F is
  // refused and 0xA0 passes. Zero counts as a control too.
  const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
  const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
  return !control && !surrogate && c <= 0x10FFFF;
}

// Seven bits a byte, the low ones first, the top bit set on all but the
// last: most characters take one byte, none more than three.
void PutCharacter(std::string& out, std::uint32_t c) {
  // U+4E2D goes out as AD 9C 01: the low seven bits 0x2D with the top bit set, the next seven 0x1C
  // likewise, then the 1 that is left.
  for (; c >= 0x80; c >>= 7) out.push_back(static_cast<char>((c & 0x7F) | 0x80));
  out.push_back(static_cast<char>(c));
}

// Shifts of 0, 7 and 14 allow three bytes; if the third still has its top bit set, the loop ends
// and the character is refused. `c` is stored before the check, so it means nothing when the
// answer is false.
bool GetCharacter(std::string_view& in, char32_t& c) {
  std::uint32_t value = 0;
  for (int shift = 0; shift <= 14; shift += 7) {
    std::uint8_t byte = 0;
    if (!Get(in, byte)) return false;
    value |= static_cast<std::uint32_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) {
      c = value;
      return IsPrintable(value);
    }
  }
  return false;
}

// A cell is a byte of how many characters it holds (bits 0-2), its width
// (bits 3-4) and whether its style differs from the cell before it (bit 5),
// then the characters, then that style. Most of a screen is blanks and runs
// of one style: a byte or two a cell.
constexpr std::uint8_t kCountBits = 7;
constexpr int kWidthShift = 3;
// A width-1 cell with no characters and an unchanged style is 0x08. A wide cell with one character
// and a new style is 1 | 2 << 3 | 0x20 = 0x31.
constexpr std::uint8_t kWidthBits = 3 << kWidthShift;
constexpr std::uint8_t kStyleFollows = 1 << 5;

void PutCell(std::string& out, const DisplayCell& cell, const CellStyle& before) {
  // Characters count up to the first zero; with no zero the search ends at the array's end and the
  // count is its full size. Three bits hold it, so kMaxCharsPerCell may not grow past 7.
  const auto count = static_cast<std::uint8_t>(
      std::find(cell.chars.begin(), cell.chars.end(), char32_t{0}) - cell.chars.begin());
  const bool styled = cell.style != before;
  Put(out,
      static_cast<std::uint8_t>(count | cell.width << kWidthShift | (styled ? kStyleFollows : 0)));
  for (std::uint8_t i = 0; i < count; ++i) PutCharacter(out, cell.chars[i]);
  if (styled) PutStyle(out, cell.style);
}

// Only the characters counted are stored, the others keeping what they held, so `cell` must come
// in fresh, as it does from the new grid in DecodePicture.
bool GetCell(std::string_view& in, DisplayCell& cell, const CellStyle& before) {
  std::uint8_t head = 0;
  if (!Get(in, head) || (head & ~(kCountBits | kWidthBits | kStyleFollows)) != 0) return false;
  const int count = head & kCountBits;
  cell.width = static_cast<std::uint8_t>((head & kWidthBits) >> kWidthShift);
  // The count is checked before it indexes `chars`. Two bits can also say width 3, which no cell
  // has.
  if (count > kMaxCharsPerCell || cell.width > 2 || (cell.width == 0 && count > 0)) return false;
  for (int i = 0; i < count; ++i)
    if (!GetCharacter(in, cell.chars[static_cast<std::size_t>(i)])) return false;
  cell.style = before;
  return (head & kStyleFollows) == 0 || GetStyle(in, cell.style);
}

// A width-2 cell is followed by its width-0 right half, and only it.
bool RowHolds(std::span<const DisplayCell> row) {
  // Comparing the two truths catches both faults at once: widths 2 1 fail for the missing right
  // half, 1 0 for a half with nothing wide before it. A row ending in 2 has no next column to show
  // the fault, hence the second check.
  for (std::size_t column = 0; column < row.size(); ++column) {
    const bool afterWide = column > 0 && row[column - 1].width == 2;
    if ((row[column].width == 0) != afterWide) return false;
    if (row[column].width == 2 && column + 1 == row.size()) return false;
  }
  return true;
}

// What ESC and a set's intermediate may be followed by: up to two more
// intermediates, and a final byte.
bool IsDesignation(std::string_view set) {
  // Emptiness must be ruled out first, since `back()` and `end() - 1` need a character. "B" and
  // "%5" pass; "B%" does not, as % is no final byte.
  if (set.empty() || set.size() > 3) return false;
  const auto final = static_cast<unsigned char>(set.back());
  return final >= 0x30 && final <= 0x7E &&
         std::all_of(set.begin(), set.end() - 1, [](char c) { return c >= 0x20 && c <= 0x2F; });
}

// Off, or one the terminal knows.
bool OffOrOneOf(int value, const int (&modes)[4]) {
  // The parameter's type fixes the table at four entries, so a table of another length does not
  // compile here.
  return value == 0 || std::find(std::begin(modes), std::end(modes), value) != std::end(modes);
}

void PutState(std::string& out, const ScreenState& state) {
  PutInt(out, state.rows);
  PutInt(out, state.columns);
  PutInt(out, state.cursorRow);
  PutInt(out, state.cursorColumn);
  PutBool(out, state.cursorVisible);
  // Shape and blinking are written even when there is no style, so that the fields before the
  // character sets always take the same number of bytes.
  PutBool(out, state.cursorStyle.has_value());
  const CursorStyle style = state.cursorStyle.value_or(CursorStyle{});
  Put(out, static_cast<std::uint8_t>(style.shape));
  PutBool(out, style.blinking);
  PutBool(out, state.pendingWrap);
  PutBool(out, state.autowrap);
  PutBool(out, state.insert);
  PutBool(out, state.newLine);
  PutBool(out, state.origin);
  PutBool(out, state.reverseScreen);
  PutBool(out, state.leftRightMarginMode);
  PutBool(out, state.betweenSequences);
  PutInt(out, state.top);
  PutInt(out, state.bottom);
  PutInt(out, state.left);
  PutInt(out, state.right);
  Put(out, static_cast<std::uint8_t>(state.gl));
  // Sets vary in length, so each has its length in a byte before it.
  for (const std::string& set : state.charsets) {
    Put(out, static_cast<std::uint8_t>(set.size()));
    out.append(set);
  }
  PutStyle(out, state.pen);
  Put(out, state.positionRequests);
  PutInt(out, static_cast<int>(state.sizedLines.size()));
  for (const SizedLine& line : state.sizedLines) {
    PutInt(out, line.row);
    Put(out, static_cast<std::uint8_t>(line.size));
  }
}

// At most one a row, top to bottom.
bool GetSizedLines(std::string_view& in, ScreenState& state) {
  int count = 0;
  // Bounding the count by the rows comes before the resize, so bad bytes cannot ask for a huge
  // allocation.
  if (!GetInt(in, count, 0, state.rows)) return false;
  state.sizedLines.resize(static_cast<std::size_t>(count));
  // `next` is the lowest row still allowed. After row 2 it is 3, so a second row 2 is refused;
  // after the last row the range is empty and nothing more fits.
  int next = 0;
  for (SizedLine& line : state.sizedLines) {
    std::uint8_t size = 0;
    if (!GetInt(in, line.row, next, state.rows - 1) || !Get(in, size) ||
        size < SizedLine::kDoubleWidth || size > SizedLine::kDoubleBottom)
      return false;
    line.size = static_cast<SizedLine::Size>(size);
    next = line.row + 1;
  }
  return true;
}

// The long condition runs left to right, and each bound is read before the field that uses it.
// With 7 rows the cursor's row may be 0 to 6, and with `top` at 4 `bottom` may be 4 to 6. Moving a
// field means moving it in PutState too.
bool GetState(std::string_view& in, ScreenState& state) {
  bool hasStyle = false, blinking = false;
  std::uint8_t shape = 0, gl = 0;
  if (!GetInt(in, state.rows, 1, kMostRows) || !GetInt(in, state.columns, 1, kMostColumns) ||
      !GetInt(in, state.cursorRow, 0, state.rows - 1) ||
      !GetInt(in, state.cursorColumn, 0, state.columns - 1) || !GetBool(in, state.cursorVisible) ||
      !GetBool(in, hasStyle) || !Get(in, shape) ||
      shape > static_cast<std::uint8_t>(CursorShapeKind::kBar) || !GetBool(in, blinking) ||
      !GetBool(in, state.pendingWrap) || !GetBool(in, state.autowrap) ||
      !GetBool(in, state.insert) || !GetBool(in, state.newLine) || !GetBool(in, state.origin) ||
      !GetBool(in, state.reverseScreen) || !GetBool(in, state.leftRightMarginMode) ||
      !GetBool(in, state.betweenSequences) || !GetInt(in, state.top, 0, state.rows - 1) ||
      !GetInt(in, state.bottom, state.top, state.rows - 1) ||
      !GetInt(in, state.left, 0, state.columns - 1) ||
      !GetInt(in, state.right, state.left, state.columns - 1) || !Get(in, gl) || gl > 3)
    return false;
  // Without a style the shape and blinking have still been checked, but they are dropped and the
  // optional stays empty.
  if (hasStyle) state.cursorStyle = CursorStyle{static_cast<CursorShapeKind>(shape), blinking};
  state.gl = gl;
  for (std::string& set : state.charsets) {
    std::uint8_t length = 0;
    // The length is held against what is left before the view is cut, because removing more than a
    // view holds is undefined.
    if (!Get(in, length) || length > in.size()) return false;
    set.assign(in.substr(0, length));
    in.remove_prefix(length);
    if (!IsDesignation(set)) return false;
  }
  return GetStyle(in, state.pen) && Get(in, state.positionRequests) && GetSizedLines(in, state);
}

void PutModes(std::string& out, const KeyModes& modes) {
  Put(out, static_cast<std::uint8_t>(modes.cursorKeys | modes.keypad << 1 |
                                     modes.bracketedPaste << 2 | modes.focusEvents << 3));
  PutInt(out, modes.mouseTracking);
  PutInt(out, modes.mouseEncoding);
  PutInt(out, modes.modifyOtherKeys);
}

bool GetModes(std::string_view& in, KeyModes& modes) {
  std::uint8_t flags = 0;
  // Four flags fill the low four bits, so above 15 an unknown bit is set. The two mouse fields
  // must also be in their tables: 1001 is within range but refused.
  if (!Get(in, flags) || flags > 15 || !GetInt(in, modes.mouseTracking, 0, 0xFFFF) ||
      !OffOrOneOf(modes.mouseTracking, kMouseModes) ||
      !GetInt(in, modes.mouseEncoding, 0, 0xFFFF) ||
      !OffOrOneOf(modes.mouseEncoding, kMouseEncodings) ||
      !GetInt(in, modes.modifyOtherKeys, 0, 0xFFFF))
    return false;
  modes.cursorKeys = flags & 1;
  modes.keypad = flags & 2;
  modes.bracketedPaste = flags & 4;
  modes.focusEvents = flags & 8;
  return true;
}

}  // namespace

ScreenPicture BlankPicture(int rows, int columns) {
  ScreenPicture picture;
  picture.grid = CellGrid(rows, columns);
  picture.state = BlankState(rows, columns);
  return picture;
}

ScreenState BlankState(int rows, int columns) {
  ScreenState state;
  state.rows = rows;
  state.columns = columns;
  // Margins are inclusive and count from 0, so a screen of 24 rows and 80 columns gets 23 and 79.
  state.bottom = rows - 1;
  state.right = columns - 1;
  return state;
}

// The size is written from `state` alone, never from the grid, so the two must agree or the reader
// finds too few cells or too many.
std::string EncodePicture(const ScreenPicture& picture) {
  std::string out;
  PutState(out, picture.state);
  PutModes(out, picture.modes);
  // Both ends start from a default style and carry it across row ends, so a cell can be read only
  // after all those before it.
  CellStyle before;
  for (const DisplayCell& cell : picture.grid.cells) {
    PutCell(out, cell, before);
    before = cell.style;
  }
  return out;
}

std::optional<ScreenPicture> DecodePicture(std::string_view in) {
  ScreenPicture picture;
  if (!GetState(in, picture.state) || !GetModes(in, picture.modes)) return std::nullopt;
  // The grid is made only now that GetState has held the size to kMostRows and kMostColumns.
  picture.grid = CellGrid(picture.state.rows, picture.state.columns);
  CellStyle before;
  for (DisplayCell& cell : picture.grid.cells) {
    if (!GetCell(in, cell, before)) return std::nullopt;
    before = cell.style;
  }
  if (!in.empty()) return std::nullopt;
  // Wide pairs are checked row by row once all cells are in, so no pair can run over a row's end.
  for (int row = 0; row < picture.grid.rows; ++row)
    if (!RowHolds(picture.grid.Row(row))) return std::nullopt;
  return picture;
}

std::string EncodeState(const ScreenState& state) {
  std::string out;
  PutState(out, state);
  return out;
}

// The state must use up all the bytes, so a whole picture given here is refused for its modes and
// cells left over.
std::optional<ScreenState> DecodeState(std::string_view in) {
  ScreenState state;
  if (!GetState(in, state) || !in.empty()) return std::nullopt;
  return state;
}

}  // namespace zcg::terminal
