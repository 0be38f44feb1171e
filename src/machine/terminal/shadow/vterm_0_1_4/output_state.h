#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "machine/terminal/cells/screen_state.h"
#include "machine/terminal/keys/key_modes.h"
#include "machine/terminal/shadow/vterm_0_1_4/output_parser.h"
#include "machine/terminal/shadow/vterm_0_1_4/scan_mark.h"

// Follows what of the terminal's state libvterm does not report, for the
// screen given back to the terminal and for the skip: the modes, margins and
// character sets as libvterm bounds and reads them, whether a pending wrap may
// still stand, how the pen's colours were named, the cursor position
// requests the terminal answers, and the key modes (see KeyModes), as a
// terminal that knows them all would follow them. It listens after the mends
// and reads what libvterm reads: at most 16 parameters, REP made unknown
// where it was.
namespace zcg::terminal {

class OutputState final : public ParserListener {
 public:
  OutputState(ScanSink& sink, const OutputParser& parser, int rows, int columns)
      : sink_(sink), parser_(parser), rows_(rows), columns_(columns) {}
  void Resize(int rows, int columns);

  // See OutputScanner.
  void ReadModes(ScreenState& state) const;
  bool WrapMayStand() const { return wrapMayStand_; }
  const KeyModes& Modes() const { return keyModes_; }
  int PenForm() const { return form_; }
  std::uint64_t PositionRequests() const { return positionRequests_; }

  // Text written now would only scroll: full-screen scrolling region,
  // autowrap on, insert, new-line and origin modes off.
  bool TextOnlyScrolls() const;
  // G0 holds ASCII, or what it held at the start, and is shifted in.
  bool AsciiInGl() const { return shiftedIn_ == 0 && designations_[0] == "B"; }
  // A string libvterm 0.1.4 does not know (SOS, PM, APC) is open: a
  // terminal takes all up to its end as part of it.
  bool UnknownStringOpen() const { return unknownString_; }

  void Text(std::string_view run, Placement& at) override;
  void Character(const ParsedCharacter& character, Placement& at) override;
  void Control(unsigned char c, Where where, Placement& at) override;
  void Ignored(unsigned char, Where, Placement&) override {}
  void Cancel(unsigned char c, Where where, Placement& at) override;
  void Escape(Where& where, Placement& at) override;
  void SequenceBytes(std::string_view, Placement&) override {}
  void EscapeDispatch(const ParsedEscape& escape, Placement& at) override;
  void CsiDispatch(ParsedCsi& csi, Placement& at) override;
  void StringStarts(unsigned char, Placement&) override {}
  void StringBytes(std::string_view, Placement&) override {}
  void StringEnds(unsigned char, Placement&) override {}

 private:
  void FollowForm(const ParsedCsi& csi);
  void FormMark(std::uint64_t at);
  void SetMode(bool dec, long mode, bool set);
  void SetKeyModes(const ParsedCsi& csi, bool set);
  void SetModifyKeys(const ParsedCsi& csi);
  void SaveCursor(bool save);
  std::pair<int, int> Margins(const ParsedCsi& csi, int size) const;
  void Designate(const ParsedEscape& escape);
  void Reset();
  void ResetModes();
  void SoftReset();

  ScanSink& sink_;
  const OutputParser& parser_;
  int rows_;
  int columns_;
  std::uint64_t sequenceStart_ = 0;

  bool autowrap_ = true;
  bool insert_ = false;
  bool newLine_ = false;
  bool origin_ = false;
  bool leftRightMargins_ = false;
  int top_ = 0, bottom_ = -1, left_ = 0, right_ = -1;  // -1: the screen's edge
  // G0 to G3 as the output designated them.
  std::array<std::string, 4> designations_{"B", "B", "B", "B"};
  int shiftedIn_ = 0;
  bool singleShift_ = false;  // may still be pending
  bool unknownString_ = false;
  // The PaletteForm bits of libvterm's pen and of the one DECSC saved, and
  // of the last kPenForm mark.
  std::uint8_t form_ = 0;
  std::uint8_t savedForm_ = 0;
  std::uint8_t markedForm_ = 0;
  std::uint64_t positionRequests_ = 0;
  KeyModes keyModes_;
  bool wrapMayStand_ = false;
};

}  // namespace zcg::terminal
