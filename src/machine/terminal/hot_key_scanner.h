#pragma once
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
  std::string bytes;  // the raw bytes: to forward, or to forward if the service declines
  Keystroke key{};    // for kHotKey: Alt+P as the BIOS reports it
  std::uint8_t shiftFlags = 0;
};

// Finds Alt+P in the byte stream: ESC followed by p, P or Ctrl+P, and the
// CSI forms terminals send for Alt+P (fixterms / kitty "CSI 112 ; 3 u",
// xterm modifyOtherKeys "CSI 27 ; 3 ; 112 ~"), never inside a bracketed
// paste and never as an 8-bit meta byte. An ESC at the end of the input is
// held back until more input or Timeout() says what it was.
class HotKeyScanner {
 public:
  // Appends what `input` holds, in order, to `out`.
  void Feed(std::string_view input, std::vector<ScannedInput>& out);
  // True while bytes are held back waiting to see whether they begin Alt+P.
  bool Holding() const { return !held_.empty(); }
  // The escape delay has passed: releases what was held as forwardable bytes.
  void Timeout(std::vector<ScannedInput>& out);

 private:
  std::string held_;
  bool inPaste_ = false;
  std::string pasteTail_;  // the last bytes of a paste, to find its end marker across reads
};

}  // namespace zcg::terminal
