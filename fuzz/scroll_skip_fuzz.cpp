// Arbitrary application output, split into arbitrary reads, fed to two hosted
// screens: one that lets scrolled-off plain text pass by libvterm unparsed,
// and one that parses every byte. After every chunk of reads they must agree
// on every cell, the cursor, the pen, the line attributes, the key modes and
// the state they report (pending wrap, modes, margins, character sets); at
// the end also after the queries of every mode, which neither answers. They
// keep as many lines above the top after every chunk, and at the end, pulled
// back by a screen tall enough for all of them, the lines are the same cell
// for cell and wrap into the same ones. A third libvterm, behind the scanner alone, holds in its
// pen's font the faint, conceal and overline the scanner follows.
//
// The input makes the output and its reads as FuzzedOutput says; between
// reads come now and then margins set and reset (regions of one line among
// them), origin mode set and reset, and the cursor placed, so that floods
// run inside scrolling regions of every shape.
#include <vterm.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "machine/terminal/shadow/hosted_screen.h"
#include "machine/terminal/shadow/vterm_0_1_4/output_scanner.h"
#include "seeded_random.h"

namespace {

using zcg::terminal::HostedScreen;
using zcg::terminal::OutputScanner;
using zcg::terminal::ScanMark;

[[noreturn]] void Differ(const char* what, std::size_t chunk, int row = -1, int column = -1) {
  std::fprintf(stderr, "the screens differ in %s after chunk %zu (row %d, column %d)\n", what,
               chunk, row, column);
  std::abort();
}

bool SameColour(const VTermColor& a, const VTermColor& b) {
  if (a.type != b.type) return false;
  if (VTERM_COLOR_IS_INDEXED(&a)) return a.indexed.idx == b.indexed.idx;
  return a.rgb.red == b.rgb.red && a.rgb.green == b.rgb.green && a.rgb.blue == b.rgb.blue;
}

// A wide character's right half is compared by its marker alone: libvterm
// keeps behind it, out of sight, the marks of what it wrote over, which
// nothing reads (a right half shows its wide character).
bool SameCell(const VTermScreenCell& a, const VTermScreenCell& b) {
  constexpr std::uint32_t kRightHalf = 0xFFFFFFFF;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL; ++i) {
    if (a.chars[i] != b.chars[i]) return false;
    if (a.chars[i] == 0 || a.chars[0] == kRightHalf) break;
  }
  return a.width == b.width && a.attrs.bold == b.attrs.bold &&
         a.attrs.underline == b.attrs.underline && a.attrs.italic == b.attrs.italic &&
         a.attrs.blink == b.attrs.blink && a.attrs.reverse == b.attrs.reverse &&
         a.attrs.strike == b.attrs.strike && a.attrs.font == b.attrs.font &&
         a.attrs.dwl == b.attrs.dwl && a.attrs.dhl == b.attrs.dhl && SameColour(a.fg, b.fg) &&
         SameColour(a.bg, b.bg);
}

bool SamePen(VTermState* a, VTermState* b) {
  for (int attr = VTERM_ATTR_BOLD; attr <= VTERM_ATTR_BACKGROUND; ++attr) {
    VTermValue x{}, y{};
    vterm_state_get_penattr(a, static_cast<VTermAttr>(attr), &x);
    vterm_state_get_penattr(b, static_cast<VTermAttr>(attr), &y);
    const VTermValueType type = vterm_get_attr_type(static_cast<VTermAttr>(attr));
    if (type == VTERM_VALUETYPE_BOOL && x.boolean != y.boolean) return false;
    if (type == VTERM_VALUETYPE_INT && x.number != y.number) return false;
    if (type == VTERM_VALUETYPE_COLOR && !SameColour(x.color, y.color)) return false;
  }
  return true;
}

int PenFont(VTerm* vt) {
  VTermValue value{};
  vterm_state_get_penattr(vterm_obtain_state(vt), VTERM_ATTR_FONT, &value);
  return value.number;
}

class ScannedVterm {
 public:
  ScannedVterm() : vt_(vterm_new(zcg::kRows, zcg::kColumns)) {
    vterm_set_utf8(vt_, 1);
    VTermScreen* screen = vterm_obtain_screen(vt_);
    vterm_screen_enable_altscreen(screen, 1);
    vterm_screen_reset(screen, 1);
  }
  ~ScannedVterm() { vterm_free(vt_); }
  ScannedVterm(const ScannedVterm&) = delete;
  ScannedVterm& operator=(const ScannedVterm&) = delete;

  // In pieces libvterm takes; the scanner holds a character cut short. A
  // soft reset is carried out where the scanner marks one due.
  void Feed(std::string_view read) {
    for (; !read.empty(); read.remove_prefix(std::min<std::size_t>(read.size(), 4096))) {
      out_.clear();
      marks_.clear();
      const std::uint64_t start = scanner_.Position();
      scanner_.Scan(read.substr(0, 4096), out_, marks_);
      std::size_t written = 0;
      for (const ScanMark& mark : marks_) {
        if (mark.kind != ScanMark::kSoftReset) continue;
        const std::size_t at = static_cast<std::size_t>(mark.at - start);
        vterm_input_write(vt_, out_.data() + written, at - written);
        written = at;
        VTermPos cursor;
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &cursor);
        const std::string reset = zcg::terminal::SoftResetSequence(cursor.row, cursor.col);
        vterm_input_write(vt_, reset.data(), reset.size());
      }
      vterm_input_write(vt_, out_.data() + written, out_.size() - written);
    }
  }
  int Font() const { return PenFont(vt_); }
  int Followed() const { return scanner_.Pen().side; }

 private:
  VTerm* vt_;
  OutputScanner scanner_;
  std::string out_;
  std::vector<ScanMark> marks_;
};

