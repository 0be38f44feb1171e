/*
 * Builds the escape bytes that take a terminal from one set of key and mouse modes to another,
 * adding a sequence only for a field that differs, so equal sets give an empty string.
 */
#include "machine/terminal/keys/key_modes.h"

#include <string>

namespace zcg::terminal {
namespace {

std::string Private(int mode, bool set) {
  return "\x1b[?" + std::to_string(mode) + (set ? "h" : "l");
}

}  // namespace

std::string KeyModeChange(const KeyModes& from, const KeyModes& to) {
  std::string out;
  if (from.cursorKeys != to.cursorKeys) out += Private(1, to.cursorKeys);
  if (from.keypad != to.keypad) out += to.keypad ? "\x1b=" : "\x1b>";
  if (from.bracketedPaste != to.bracketedPaste) out += Private(2004, to.bracketedPaste);
  if (from.focusEvents != to.focusEvents) out += Private(1004, to.focusEvents);
  // A new mode is set without resetting the old one: 1000 to 1002 sends only ?1002h. A target of 0
  // names no mode, so the old number is the one reset.
  if (from.mouseTracking != to.mouseTracking)
    out += to.mouseTracking ? Private(to.mouseTracking, true) : Private(from.mouseTracking, false);
  if (from.mouseEncoding != to.mouseEncoding)
    out += to.mouseEncoding ? Private(to.mouseEncoding, true) : Private(from.mouseEncoding, false);
  if (from.modifyOtherKeys != to.modifyOtherKeys)
    out += to.modifyOtherKeys ? "\x1b[>4;" + std::to_string(to.modifyOtherKeys) + "m" : "\x1b[>4m";
  return out;
}

}  // namespace zcg::terminal
