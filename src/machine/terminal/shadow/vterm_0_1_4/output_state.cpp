#include "machine/terminal/shadow/vterm_0_1_4/output_state.h"

#include <algorithm>
#include <iterator>
#include <tuple>

#include "machine/terminal/shadow/vterm_0_1_4/vterm_cells.h"

namespace zcg::terminal {
namespace {

// DEC private modes that neither move the cursor nor change the screen:
// cursor keys, the cursor's blinking and visibility, the mouse, focus
// reports and bracketed paste.
constexpr long kStillModes[] = {1, 12, 25, 1000, 1002, 1003, 1004, 1005, 1006, 1015, 2004};

}  // namespace

// Only the bottom and right margins are bounded; the others stay as set,
// unless that leaves the region or the margins nothing between them: then
// they are reset, as the resize's mends reset libvterm's (see
// MarginsAfterResize).
void OutputState::Resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  if (bottom_ > -1) bottom_ = std::min(bottom_, rows);
  if (right_ > -1) right_ = std::min(right_, columns);
  if (top_ >= (bottom_ < 0 ? rows : bottom_)) std::tie(top_, bottom_) = std::pair{0, -1};
  if (left_ >= (right_ < 0 ? columns : right_)) std::tie(left_, right_) = std::pair{0, -1};
}

bool OutputState::TextOnlyScrollsItsRegion() const {
  const bool fullWidth = !leftRightMargins_ || (left_ == 0 && (right_ < 0 || right_ >= columns_));
  return autowrap_ && !insert_ && !newLine_ && fullWidth;
}

std::pair<int, int> OutputState::ScrollRows() const {
  return {top_, bottom_ < 0 ? rows_ : std::min(bottom_, rows_)};
}

// What a single-shifted set makes of a character is not known here, and it
// takes only the first.
void OutputState::Text(std::string_view run, const Placement&) {
  if (singleShift_) {
    singleShift_ = false;
    wrapMayStand_ = run.size() > 1;
  } else {
    wrapMayStand_ = true;
  }
}

// A mark joins the glyph before it, or is drawn where the cursor went since,
// and leaves a pending wrap as that did.
void OutputState::Character(const ParsedCharacter& character, const Placement&) {
  if (character.kind != ParsedCharacter::kWhole || !vterm_unicode_is_combining(character.decoded))
    wrapMayStand_ = !singleShift_;
}

// The bell and the shifts move nothing anywhere.
void OutputState::Control(unsigned char c, Where, const Placement&) {
  if (c != 0x07 && c != 0x0E && c != 0x0F) wrapMayStand_ = false;
  if (c == 0x0E) shiftedIn_ = 1;  // LS1
  if (c == 0x0F) shiftedIn_ = 0;  // LS0
}

void OutputState::Cancel(unsigned char, Where, const Placement& at) {
  if (!at.passed) return;
  unknownString_ = false;
  wrapMayStand_ = false;
}

// ST, or a sequence that abandons the string.
void OutputState::Escape(const Where&, const Placement&) { unknownString_ = false; }

void OutputState::EscapeDispatch(const ParsedEscape& escape, const Placement&) {
  const unsigned char c = escape.final;
  if (escape.c1) {
    if (c == 'N' || c == 'O') singleShift_ = true;                // SS2, SS3
    if (c == 'X' || c == '^' || c == '_') unknownString_ = true;  // SOS, PM, APC
    if (c != '\\') wrapMayStand_ = false;
    return;
  }
  const bool designation = escape.intermediates >= 1 && escape.firstIntermediate >= '(' &&
                           escape.firstIntermediate <= '+';
  if (!designation && !(escape.intermediates == 0 && (c == 'n' || c == 'o'))) wrapMayStand_ = false;
  if (designation) {
    Designate(escape);
  } else if (escape.intermediates == 0) {
    if (c == 'c') Reset();                         // RIS
    if (c == '=') keyModes_.keypad = true;         // DECKPAM
    if (c == '>') keyModes_.keypad = false;        // DECKPNM
    if (c == 'n') shiftedIn_ = 2;                  // LS2
    if (c == 'o') shiftedIn_ = 3;                  // LS3
    if (c == '7' || c == '8') SaveSets(c == '7');  // DECSC, DECRC
  }
}

