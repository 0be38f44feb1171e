#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "console/ports/video_port.h"

// What one cell of a terminal shows, in the terms a terminal understands:
// Unicode characters, colours of three kinds and SGR attributes. The hosted
// screen is read into these cells, and the renderer writes them out.
namespace zcg::terminal {

struct Colour {
  enum Kind : std::uint8_t { kDefault, kIndexed, kRgb };
  Kind kind = kDefault;
  std::uint8_t index = 0;                     // kIndexed: 0-255
  std::uint8_t red = 0, green = 0, blue = 0;  // kRgb
  // kIndexed 0-15: named by its number in the 256-colour palette (38;5;n,
  // 48;5;n) rather than by SGR 30-37, 90-97, 40-47 or 100-107. Terminals do
  // not all show the two alike: many brighten bold text only in the second.
  bool byNumber = false;
  // kIndexed or kRgb: written with colons (38:5:n, 38:2::r:g:b), as the
  // application wrote it; st and others drop a sequence that holds one.
  bool colons = false;
  // kRgb written with colons but without ITU T.416's colour space
  // (38:2:r:g:b), as many applications write it. Some terminals read only
  // one of the two colon forms, so each goes back as it came.
  bool withoutColourSpace = false;
  friend bool operator==(const Colour&, const Colour&) = default;

  static constexpr Colour Indexed(std::uint8_t i) { return {kIndexed, i, 0, 0, 0}; }
  static constexpr Colour Numbered(std::uint8_t i) { return {kIndexed, i, 0, 0, 0, i < 16}; }
  static constexpr Colour Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return {kRgb, 0, r, g, b};
  }
};

struct CellStyle {
  Colour foreground;
  Colour background;
  bool bold = false;
  bool italic = false;
  bool blink = false;
  bool reverse = false;
  bool strike = false;
  bool faint = false;
  bool conceal = false;  // shown as blanks in its colours
  bool overline = false;
  std::uint8_t underline = 0;  // 0 none, 1 single, 2 double, 3 curly
  // SGR 58, the underline's own colour; written with colons (58:5:n,
  // 58:2::r:g:b, or 58:2:r:g:b where the colour is withoutColourSpace) or
  // semicolons, as the application wrote it.
  Colour underlineColour;
  bool underlineColons = false;
  // A double underline written as SGR 21, not 4:2: terminals that know only
  // one of the two forms read the other as something else.
  bool underlineBy21 = false;
  friend bool operator==(const CellStyle&, const CellStyle&) = default;
};

inline constexpr int kMaxCharsPerCell = 6;

// A cell's character that stands for "#" written in the UK set, which
// terminals show as "£" or as "#" (tmux, kitty, alacritty and st do not know
// the set): given back as it came, in that set, it shows as it did. A
// noncharacter, which no text holds.
inline constexpr char32_t kUkSetHash = 0xFDD0;
inline constexpr std::string_view kUkSetHashUtf8 = "\xEF\xB7\x90";

// Invariant of a row of cells: a cell of width 2 is followed by one of
// width 0, its right half, and a cell of width 0 follows one of width 2.
struct DisplayCell {
  std::array<char32_t, kMaxCharsPerCell> chars{};  // chars[0] == 0: a blank
  std::uint8_t width = 1;                          // 1, 2, or 0 for a right half
  CellStyle style;
  friend bool operator==(const DisplayCell&, const DisplayCell&) = default;
};

inline constexpr int kCells = kRows * kColumns;
using DisplayCells = std::vector<DisplayCell>;  // kCells, row-major

inline constexpr int CellIndex(int row0, int column0) { return row0 * kColumns + column0; }

enum class CursorShapeKind : std::uint8_t { kBlock, kUnderline, kBar };

// A cursor style as DECSCUSR sets it.
struct CursorStyle {
  CursorShapeKind shape = CursorShapeKind::kBlock;
  bool blinking = true;
  friend bool operator==(const CursorStyle&, const CursorStyle&) = default;
};

// Where the terminal's cursor is to stand after a frame, 0-based. No style
// means the terminal's own default, which is never overridden needlessly.
struct TerminalCursor {
  int row = 0;
  int column = 0;
  bool visible = false;
  std::optional<CursorStyle> style;
  friend bool operator==(const TerminalCursor&, const TerminalCursor&) = default;
};

// One picture of the 80 x 25 screen as the terminal is to show it.
struct Frame {
  DisplayCells cells = DisplayCells(kCells);
  TerminalCursor cursor;
};

}  // namespace zcg::terminal
