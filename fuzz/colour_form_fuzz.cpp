// Output of scrolls, erases, insertions, deletions, both screens and SGRs
// that name colours 0 to 15 both ways, or RGB colours with colons (all red
// 1) without the colour space (green 4) or with it (green 5), in SGRs of up
// to 30 parameters, longer than libvterm takes, fed to the shadow's screen,
// and the same output to a bare libvterm with every colour named by number
// written as an RGB colour of its own instead (38;5;n as 38;2;1;2;n, 38:5:n
// as 38;2;1;3;n), those RGB colours with semicolons (38:2:1:4:n as
// 38;2;1;4;n, 38:2::1:5:n as 38;2;1;5;n), and each attribute of an SGR in
// one of its own: libvterm then moves and erases what stands for the form
// with the cells, and the shadow's forms must match it cell for cell. The
// input's bytes pick the elements of the output; the shadow reads it in
// random pieces, and leaves out of libvterm what the skip may. An SGR
// libvterm can only be given rebuilt (with a colour space, or long) comes
// in one piece: one cut between writes reaches libvterm as it came.
#include <vterm.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "machine/terminal/shadow/hosted_screen.h"
#include "machine/terminal/shadow/vterm_0_1_4/vterm_cells.h"
#include "seeded_random.h"

using zcg::terminal::Colour;
using zcg::terminal::DisplayCell;
using zcg::terminal::HostedScreen;