void OutputState::CsiDispatch(const ParsedCsi& csi, const Placement&) {
  if (!csi.valid) {  // not a sequence after all: the byte goes with it
    wrapMayStand_ = false;
    return;
  }
  const bool plainForm = csi.Plain();
  if (plainForm && csi.final == 'm') return;  // SGR, the pen's alone, moves nothing
  const char command = static_cast<char>(csi.final);
  const long arg0 = csi.Value(0);
  const bool setReset = command == 'h' || command == 'l';
  if (plainForm && setReset && arg0 >= 0) SetMode(false, arg0, command == 'h');
  if (csi.Private('?') && setReset) {
    if (arg0 >= 0) SetMode(true, arg0, command == 'h');
    SetKeyModes(csi, command == 'h');
  }
  if (csi.Private('>') && command == 'm') SetModifyKeys(csi);
  if (plainForm && command == 'r') {  // an empty or upside-down region is the whole screen
    std::tie(top_, bottom_) = Margins(csi, rows_);
    if ((bottom_ > -1 ? bottom_ : rows_) <= top_) top_ = 0, bottom_ = -1;
  }
  if (plainForm && command == 's') {
    // That version checks these less: only a right margin given left of the
    // left one resets the margins.
    std::tie(left_, right_) = Margins(csi, columns_);
    if (right_ > -1 && right_ <= left_) left_ = 0, right_ = -1;
  }
  if (csi.leaders == 0 && csi.intermediates == 1 && csi.firstIntermediate == '!' && command == 'p')
    SoftReset();
  // The modes of keys, mouse and cursor move nothing; REP writes characters
  // as they would.
  const bool stillMode =
      csi.Private('?') && csi.args == 1 && setReset &&
      std::find(std::begin(kStillModes), std::end(kStillModes), arg0) != std::end(kStillModes);
  // An erase in the line leaves a pending wrap, in libvterm and in
  // terminals alike.
  const bool keepsWrap = plainForm && command == 'K';
  if (!stillMode && !keepsWrap) wrapMayStand_ = plainForm && command == 'b';
  if (csi.intermediates == 0 && command == 'n' && arg0 == 6 &&
      (csi.leaders == 0 || csi.Private('?')))
    ++positionRequests_;
  if (plainForm && command == 'J' && arg0 == 3) ++scrollbackErasures_;  // xterm's E3
}

// Only the first parameter counts, as in libvterm.
void OutputState::SetMode(bool dec, long mode, bool set) {
  if (!dec && mode == 4) insert_ = set;            // IRM
  if (!dec && mode == 20) newLine_ = set;          // LNM
  if (dec && mode == 5) reverseScreen_ = set;      // DECSCNM
  if (dec && mode == 6) origin_ = set;             // DECOM
  if (dec && mode == 7) autowrap_ = set;           // DECAWM
  if (dec && mode == 69) leftRightMargins_ = set;  // DECLRMM
  if (dec && (mode == 1048 || mode == 1049)) SaveSets(set);
}

// Unlike libvterm's own modes, every parameter counts, as a terminal takes
// them; a sub-parameter too, as the mode it names. xterm keeps one mouse
// mode and one encoding: setting one replaces the other, and resetting any
// of them turns it off.
void OutputState::SetKeyModes(const ParsedCsi& csi, bool set) {
  const auto oneOf = [](long mode, const int(&modes)[4]) {
    return std::find(std::begin(modes), std::end(modes), mode) != std::end(modes);
  };
  for (int i = 0; i < csi.args; ++i) {
    const long mode = csi.Value(i);
    if (mode == 1) keyModes_.cursorKeys = set;  // DECCKM
    if (mode == 66) keyModes_.keypad = set;     // DECNKM
    if (mode == 2004) keyModes_.bracketedPaste = set;
    if (mode == 1004) keyModes_.focusEvents = set;
    if (oneOf(mode, kMouseModes)) keyModes_.mouseTracking = set ? static_cast<int>(mode) : 0;
    if (oneOf(mode, kMouseEncodings)) keyModes_.mouseEncoding = set ? static_cast<int>(mode) : 0;
  }
}

