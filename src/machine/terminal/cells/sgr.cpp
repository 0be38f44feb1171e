/*
 * Turns the step from one cell style to another into SGR escape sequences. Differences compares
 * two styles and lists the codes as separate strings; the functions after it frame that list,
 * joined by semicolons or with a sequence for each code, and weigh it against a reset. A reset is
 * treated as a pen equal to CellStyle{}, so a rebuild is the differences from that. No state is
 * kept between calls, so `from` must be the pen the terminal really has.
 */
#include "machine/terminal/cells/sgr.h"

#include <vector>

namespace zcg::terminal {
namespace {

using Codes = std::vector<std::string>;

// `base` 30 for the foreground, 40 for the background.
std::string ColourCode(const Colour& colour, int base) {
  if (colour.colons && colour.kind == Colour::kRgb)
    return std::to_string(base + 8) + (colour.withoutColourSpace ? ":2:" : ":2::") +
           std::to_string(colour.red) + ":" + std::to_string(colour.green) + ":" +
           std::to_string(colour.blue);
  // An index under 16 that is not byNumber skips this even with colons set, since the short codes
  // below have no colon form.
  if (colour.colons && colour.kind == Colour::kIndexed && (colour.index >= 16 || colour.byNumber))
    return std::to_string(base + 8) + ":5:" + std::to_string(colour.index);
  switch (colour.kind) {
    case Colour::kDefault:
      return std::to_string(base + 9);
    case Colour::kRgb:
      return std::to_string(base + 8) + ";2;" + std::to_string(colour.red) + ";" +
             std::to_string(colour.green) + ";" + std::to_string(colour.blue);
    case Colour::kIndexed:
      break;
  }
  if (colour.index < 8 && !colour.byNumber) return std::to_string(base + colour.index);
  // The bright colours start 60 above the plain ones: index 11 gives 30 + 60 + 11 - 8 = 93 as a
  // foreground and 103 as a background.
  if (colour.index < 16 && !colour.byNumber) return std::to_string(base + 60 + colour.index - 8);
  return std::to_string(base + 8) + ";5;" + std::to_string(colour.index);
}

// SGR 58 has no short codes, so index 9 is 58;5;9. The separator comes from `colons`, not from
// colour.colons.
std::string UnderlineColourCode(const Colour& colour, bool colons) {
  const char* const by = colons ? ":" : ";";
  switch (colour.kind) {
    case Colour::kDefault:
      return "59";
    case Colour::kIndexed:
      return std::string("58") + by + "5" + by + std::to_string(colour.index);
    case Colour::kRgb:
      break;
  }
  const char* const space = !colons ? ";" : colour.withoutColourSpace ? ":" : "::";
  return std::string("58") + by + "2" + space + std::to_string(colour.red) + by +
         std::to_string(colour.green) + by + std::to_string(colour.blue);
}

std::string UnderlineCode(const CellStyle& style) {
  switch (style.underline) {
    case 0:
      return "24";
    case 1:
      return "4";
    case 2:
      return style.underlineBy21 ? "21" : "4:2";
    default:
      return "4:3";
  }
}

// Codes that change each attribute on which `from` and `to` differ.
Codes Differences(const CellStyle& from, const CellStyle& to) {
  Codes codes;
  auto flag = [&codes](bool was, bool is, const char* on, const char* off) {
    if (was != is) codes.emplace_back(is ? on : off);
  };
  // Bold and faint have one code to end them both: ending either ends the
  // two, and the one that stays comes back.
  if ((from.bold && !to.bold) || (from.faint && !to.faint)) {
    codes.emplace_back("22");
    if (to.bold) codes.emplace_back("1");
    if (to.faint) codes.emplace_back("2");
  } else {
    // Neither attribute ends on this path, so only the on codes can come out.
    flag(from.bold, to.bold, "1", "22");
    flag(from.faint, to.faint, "2", "22");
  }
  flag(from.italic, to.italic, "3", "23");
  if (from.underline != to.underline || from.underlineBy21 != to.underlineBy21)
    codes.push_back(UnderlineCode(to));
  flag(from.blink, to.blink, "5", "25");
  flag(from.reverse, to.reverse, "7", "27");
  flag(from.conceal, to.conceal, "8", "28");
  flag(from.strike, to.strike, "9", "29");
  flag(from.overline, to.overline, "53", "55");
  // Equality covers byNumber, colons and withoutColourSpace too, so the same colour in another
  // form is written again.
  if (from.foreground != to.foreground) codes.push_back(ColourCode(to.foreground, 30));
  if (from.background != to.background) codes.push_back(ColourCode(to.background, 40));
  if (from.underlineColour != to.underlineColour || from.underlineColons != to.underlineColons)
    codes.push_back(UnderlineColourCode(to.underlineColour, to.underlineColons));
  return codes;
}

// An empty list gives "\x1b[m", which is a reset and not a no-op, so callers deal with the empty
// case first.
std::string Sequence(const Codes& codes) {
  std::string out = "\x1b[";
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (i > 0) out += ';';
    out += codes[i];
  }
  return out + "m";
}

// Bytes taken when each code is a sequence of its own: 3 more for ESC, "[" and "m".
std::size_t Length(const Codes& codes) {
  std::size_t length = 0;
  for (const std::string& code : codes) length += code.size() + 3;
  return length;
}

}  // namespace

std::string SgrFromReset(const CellStyle& style) {
  Codes codes = Differences(CellStyle{}, style);
  if (codes.empty()) return "\x1b[m";
  codes.insert(codes.begin(), "0");
  return Sequence(codes);
}

std::string SgrChange(const CellStyle& from, const CellStyle& to) {
  if (from == to) return {};
  std::string changed = Sequence(Differences(from, to));
  std::string reset = SgrFromReset(to);
  return reset.size() < changed.size() ? reset : changed;
}

std::string SgrAsWritten(const std::optional<CellStyle>& from, const CellStyle& to) {
  // An empty optional equals no style, so an unknown pen gets past this even when `to` is plain.
  if (from == to) return {};
  const Codes fromReset = Differences(CellStyle{}, to);
  Codes codes;
  std::string out;
  if (from) codes = Differences(*from, to);
  // The 3 is the length of the reset itself; on a tie the plain change is kept.
  if (!from || Length(fromReset) + 3 < Length(codes)) {
    out = "\x1b[m";
    codes = fromReset;
  }
  for (const std::string& code : codes) out += "\x1b[" + code + "m";
  return out;
}

}  // namespace zcg::terminal