namespace {

constexpr int kRows = 6;
constexpr int kColumns = 12;

// One element of the output, for the shadow and for the bare libvterm;
// `whole`: the shadow reads it in one piece.
struct Element {
  std::string shadow;
  std::string bare;
  bool whole = false;
};

constexpr std::size_t kMostSgrArgs = 30;  // what the shadow reads of an SGR

std::size_t Args(const std::string& parameters) {
  return 1 + static_cast<std::size_t>(std::count_if(parameters.begin(), parameters.end(),
                                                    [](char c) { return c == ';' || c == ':'; }));
}

std::string Number(std::uint32_t n) { return std::to_string(n); }

// An SGR naming colours, at times more than libvterm takes, and the bare
// libvterm's version, an SGR to each of its attributes.
Element Colours(zcg::fuzz::SeededRandom& random) {
  Element sgr{"\x1b[", ""};
  std::size_t args = 0;
  const std::size_t most = random.Below(4) == 0 ? 4 + random.Below(8) : 1 + random.Below(3);
  for (std::size_t parts = most; parts > 0; --parts) {
    const std::string n = Number(random.Below(16));
    const std::string ground = random.Below(2) == 0 ? "3" : "4";
    std::string shadow, bare;
    switch (random.Below(9)) {
      case 0:
        shadow = bare = ground + Number(random.Below(8));
        break;
      case 1:
        shadow = bare = (ground == "3" ? "9" : "10") + Number(random.Below(8));
        break;
      case 2:
        shadow = ground + "8;5;" + n;
        bare = ground + "8;2;1;2;" + n;
        break;
      case 3:
        shadow = ground + "8:5:" + n;
        bare = ground + "8;2;1;3;" + n;
        break;
      case 4:
        shadow = bare = ground + "8;5;" + Number(16 + random.Below(240));
        break;
      case 5:
        shadow = bare = ground + "9";
        break;
      case 6:
        shadow = ground + "8:2:1:4:" + n;
        bare = ground + "8;2;1;4;" + n;
        break;
      case 7:
        shadow = ground + "8:2::1:5:" + n;
        bare = ground + "8;2;1;5;" + n;
        sgr.whole = true;
        break;
      default:
        shadow = bare = random.Below(2) == 0 ? "0" : "1";
        break;
    }
    if (args + Args(shadow) > kMostSgrArgs) break;
    args += Args(shadow);
    sgr.shadow += shadow + ";";
    sgr.bare += "\x1b[" + bare + "m";
  }
  sgr.shadow.back() = 'm';
  sgr.whole = sgr.whole || args > 16;
  return sgr;
}

Element Next(std::uint8_t byte, zcg::fuzz::SeededRandom& random) {
  const auto same = [](std::string bytes) { return Element{bytes, bytes}; };
  const auto csi = [&](const char* final) {
    return same("\x1b[" + Number(random.Below(kColumns + 2)) + final);
  };
  switch (byte % 24) {
    case 0:
    case 1:
      return Colours(random);
    case 2:
      return same(std::string(1 + random.Below(2 * kColumns), static_cast<char>('a' + byte % 26)));
    case 3:
      return same("\r\n");
    case 4:
      return same("\n");
    case 5:
      return same("\x1b[" + Number(1 + random.Below(kRows)) + ";" +
                  Number(1 + random.Below(kColumns)) + "H");
    case 6:
      return csi("J");
    case 7:
      return csi("K");
    case 8:
      return csi("X");
    case 9:
      return csi("@");
    case 10:
      return csi("P");
    case 11:
      return csi("L");
    case 12:
      return csi("M");
    case 13:
      return csi(random.Below(2) == 0 ? "S" : "T");
    case 14:
      return same(random.Below(2) == 0 ? "\x1bM"
                                       : "\x1b"
                                         "D");
    case 15:
      return same("\x1b[" + Number(1 + random.Below(kRows)) + ";" +
                  Number(1 + random.Below(kRows)) + "r");
    case 16:
      return same(random.Below(2) == 0 ? "\x1b"
                                         "7"
                                       : "\x1b"
                                         "8");
    case 17: {
      // The shadow reads 47 as terminals do, as the alternate screen of 1047.
      const char* modes[] = {"1049", "47", "1047", "5"};
      const std::size_t mode = random.Below(4);
      const std::string set = random.Below(2) == 0 ? "h" : "l";
      return Element{std::string("\x1b[?") + modes[mode] + set,
                     std::string("\x1b[?") + modes[mode == 1 ? 2 : mode] + set};
    }
    case 18:
      return same("\x1b#8");  // DECALN
    case 19:
      return same(random.Below(8) == 0 ? "\x1b"
                                         "c"
                                       : "\t");
    case 20:
      return same("\xe4\xb8\xad");  // a wide character
    case 21:
      return same(random.Below(2) == 0 ? "\x1b[4h" : "\x1b[4l");
    case 22:
      return same(random.Below(2) == 0 ? "\x1b[?7l" : "\x1b[?7h");
    default:
      return same("x\x1b[" + Number(random.Below(kColumns)) + "b");  // REP
  }
}

// A cell of the bare libvterm as the shadow would have it: RGB 1;2;n is
// colour n named by number.
Colour Expected(const Colour& bare) {
  if (bare.kind == Colour::kRgb && bare.red == 1 && bare.green == 2 && bare.blue < 16)
    return Colour::Numbered(bare.blue);
  if (bare.kind == Colour::kRgb && bare.red == 1 && bare.green == 3 && bare.blue < 16) {
    Colour colons = Colour::Numbered(bare.blue);
    colons.colons = true;
    return colons;
  }
  if (bare.kind == Colour::kRgb && bare.red == 1 && bare.green == 4) {
    Colour colons = bare;
    colons.colons = colons.withoutColourSpace = true;
    return colons;
  }
  if (bare.kind == Colour::kRgb && bare.red == 1 && bare.green == 5) {
    Colour colons = bare;
    colons.colons = true;
    return colons;
  }
  return bare;
}

std::string Describe(const Colour& colour) {
  return std::to_string(colour.kind) + ":" + std::to_string(colour.index) + ":" +
         std::to_string(colour.red) + "," + std::to_string(colour.green) + "," +
         std::to_string(colour.blue) + (colour.byNumber ? " by number" : "") +
         (colour.colons ? " with colons" : "") +
         (colour.withoutColourSpace ? " without the colour space" : "");
}

void Fail(int row, int column, const char* what, const Colour& got, const Colour& want) {
  std::fprintf(stderr, "the cell at %d,%d differs: %s is %s, not %s\n", row, column, what,
               Describe(got).c_str(), Describe(want).c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const bool show = std::getenv("COLOUR_FORM_SHOW") != nullptr;
  zcg::fuzz::SeededRandom random(data[0]);
  std::string shadowOutput, bareOutput;
  std::vector<std::pair<std::size_t, std::size_t>> wholes;  // of the shadow's output
  for (std::size_t i = 1; i < size; ++i) {
    const Element element = Next(data[i], random);
    if (element.whole)
      wholes.emplace_back(shadowOutput.size(), shadowOutput.size() + element.shadow.size());
    shadowOutput += element.shadow;
    bareOutput += element.bare;
  }

  if (show)
    std::fprintf(stderr, "shadow: %s\nbare: %s\n", shadowOutput.c_str(), bareOutput.c_str());
  HostedScreen shadow(kRows, kColumns);
  std::size_t whole = 0;
  for (std::size_t at = 0; at < shadowOutput.size();) {
    std::size_t end = at + 1 + random.Below(64);
    while (whole < wholes.size() && wholes[whole].second <= end) ++whole;
    if (whole < wholes.size() && wholes[whole].first < end) end = wholes[whole].second;
    if (show) std::fprintf(stderr, "piece %zu\n", end - at);
    shadow.Feed(std::string_view(shadowOutput).substr(at, end - at));
    at = end;
  }

  VTerm* bare = vterm_new(kRows, kColumns);
  vterm_set_utf8(bare, 1);
  VTermScreen* screen = vterm_obtain_screen(bare);
  vterm_screen_enable_altscreen(screen, 1);
  vterm_screen_reset(screen, 1);
  // With a fresh terminal's cursor saved, as the shadow's libvterm has it,
  // so that a restore before any save puts back the same pen in both.
  static constexpr char kSaveCursor[] = {'\x1b', '7'};
  vterm_input_write(bare, kSaveCursor, sizeof kSaveCursor);
  vterm_input_write(bare, bareOutput.data(), bareOutput.size());

  std::vector<DisplayCell> row(kColumns);
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      VTermScreenCell cell;
      vterm_screen_get_cell(screen, VTermPos{r, c}, &cell);
      row[static_cast<std::size_t>(c)] = zcg::terminal::DisplayCellOf(cell);
    }
    zcg::terminal::MendRow(row);
    for (int c = 0; c < kColumns; ++c) {
      const DisplayCell& want = row[static_cast<std::size_t>(c)];
      const DisplayCell got = shadow.Cell(r, c);
      if (got.chars != want.chars)
        Fail(r, c, "its character (the outputs drifted apart)", Colour{}, Colour{});
      if (got.style.foreground != Expected(want.style.foreground))
        Fail(r, c, "its foreground", got.style.foreground, Expected(want.style.foreground));
      if (got.style.background != Expected(want.style.background))
        Fail(r, c, "its background", got.style.background, Expected(want.style.background));
    }
  }
  vterm_free(bare);
  return 0;
}
