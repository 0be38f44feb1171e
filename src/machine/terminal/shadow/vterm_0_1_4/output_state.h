#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "machine/terminal/cells/screen_state.h"
#include "machine/terminal/keys/key_modes.h"
#include "machine/terminal/shadow/vterm_0_1_4/output_parser.h"

// Follows what of the terminal's state libvterm does not report, for the
// screen given back to the terminal and for the skip: the modes, margins and
// character sets as libvterm bounds and reads them, whether a pending wrap may
// still stand, the cursor position requests the terminal answers, and the key modes (see KeyModes),
// as a terminal that knows them all would follow them. It listens after the mends and reads what
// libvterm reads: at most 16 parameters, REP made unknown where it was.
namespace zcg::terminal {

class OutputState final : public ParserListener {
 public:
  OutputState(const OutputParser& parser, int rows, int columns)
      : parser_(parser), rows_(rows), columns_(columns) {}
  void Resize(int rows, int columns);

  // See OutputScanner.
  void ReadModes(ScreenState& state) const;
  bool WrapMayStand() const { return wrapMayStand_; }
  const KeyModes& Modes() const { return keyModes_; }
  std::uint64_t PositionRequests() const { return positionRequests_; }
  // The erasures of the scrollback (CSI 3 J) so far, which libvterm does
  // not keep and terminals carry out.
  std::uint64_t ScrollbackErasures() const { return scrollbackErasures_; }

  // Text written now inside the scrolling region would only scroll it: the
  // region as wide as the screen, autowrap on, insert and new-line modes
  // off. Origin mode places only what moves the cursor by number.
  bool TextOnlyScrollsItsRegion() const;
  // The scrolling region's rows, first and past the last, as libvterm
  // bounds them.
  std::pair<int, int> ScrollRows() const;
  // G0 holds ASCII, or what it held at the start, and is shifted in.
  bool AsciiInGl() const { return shiftedIn_ == 0 && designations_[0] == "B"; }
  // A string libvterm 0.1.4 does not know (SOS, PM, APC) is open: a
  // terminal takes all up to its end as part of it.
  bool UnknownStringOpen() const { return unknownString_; }

  void Text(std::string_view run, const Placement& at) override;
  void Character(const ParsedCharacter& character, const Placement& at) override;
  void Control(unsigned char c, Where where, const Placement& at) override;
  void Ignored(unsigned char, Where, const Placement&) override {}
  void Cancel(unsigned char c, Where where, const Placement& at) override;
  void Escape(const Where& where, const Placement& at) override;
  void SequenceBytes(std::string_view, const Placement&) override {}
  void EscapeDispatch(const ParsedEscape& escape, const Placement& at) override;
  void CsiDispatch(const ParsedCsi& csi, const Placement& at) override;
  void StringStarts(unsigned char, const Placement&) override {}
  void StringBytes(std::string_view, const Placement&) override {}
  void StringEnds(unsigned char, const Placement&) override {}

 private:
  void SetMode(bool dec, long mode, bool set);
  void SetKeyModes(const ParsedCsi& csi, bool set);
  void SetModifyKeys(const ParsedCsi& csi);
  std::pair<int, int> Margins(const ParsedCsi& csi, int size) const;
  void Designate(const ParsedEscape& escape);
  void SaveSets(bool save);
  void Reset();
  void ResetModes();
  void SoftReset();

  const OutputParser& parser_;
  int rows_;
  int columns_;

  bool autowrap_ = true;
  bool insert_ = false;
  bool newLine_ = false;
  bool origin_ = false;
  bool reverseScreen_ = false;
  bool leftRightMargins_ = false;
  int top_ = 0, bottom_ = -1, left_ = 0, right_ = -1;  // -1: the screen's edge
  // G0 to G3 as the output designated them.
  std::array<std::string, 4> designations_{"B", "B", "B", "B"};
  int shiftedIn_ = 0;
  // Those the cursor saved with it (DECSC, 1048, 1049), which its restore
  // puts back as the mends make libvterm do.
  std::array<std::string, 4> savedDesignations_{"B", "B", "B", "B"};
  int savedShiftedIn_ = 0;
  bool singleShift_ = false;  // may still be pending
  bool unknownString_ = false;
  std::uint64_t positionRequests_ = 0;
  std::uint64_t scrollbackErasures_ = 0;
  KeyModes keyModes_;
  bool wrapMayStand_ = false;
};

}  // namespace zcg::terminal
