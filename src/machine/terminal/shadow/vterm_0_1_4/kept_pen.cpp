#include "machine/terminal/shadow/vterm_0_1_4/kept_pen.h"

#include <algorithm>

#include "machine/terminal/shadow/vterm_0_1_4/vterm_cells.h"

namespace zcg::terminal {
namespace {

// The codes that may change the kept pen from one with none of it, or
// libvterm's font: faint, conceal, overline, the fonts, and the colours
// named by number or with an underline's, and a double underline's form.
constexpr std::uint64_t kMayChange = 1ull << 2 | 1ull << 8 | 0x3FFull << 10 | 1ull << 21 |
                                     1ull << 38 | 1ull << 48 | 1ull << 53 | 1ull << 58;
bool MayChange(long code) { return code >= 0 && code < 64 && (kMayChange >> code & 1) != 0; }

}  // namespace

// libvterm skips a parameter joined to the one before by a colon, and takes
// 38 and 48 with their colour's (see ParsedCsi::SgrEnd). It does not know
// 58, and reads the colour's parameters it is given as codes: those are no
// codes for the three here, or an underline coloured 8 would conceal the
// text. A colour whose parameters are missing leaves the form as it was.
SgrReading ReadSgr(const ParsedCsi& csi, bool seesUnderline, const SidePen& before) {
  // Most SGRs, from a pen with none of it, name nothing that changes it.
  if (before.side == 0 && before.form == 0) {
    int i = 0;
    while (i < csi.args && !MayChange(csi.arg[static_cast<std::size_t>(i)].value)) ++i;
    if (i == csi.args) return {};
  }
  SgrReading read{before.side, before.side, before.form, csi.Names(58)};
  int underlineEnd = 0;
  for (int i = 0; i < csi.args;) {
    const long code = csi.Value(i);
    if (code == 58 && !seesUnderline) {
      i = csi.SgrEnd(i, true);
      continue;
    }
    if (code <= 0) read.font = 0, read.form = 0;  // missing or 0: a reset
    if (code >= 10 && code <= 19) read.font = static_cast<int>(code - 10);
    if (i >= underlineEnd) {
      if (code <= 0) read.side = 0;
      if (code == 2) read.side |= kFaint;
      if (code == 8) read.side |= kConceal;
      if (code == 53) read.side |= kOverline;
      if (code == 22) read.side &= ~kFaint;  // bold as well, which libvterm sees to
      if (code == 28) read.side &= ~kConceal;
      if (code == 55) read.side &= ~kOverline;
      if (code == 58 && i + 1 < csi.args) underlineEnd = csi.SgrEnd(i, true);
    }
    if (code == 21) read.form |= kUnderlineBy21;
    if (code == 4 || code == 24) read.form &= static_cast<std::uint8_t>(~kUnderlineBy21);
    const bool foreground = (code >= 30 && code <= 39) || (code >= 90 && code <= 97);
    const std::uint8_t bit = foreground ? kForegroundByNumber : kBackgroundByNumber;
    const std::uint8_t colonsBit = foreground ? kForegroundColons : kBackgroundColons;
    const bool named = (code >= 30 && code <= 49 && code != 38 && code != 48) ||
                       (code >= 90 && code <= 97) || (code >= 100 && code <= 107);
    if (named) read.form &= static_cast<std::uint8_t>(~(bit | colonsBit));
    if ((code == 38 || code == 48) && i + 1 < csi.args) {
      const long palette = csi.Value(i + 1);
      const int length = csi.ColourLength(i);
      // The colon forms as ITU T.416 writes them: an index, or an empty
      // colour space and three values (see Vterm014Mends::ItuRgb); or the
      // three values alone, which an RGB colour's `bit` tells.
      const bool joined = csi.arg[static_cast<std::size_t>(i)].joined;
      const int subParameters = csi.SgrEnd(i, true) - i - 2;
      const bool bare = joined && palette == 2 && subParameters == 3;
      const bool colons = joined && (palette == 5 || subParameters == 4 || bare);
      if (palette == 5 && length == 1) read.form |= bit;
      if (palette == 2 && length == 3)
        read.form = bare ? read.form | bit : read.form & static_cast<std::uint8_t>(~bit);
      if ((palette == 5 && length == 1) || (palette == 2 && length == 3))
        read.form =
            colons ? read.form | colonsBit : read.form & static_cast<std::uint8_t>(~colonsBit);
    }
    i = csi.SgrEnd(i, false);
  }
  return read;
}

void KeptPen::Escape(const Where& where, const Placement& at) {
  if (where == Where::kText) sequenceStart_ = at.begin;
}

// RIS erases the screen with the pen it resets.
void KeptPen::EscapeDispatch(const ParsedEscape& escape, const Placement& at) {
  const bool reset = !escape.c1 && escape.intermediates == 0 && escape.final == 'c';
  if (!escape.c1 && escape.intermediates == 0) {
    if (reset) now_ = {};
    if (escape.final == '7') SaveCursor(true);   // DECSC
    if (escape.final == '8') SaveCursor(false);  // DECRC
  }
  Marks(reset ? sequenceStart_ : at.end, at.end);
}

// The cursor saved by 1048 and 1049 is the one DECSC saves, pen and all.
void KeptPen::CsiDispatch(const ParsedCsi& csi, const Placement& at) {
  if (!csi.valid) return;
  if (csi.final == 'm' && csi.Plain()) {
    const SgrReading read = hasForeseen_ ? foreseen_ : ReadSgr(csi, SeesUnderline(csi), now_);
    hasForeseen_ = false;
    now_.side = read.side;
    now_.form = read.form;
    // Without a 58 only a reset or 59 changes the colour, and only one set.
    if (now_.underline != 0 || read.namesUnderline) FollowUnderline(csi);
  } else if (csi.final == 'h' || csi.final == 'l') {
    if (csi.Private('?') && (csi.Value(0) == 1048 || csi.Value(0) == 1049))
      SaveCursor(csi.final == 'h');
  } else if (csi.final == 'p' && csi.leaders == 0 && csi.intermediates == 1 &&
             csi.firstIntermediate == '!') {
    now_ = saved_ = {};  // DECSTR
  }
  Marks(at.end, at.end);
}

// The underline's colour as terminals read an SGR, in order: a reset or 59
// ends it, and 58 with 5 and an index, or 2 and red, green and blue (in the
// colon form after a colour space, or without one), sets it.
void KeptPen::FollowUnderline(const ParsedCsi& csi) {
  for (int i = 0; i < csi.args;) {
    const long code = csi.Value(i);
    const bool colons = csi.arg[static_cast<std::size_t>(i)].joined;
    const int end = csi.SgrEnd(i, true);
    if (code <= 0 || code == 59) now_.underline = 0;
    if (code == 58 && end - i >= 3) {
      const long palette = csi.Value(i + 1);
      const bool colourSpace = colons && palette == 2 && end - i - 2 >= 4;
      const int from = i + 2 + (colourSpace ? 1 : 0);
      const auto value = [&](int k) {
        return static_cast<std::uint32_t>(std::max(csi.Value(from + k), 0L));
      };
      if (palette == 5) now_.underline = underline_colour::Indexed(value(0), colons);
      if (palette == 2 && end - from >= 3)
        now_.underline = underline_colour::Rgb(value(0), value(1), value(2), colons, !colourSpace);
    }
    i = end;
  }
}

void KeptPen::MarkChanges(std::uint64_t formAt, std::uint64_t underlineAt) {
  if (now_.underline != marked_.underline) {
    marked_.underline = now_.underline;
    sink_.marks->push_back({ScanMark::kPenUnderline, false, underlineAt, now_.underline});
  }
  if (now_.form != marked_.form) {
    marked_.form = now_.form;
    sink_.marks->push_back({ScanMark::kPenForm, false, formAt, now_.form});
  }
}

}  // namespace zcg::terminal
