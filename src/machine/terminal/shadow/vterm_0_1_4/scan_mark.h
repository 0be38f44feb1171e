#pragma once
#include <cstdint>
#include <string>
#include <vector>

// What the output scanner tells the skip about the output it passed on, and
// where its listeners put what they find.
namespace zcg::terminal {

inline constexpr std::uint64_t kNowhere = ~std::uint64_t{0};

struct ScanMark {
  enum Kind : std::uint8_t {
    // From `at` on, plain text (printable characters but combining marks,
    // CR, TAB, SGR, and LF where no wrap can be pending: with no text since
    // the last CR) in a state in which it may scroll its region by unparsed:
    // a scrolling region as wide as the screen, autowrap on, insert and
    // new-line modes off, G0 holding ASCII (or what it held at the start)
    // and shifted in, no string open, the parser between sequences, and no
    // single shift ever seen, after which what libvterm's decoders hold is
    // not known. `other`: the region's rows (see RegionRows).
    kPlainBegins,
    // At `at` begins what is not plain text.
    kPlainEnds,
    // A line feed at `at` in plain text; `other`: the carriage return before
    // the last ASCII character before it (kNowhere if none since plain text
    // began), the latest point from which what follows up to here is known to
    // draw the same whatever came before.
    kLineFeed,
    // An SGR sequence from `at` to `other`, with the font the scanner selects
    // after it; `resets`: it begins by resetting the pen, so that nothing
    // before it counts for the pen.
    kSgr,
    // Once parsed up to `at`, the emulator is to carry out a soft reset.
    kSoftReset,
    // From `at` on, the pen's colours were named as `other` tells, in
    // PaletteForm bits; what comes before `at` was drawn with the form the
    // mark before named.
    kPenForm,
    // From `at` on, the pen's underline colour is `other`, packed as
    // UnderlineColour says.
    kPenUnderline,
  };
  Kind kind = kPlainBegins;
  bool resets = false;
  std::uint64_t at = 0;
  std::uint64_t other = 0;
  friend bool operator==(const ScanMark&, const ScanMark&) = default;
};

// The scrolling region's first row and the row past its last, packed in a
// kPlainBegins mark's `other`.
constexpr std::uint64_t PackRegionRows(int top, int bottom) {
  return static_cast<std::uint64_t>(top) << 32 | static_cast<std::uint32_t>(bottom);
}
struct RegionRows {
  int top = 0;
  int bottom = 0;
  static constexpr RegionRows Of(std::uint64_t packed) {
    return {static_cast<int>(packed >> 32), static_cast<int>(packed & 0xFFFFFFFFu)};
  }
};

// Which of the pen's colours were named by their number in the 256-colour
// palette (38;5;n, 48;5;n) rather than by SGR 30-37, 90-97, 40-47 or
// 100-107. libvterm 0.1.4 keeps colours 0 to 15 the same either way, and
// terminals do not all show them so: many brighten bold text only in the
// first form. An RGB colour is never named by number: with the colons below,
// the same bit tells it was written without ITU T.416's colour space
// (38:2:r:g:b), which libvterm 0.1.4 keeps alike with 38:2::r:g:b.
enum PaletteForm : std::uint8_t { kForegroundByNumber = 1, kBackgroundByNumber = 2 };
// Beside them, above an underline colour's bits: the double underline was
// written as SGR 21, which libvterm 0.1.4 keeps alike with 4:2.
inline constexpr std::uint8_t kUnderlineBy21 = 1u << 5;
// And the foreground's and background's colour written with colons: in the
// forms ITU T.416 gives (38:5:n, 38:2::r:g:b), or without the colour space
// (see PaletteForm).
inline constexpr std::uint8_t kForegroundColons = 1u << 6;
inline constexpr std::uint8_t kBackgroundColons = 1u << 7;

// An underline's colour (SGR 58), which libvterm 0.1.4 is not given, as the
// pen or a cell holds it: 0 for none; else its kind, whether it was written
// with colons (58:5:n, 58:2::r:g:b) or semicolons, and in the top 24 bits
// its index or its red, green and blue. The two low bits stay clear, for
// PaletteForm's beside it. The kind no colour has otherwise is RGB written
// with colons but without the colour space (58:2:r:g:b).
namespace underline_colour {
inline constexpr std::uint32_t kIndexed = 1u << 2;
inline constexpr std::uint32_t kRgb = 2u << 2;
inline constexpr std::uint32_t kRgbWithoutColourSpace = 3u << 2;  // with kColons
inline constexpr std::uint32_t kKinds = 3u << 2;
inline constexpr std::uint32_t kColons = 1u << 4;
constexpr std::uint32_t Indexed(std::uint32_t index, bool colons) {
  return kIndexed | (colons ? kColons : 0) | (index & 0xFF) << 8;
}
// `withoutColourSpace` only with `colons`.
constexpr std::uint32_t Rgb(std::uint32_t red, std::uint32_t green, std::uint32_t blue, bool colons,
                            bool withoutColourSpace = false) {
  return (colons && withoutColourSpace ? kRgbWithoutColourSpace : kRgb) | (colons ? kColons : 0) |
         (red & 0xFF) << 24 | (green & 0xFF) << 16 | (blue & 0xFF) << 8;
}
}  // namespace underline_colour

// Where one scan puts the output and the marks, for every listener.
struct ScanSink {
  std::string* out = nullptr;
  std::vector<ScanMark>* marks = nullptr;
};

}  // namespace zcg::terminal
