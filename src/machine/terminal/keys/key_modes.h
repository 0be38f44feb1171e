#pragma once

// The terminal modes that change what the keyboard and the mouse send. The
// application sets them on the real terminal, where they stay while the
// program is awake; the shadow follows them, so that the keys read then are
// decoded in the encoding the terminal uses.
namespace zcg::terminal {

// The mouse modes and encodings xterm knows, one of each at a time.
inline constexpr int kMouseModes[] = {9, 1000, 1002, 1003};
inline constexpr int kMouseEncodings[] = {1005, 1006, 1015, 1016};

struct KeyModes {
  bool cursorKeys = false;      // DECCKM (?1): cursor keys send SS3
  bool keypad = false;          // DECKPAM (ESC =) or DECNKM (?66)
  bool bracketedPaste = false;  // ?2004
  bool focusEvents = false;     // ?1004
  int mouseTracking = 0;        // 0 or one of ?9, ?1000, ?1002, ?1003
  int mouseEncoding = 0;        // 0 or one of ?1005, ?1006, ?1015, ?1016
  int modifyOtherKeys = 0;      // xterm's XTMODKEYS level for resource 4
  friend bool operator==(const KeyModes&, const KeyModes&) = default;
};

}  // namespace zcg::terminal