// XTMODKEYS "CSI > 4 ; Pv m"; without a value, the initial level 0.
void OutputState::SetModifyKeys(const ParsedCsi& csi) {
  if (csi.Value(0) != 4) return;
  keyModes_.modifyOtherKeys = csi.Value(1) >= 0 ? static_cast<int>(csi.Value(1)) : 0;
}

// The two margins of DECSTBM or DECSLRM as libvterm 0.1.4 bounds them to
// `size`: the first 0-based, the last 1-based or -1 for the screen's edge.
std::pair<int, int> OutputState::Margins(const ParsedCsi& csi, int size) const {
  const long arg0 = csi.Value(0), arg1 = csi.Value(1);
  const int first = std::max(0, std::min(static_cast<int>(arg0 < 0 ? 1 : arg0) - 1, size));
  const int last = std::max(arg1 < 0 ? -1 : static_cast<int>(arg1), -1);
  if (first == 0 && last == size) return {first, -1};
  return {first, std::min(last, size)};
}

// SCS. The designation is kept as written whatever it is, for the terminal
// that may know more. One longer than a final byte and two intermediates is
// no set any terminal has.
void OutputState::Designate(const ParsedEscape& escape) {
  const auto index = static_cast<std::size_t>(escape.firstIntermediate - '(');
  if (escape.intermediates <= 3)
    designations_[index] = std::string(escape.laterIntermediates) + static_cast<char>(escape.final);
}

// A restore without a save puts back the sets of a fresh terminal.
void OutputState::SaveSets(bool save) {
  if (save) {
    savedDesignations_ = designations_;
    savedShiftedIn_ = shiftedIn_;
  } else {
    designations_ = savedDesignations_;
    shiftedIn_ = savedShiftedIn_;
  }
}

// RIS, which leaves the saved sets, as libvterm leaves the saved cursor.
// Every key mode goes back to its plain encoding.
void OutputState::Reset() {
  newLine_ = false;  // which DECSTR leaves
  reverseScreen_ = false;
  keyModes_ = KeyModes{};
  ResetModes();
  singleShift_ = false;
}

// What both resets put back: the modes and margins, ASCII designated to
// every set and G0 shifted in.
void OutputState::ResetModes() {
  autowrap_ = true;
  insert_ = origin_ = leftRightMargins_ = false;
  top_ = left_ = 0;
  bottom_ = right_ = -1;
  designations_ = {"B", "B", "B", "B"};
  shiftedIn_ = 0;
}

// DECSTR as terminals carry it out, which libvterm 0.1.4 does not: the modes
// and margins of a reset, ASCII designated to every set and G0 shifted in
// (the pen is KeptPen's), the sets the cursor saved forgotten, and the
// plain encodings of cursor keys and keypad; mouse, focus, paste and
// modified keys stay as they were. The emulator is given bytes that do the
// same to its screen (see ScrollSkip::Emulator::SoftReset); the key modes
// are the scanner's alone.
void OutputState::SoftReset() {
  keyModes_.cursorKeys = keyModes_.keypad = false;
  ResetModes();
  savedDesignations_ = designations_;
  savedShiftedIn_ = shiftedIn_;
}

void OutputState::ReadModes(ScreenState& state) const {
  // The last of a pair -1 for the screen's edge, and bounded to it; the
  // first, which libvterm leaves as set when the screen shrinks, no further.
  const auto bound = [](int first, int last, int size, int& low, int& high) {
    high = (last < 0 ? size : std::min(last, size)) - 1;
    low = std::min(first, high);
  };
  state.autowrap = autowrap_;
  state.insert = insert_;
  state.newLine = newLine_;
  state.origin = origin_;
  state.reverseScreen = reverseScreen_;
  bound(top_, bottom_, rows_, state.top, state.bottom);
  state.leftRightMarginMode = leftRightMargins_;
  bound(left_, right_, columns_, state.left, state.right);
  state.charsets = designations_;
  state.gl = shiftedIn_;
  state.betweenSequences = parser_.Between() && !unknownString_ && !singleShift_;
}

}  // namespace zcg::terminal
