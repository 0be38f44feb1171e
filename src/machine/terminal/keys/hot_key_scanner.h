#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/ports/hot_key.h"
#include "console/ports/keyboard_port.h"
#include "machine/terminal/keys/key_decoder.h"

// Terminal input while the program sleeps: everything goes to the hosted
// application except the hot key, which is offered to the resident service.
namespace zcg::terminal {

struct ScannedInput {
  enum Kind { kForward, kHotKey };
  Kind kind = kForward;
  std::string bytes;            // the raw bytes: to forward, or to forward if the service declines
  Keystroke key{};              // for kHotKey: the key as the BIOS reports it
  std::uint8_t shiftFlags = 0;  // for kHotKey: Alt, with Shift and Ctrl as the terminal said
};

// Finds the hot key in the byte stream: an Alt combination with the key's
// scan code and a shift state it accepts, in any form a terminal sends it
// (for Alt+P: ESC followed by p, P or Ctrl+P, fixterms / kitty
// "CSI 112 ; 3 u", xterm modifyOtherKeys "CSI 27 ; 3 ; 112 ~"), never inside
// a bracketed paste and never as an 8-bit meta byte. An ESC at the end of
// the input, or a sequence begun there, is held back until more input or
// Timeout() says what it was. Everything else is forwarded unchanged and in
// order, joined onto the last piece of `out` when that is forwarded bytes
// too, so a paste stays one piece however it was read.
//
// With kitty's event types a key is pressed, repeated and released: what
// follows a hot key taken, its repeats and its release, is taken with it,
// until the release or until another key is pressed (a release read while
// the program was awake never comes here). Answers to the application's
// queries are never a hot key, nor is anything inside a control string
// that a read holds whole. The keys the pop-up took while awake are its own
// in the same way: their repeats and their release, whenever they come, are
// taken with them, until the release or the key's next press; whatever else
// is typed meanwhile goes on.
//
// Only a key with Alt among its wanted bits and a scan code is ever taken.
// A terminal reports no shift key pressed alone, so a hot key of the shift
// state alone never arrives; without Alt most keys come as the bare byte
// they type (p; 10h for Ctrl+P and for Ctrl+Shift+P alike), which the shell
// must have and which cannot be told from the same byte typed otherwise.
// Every Alt combination begins with ESC, and ESC is all the scan looks for.
class HotKeyScanner {
 public:
  // Watching no key, the scanner forwards everything.
  explicit HotKeyScanner(std::optional<HotKey> key = std::nullopt) { Watch(key); }
  // Changes the key from the next byte on; what is held stays held.
  void Watch(std::optional<HotKey> key);
  // Appends what `input` holds, in order, to `out`.
  void Feed(std::string_view input, std::vector<ScannedInput>& out);
  // True while bytes are held back waiting to see whether they begin the
  // hot key.
  bool Holding() const { return !held_.empty(); }
  // The escape delay has passed: releases what was held as forwardable bytes.
  void Timeout(std::vector<ScannedInput>& out);
  // After a wake: the keys (by key scan) the pop-up took and nobody has let
  // go of yet.
  void TakenAwake(const std::vector<std::uint8_t>& keys);
  bool HoldsKeysTakenAwake() const { return !takenAwake_.empty(); }
  // Appends what `input` holds to `out` as forwardable bytes, a hot key
  // among them too, but for the repeats and releases of the keys taken; a
  // sequence begun at its end is held as Feed holds it.
  void Pass(std::string_view input, std::vector<ScannedInput>& out);
  // The answers to cursor position requests forwarded since the last call
  // (see IsPositionAnswer), F3 with modifiers as it comes on row 1 among
  // them: the shell's program asked for them, or they were typed.
  std::uint64_t TakePositionAnswers() { return std::exchange(positionAnswers_, 0); }

 private:
  void Scan(std::string_view bytes, std::vector<ScannedInput>& out, bool hotKeys);
  // Whether `key` is a repeat or release of a key taken, and so is dropped.
  bool TakenWith(const DecodeResult& key);
  // From `from` in a paste: where its end marker ends, or npos.
  std::size_t PasteEnd(std::string_view bytes, std::size_t from);
  bool IsHotKey(const DecodeResult& key) const;

  std::optional<HotKey> key_;
  std::optional<std::uint8_t> takenKey_;  // the key scan of the hot key taken, until let go
  std::vector<std::uint8_t> takenAwake_;  // the key scans the pop-up took, until let go
  std::string held_;
  bool inPaste_ = false;
  std::size_t endMarkerSeen_ = 0;  // the end marker's first bytes that end the paste so far
  std::uint64_t positionAnswers_ = 0;
};

}  // namespace zcg::terminal
