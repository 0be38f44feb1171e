#pragma once
#include <cstdint>
#include <string_view>

#include "machine/terminal/shadow/vterm_0_1_4/output_parser.h"
#include "machine/terminal/shadow/vterm_0_1_4/scan_mark.h"

// What of the pen libvterm 0.1.4 does not keep, kept beside it, with the one
// copy the cursor saves: faint, conceal and overline, which it drops (as
// SideAttribute bits: libvterm's font, where the mends put them); how its
// colours were named (PaletteForm), which it keeps alike; and an
// underline's colour (see underline_colour), which it is not given. DECSC,
// 1048 and 1049 save all of it and DECRC and their reset restore it, as
// libvterm saves its own pen; RIS resets the pen and leaves the saved one;
// DECSTR resets both. It listens first after the mends, reading the output
// as libvterm reads it, and marks where the form and the underline colour
// change (kPenForm, kPenUnderline), for the emulator's cells to follow.
namespace zcg::terminal {

struct SidePen {
  std::uint8_t side = 0;        // SideAttribute bits
  std::uint8_t form = 0;        // PaletteForm bits, kUnderlineBy21 and the colons
  std::uint32_t underline = 0;  // see underline_colour
};

// An SGR as libvterm reads it, from `before`: its font (the application's
// own, or 0 after a reset) and the pen's side attributes and form after it.
// `seesUnderline` false: the mends gave it the SGR without its underline
// colours (see Vterm014Mends::RebuildSgr).
struct SgrReading {
  int font = 0;
  std::uint8_t side = 0;
  std::uint8_t form = 0;
  bool namesUnderline = false;  // a parameter or sub-parameter is 58
};
SgrReading ReadSgr(const ParsedCsi& csi, bool seesUnderline, const SidePen& before);
// libvterm is given an SGR's underline colours where the SGR did not come
// whole in one write, and so cannot be rebuilt without them.
inline bool SeesUnderline(const ParsedCsi& csi) { return !csi.rest.starts_with('['); }

class KeptPen final : public ParserListener {
 public:
  explicit KeptPen(ScanSink& sink) : sink_(sink) {}

  // Once all passed on so far is parsed.
  const SidePen& Now() const { return now_; }
  // The SGR at hand as libvterm will read it, from the pen as it stands:
  // for the mends, which must know before the pen hears it. The pen then
  // takes what it foresaw, and reads no SGR twice.
  const SgrReading& Foresee(const ParsedCsi& csi) const {
    foreseen_ = ReadSgr(csi, SeesUnderline(csi), now_);
    hasForeseen_ = true;
    return foreseen_;
  }

  void Text(std::string_view, const Placement&) override {}
  void Character(const ParsedCharacter&, const Placement&) override {}
  void Control(unsigned char, Where, const Placement&) override {}
  void Ignored(unsigned char, Where, const Placement&) override {}
  void Cancel(unsigned char, Where, const Placement&) override {}
  void Escape(const Where& where, const Placement& at) override;
  void SequenceBytes(std::string_view, const Placement&) override {}
  void EscapeDispatch(const ParsedEscape& escape, const Placement& at) override;
  void CsiDispatch(const ParsedCsi& csi, const Placement& at) override;
  void StringStarts(unsigned char, const Placement&) override {}
  void StringBytes(std::string_view, const Placement&) override {}
  void StringEnds(unsigned char, const Placement&) override {}

 private:
  void SaveCursor(bool save) {
    if (save)
      saved_ = now_;
    else
      now_ = saved_;
  }
  void FollowUnderline(const ParsedCsi& csi);
  void Marks(std::uint64_t formAt, std::uint64_t underlineAt) {
    if (now_.underline != marked_.underline || now_.form != marked_.form)
      MarkChanges(formAt, underlineAt);
  }
  void MarkChanges(std::uint64_t formAt, std::uint64_t underlineAt);

  ScanSink& sink_;
  SidePen now_;
  SidePen saved_;
  SidePen marked_;  // as the last marks told it
  std::uint64_t sequenceStart_ = 0;
  mutable SgrReading foreseen_;
  mutable bool hasForeseen_ = false;
};

}  // namespace zcg::terminal
