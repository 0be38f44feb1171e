#pragma once
#include <string>
#include <string_view>

// The terminal modes that change what the keyboard and the mouse send: the
// hosted application sets them in the hosted terminal, and they are mirrored
// to the real one while the application runs, so that its keys, pastes,
// mouse and focus reports arrive in the encoding it asked for and are passed
// on untouched. While the program is awake the real terminal is in the plain
// modes instead.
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

// The sequences that take a terminal from `from` to `to`.
std::string KeyModeChange(const KeyModes& from, const KeyModes& to);

}  // namespace zcg::terminal