void Compare(HostedScreen& fast, HostedScreen& full, std::size_t chunk) {
  VTerm* a = fast.Emulator();
  VTerm* b = full.Emulator();
  VTermScreen* screenA = vterm_obtain_screen(a);
  VTermScreen* screenB = vterm_obtain_screen(b);
  for (int row = 0; row < zcg::kRows; ++row) {
    for (int column = 0; column < zcg::kColumns; ++column) {
      VTermScreenCell x, y;
      vterm_screen_get_cell(screenA, VTermPos{row, column}, &x);
      vterm_screen_get_cell(screenB, VTermPos{row, column}, &y);
      if (!SameCell(x, y)) Differ("a cell", chunk, row, column);
    }
    const VTermLineInfo* x = vterm_state_get_lineinfo(vterm_obtain_state(a), row);
    const VTermLineInfo* y = vterm_state_get_lineinfo(vterm_obtain_state(b), row);
    if (x->doublewidth != y->doublewidth || x->doubleheight != y->doubleheight)
      Differ("a line's size", chunk, row);
  }
  if (!(fast.Cursor() == full.Cursor())) Differ("the cursor", chunk);
  if (!SamePen(vterm_obtain_state(a), vterm_obtain_state(b))) Differ("the pen", chunk);
  if (PenFont(a) > 7) Differ("the pen's font, which holds nothing else", chunk);
  if (!(fast.Modes() == full.Modes())) Differ("the key modes", chunk);
  if (!(fast.State() == full.State())) Differ("the state", chunk);
  if (fast.ScrollbackLines() != full.ScrollbackLines())
    Differ("the lines kept above the top", chunk);
}

// The lines kept above the top, pulled back by a screen tall enough for all
// of them.
void CompareScrollbacks(HostedScreen& fast, HostedScreen& full, std::size_t chunk) {
  const int rows = zcg::kRows + static_cast<int>(zcg::terminal::Scrollback::kLines);
  for (HostedScreen* screen : {&fast, &full}) {
    screen->PullBack(true);
    screen->Resize(rows, zcg::kColumns);
  }
  VTermScreen* a = vterm_obtain_screen(fast.Emulator());
  VTermScreen* b = vterm_obtain_screen(full.Emulator());
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < zcg::kColumns; ++column) {
      VTermScreenCell x{}, y{};
      vterm_screen_get_cell(a, VTermPos{row, column}, &x);
      vterm_screen_get_cell(b, VTermPos{row, column}, &y);
      if (!SameCell(x, y)) Differ("a line pulled back", chunk, row, column);
    }
  for (int row = 0; row < rows; ++row)
    if (fast.Continues(row) != full.Continues(row)) Differ("a line's wrap", chunk, row);
}

// One of the sequences that shape the scrolling region and where the text
// goes in it, now and then.
std::string RegionSequence(zcg::fuzz::SeededRandom& random) {
  if (random.Below(8) != 0) return {};
  const auto row = [&] { return std::to_string(1 + random.Below(zcg::kRows + 1)); };
  switch (random.Below(6)) {
    case 0:
      return "\x1b[" + row() + ";" + row() + "r";
    case 1: {
      const std::string one = row();
      return "\x1b[" + one + ";" + one + "r";
    }
    case 2:
      return "\x1b[r";
    case 3:
      return random.Below(2) ? "\x1b[?6h" : "\x1b[?6l";
    default:
      return "\x1b[" + row() + "H";
  }
}

constexpr std::string_view kModeQueries =
    "\x18\x1b[?1$p\x1b[?5$p\x1b[?6$p\x1b[?7$p\x1b[?12$p\x1b[?25$p\x1b[?69$p\x1b[?1000$p"
    "\x1b[?1002$p\x1b[?1003$p\x1b[?1004$p\x1b[?1005$p\x1b[?1006$p\x1b[?1015$p\x1b[?1047$p"
    "\x1b[?2004$p\x1bP$qm\x1b\\\x1bP$qr\x1b\\\x1bP$qs\x1b\\\x1bP$q q\x1b\\\x1bP$q\"q\x1b\\"
    "\x1b[6n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zcg::fuzz::FuzzedOutput output(data, size, 64 * 1024);
  HostedScreen fast(true);
  HostedScreen full(false);
  ScannedVterm scanned;
  std::size_t chunk = 0;
  for (; output.NextChunk([&](std::string_view read) {
         const std::string region = RegionSequence(output.Random());
         for (const std::string_view piece : {std::string_view(region), read}) {
           fast.Feed(piece);
           full.Feed(piece);
           scanned.Feed(piece);
         }
         if (scanned.Font() != scanned.Followed()) Differ("the pen the scanner follows", chunk);
       });
       ++chunk) {
    Compare(fast, full, chunk);
  }
  fast.Feed(kModeQueries);
  full.Feed(kModeQueries);
  Compare(fast, full, chunk);
  CompareScrollbacks(fast, full, chunk);
  return 0;
}
