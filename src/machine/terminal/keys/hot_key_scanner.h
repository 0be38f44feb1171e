#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/ports/keyboard_port.h"

// Terminal input while the program sleeps: everything goes to the hosted
// application except Alt+P, which is offered to the resident service.
namespace zcg::terminal {

struct ScannedInput {
  enum Kind { kForward, kHotKey };
  Kind kind = kForward;
  std::string bytes;            // the raw bytes: to forward, or to forward if the service declines
  Keystroke key{};              // for kHotKey: Alt+P as the BIOS reports it
  std::uint8_t shiftFlags = 0;  // for kHotKey: Alt, with Shift and Ctrl as the terminal said
};

// Finds Alt+P in the byte stream: ESC followed by p, P or Ctrl+P, and the
// CSI forms terminals send for Alt+P (fixterms / kitty "CSI 112 ; 3 u",
// xterm modifyOtherKeys "CSI 27 ; 3 ; 112 ~"), never inside a bracketed
// paste and never as an 8-bit meta byte. An ESC at the end of the input, or
// a sequence begun there, is held back until more input or Timeout() says
// what it was. Everything else is forwarded unchanged and in order, joined
// onto the last piece of `out` when that is forwarded bytes too, so a paste
// stays one piece however it was read.
class HotKeyScanner {
 public:
  // Appends what `input` holds, in order, to `out`.
  void Feed(std::string_view input, std::vector<ScannedInput>& out);
  // True while bytes are held back waiting to see whether they begin Alt+P.
  bool Holding() const { return !held_.empty(); }
  // The escape delay has passed: releases what was held as forwardable bytes.
  void Timeout(std::vector<ScannedInput>& out);

 private:
  void Scan(std::string_view bytes, std::vector<ScannedInput>& out);
  // From `from` in a paste: where its end marker ends, or npos.
  std::size_t PasteEnd(std::string_view bytes, std::size_t from);

  std::string held_;
  bool inPaste_ = false;
  std::size_t endMarkerSeen_ = 0;  // the end marker's first bytes that end the paste so far
};

}  // namespace zcg::terminal
