#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "machine/terminal/cells/screen_state.h"
#include "machine/terminal/keys/key_modes.h"
#include "machine/terminal/shadow/vterm_0_1_4/mends.h"
#include "machine/terminal/shadow/vterm_0_1_4/output_parser.h"
#include "machine/terminal/shadow/vterm_0_1_4/output_state.h"
#include "machine/terminal/shadow/vterm_0_1_4/plain_text_marks.h"
#include "machine/terminal/shadow/vterm_0_1_4/scan_mark.h"

// The hosted application's output on its way to libvterm 0.1.4, read once:
// one parser reads it as that version's parser does, and hands what it finds
// to the mends for that version (Vterm014Mends), which decide what libvterm
// is given, so that it only ever sees input that is safe for it; then to
// three listeners in turn, which read the output as libvterm will, each
// with a job of its own. The pen kept beside libvterm (KeptPen) follows what
// of the pen it drops or is not given; the plain-text marks (PlainTextMarks)
// tell the skip where the output only scrolls; and the state follower
// (OutputState) keeps what of the terminal's state libvterm does not report,
// for the screen given back and for the key modes. Positions count the bytes
// passed on since the start.
namespace zcg::terminal {

// The bytes that carry out DECSTR in libvterm 0.1.4, which ignores it, as
// OutputState::SoftReset follows it, its cursor at (`row`, `column`)
// (0-based) staying there.
std::string SoftResetSequence(int row, int column);

class OutputScanner {
 public:
  explicit OutputScanner(int rows = 25, int columns = 80);
  // The listeners hold on to the parser and each other.
  OutputScanner(const OutputScanner&) = delete;
  OutputScanner& operator=(const OutputScanner&) = delete;
  // The screen's new size, once all that came before is parsed: the
  // margins as libvterm 0.1.4 bounds them to it.
  void Resize(int rows, int columns);

  // Passes `input` on to `out`, rewritten where it must be, and appends what
  // it found to `marks`; what it passes on in one call is one write of the
  // emulator's. A UTF-8 character `input` leaves unfinished is held until
  // the next call.
  void Scan(std::string_view input, std::string& out, std::vector<ScanMark>& marks);
  // Plain text from here on begins afresh, at the next point between
  // characters: what came before has been parsed.
  void RestartPlain() { plain_.Restart(); }
  std::uint64_t Position() const { return mends_.Position(); }
  // See Vterm014Mends::EmulatorInSequence.
  bool EmulatorInSequence() const { return mends_.EmulatorInSequence(); }
  std::string ResumeAfterOwnBytes() { return mends_.ResumeAfterOwnBytes(); }
  // What of the pen libvterm does not keep (see KeptPen), once all passed
  // on so far is parsed.
  const SidePen& Pen() const { return pen_.Now(); }
  // The cursor position requests (DSR 6 and DECXCPR) passed on so far, each
  // of which the real terminal answers.
  std::uint64_t PositionRequests() const { return state_.PositionRequests(); }
  std::uint64_t ScrollbackErasures() const { return state_.ScrollbackErasures(); }

  // Of `state`, what the output set so far: the modes, the margins bounded
  // to the screen, the character sets and the shift, and whether the output
  // stands between sequences (a string of any kind, a sequence, a character
  // or a single shift begun is not).
  void ReadModes(ScreenState& state) const { state_.ReadModes(state); }
  // A pending wrap may still stand: what last could have set or ended one
  // was a printable character, or REP, which writes them. Combining marks,
  // SGR, strings, designations and shifts, the DEC modes of keys, mouse and
  // cursor, NUL, DEL and BEL move nothing and leave it as it was; any other
  // control or sequence may end one and is taken to, and so is a character
  // under a single shift, which the scanner cannot tell.
  bool WrapMayStand() const { return state_.WrapMayStand(); }
  // The modes of keys, mouse and focus the output set so far.
  const KeyModes& Modes() const { return state_.Modes(); }

 private:
  ScanSink sink_;
  KeptPen pen_;
  Vterm014Mends mends_;
  OutputParser parser_;
  OutputState state_;
  PlainTextMarks plain_;
};

}  // namespace zcg::terminal
