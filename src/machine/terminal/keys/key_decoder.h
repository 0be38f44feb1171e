#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/ports/keyboard_port.h"

// Terminal input to BIOS keystrokes while the program is awake.
namespace zcg::terminal {

enum class Decoded {
  kKey,          // `key` and `shiftFlags` hold one keystroke
  kNeedMore,     // the bytes begin a sequence; wait for more or for the delay
  kDropped,      // the bytes are no key (a mouse or focus report, a key's
                 // release, an unknown sequence, a character code page 437
                 // lacks): skip `consumed`
  kReply,        // the terminal's answer to a query the application sent (a
                 // device attribute, mode or status report, a position report
                 // while one is awaited): whole in `consumed`, and the
                 // application's, not a key
  kPasteStart,   // ESC [ 200 ~: a bracketed paste follows, up to ESC [ 201 ~
  kStringStart,  // the introducer of a control string the terminal answers
                 // with (DCS, OSC, APC), in `consumed`; its body and end
                 // follow, see input_runs.h
};

// Kitty's keyboard protocol reports each key's press, its repeats while
// held, and its release; every other encoding only ever presses.
enum class KeyEvent : std::uint8_t { kPress, kRepeat, kRelease };

struct DecodeResult {
  Decoded status = Decoded::kNeedMore;
  std::size_t consumed = 0;  // bytes taken from the front of the input
  Keystroke key{};
  std::uint8_t shiftFlags = 0;  // the shift-flag bits the terminal reported
  KeyEvent event = KeyEvent::kPress;
  // The scan code of the key alone, whatever shift keys are held: the same
  // for a press, its repeats and its release (kDropped), so that a release
  // can be matched to its press. 0 for a character no key types.
  std::uint8_t keyScan = 0;
};

struct DecoderSettings {
  std::uint8_t eraseCharacter = 0x7F;  // the terminal's VERASE: Backspace
  // The application asked where the cursor is and the answer is due, so
  // CSI row ; column R is that answer rather than F3 with modifiers.
  bool positionReportAwaited = false;
  // Mouse mode ?1005: an X10 mouse report's three values come as UTF-8
  // characters, two bytes each past 95.
  bool mouseUtf8 = false;
};

// `bytes` are an answer to a cursor position request as a terminal sends
// one: CSI row ; column R for DSR 6, CSI ? row ; column ; page R for
// DECXCPR. The first form is also how F3 comes with modifiers on row 1.
bool IsPositionAnswer(std::string_view bytes);

// Decodes the keystroke at the front of `pending`; the empty input needs
// more. kNeedMore consumes nothing and comes only for a bounded prefix (at
// most a hundred bytes or so), so a caller may keep the bytes and append.
// `inputIdle`: the escape delay has passed with nothing more, so a lone ESC
// is the Escape key, ESC followed by one byte of a sequence's introducer is
// Alt with that byte, and any other unfinished sequence is dropped.
[[nodiscard]] DecodeResult DecodeKey(std::string_view pending, bool inputIdle,
                                     const DecoderSettings& settings);

}  // namespace zcg::terminal
