#include "machine/terminal/shadow/key_mode_tracker.h"

#include <vterm.h>

#include <cstring>

namespace zcg::terminal {
namespace {

bool IsOneOf(long mode, const int (&modes)[4]) {
  for (const int m : modes)
    if (m == mode) return true;
  return false;
}

// xterm keeps one mouse mode and one encoding: setting one replaces the
// other, resetting any of them turns it off.
void SetPrivateMode(KeyModes& modes, long mode, bool set) {
  if (mode == 1) modes.cursorKeys = set;
  if (mode == 66) modes.keypad = set;
  if (mode == 2004) modes.bracketedPaste = set;
  if (mode == 1004) modes.focusEvents = set;
  if (IsOneOf(mode, kMouseModes)) modes.mouseTracking = set ? static_cast<int>(mode) : 0;
  if (IsOneOf(mode, kMouseEncodings)) modes.mouseEncoding = set ? static_cast<int>(mode) : 0;
}

// XTMODKEYS "CSI > 4 ; Pv m"; without a value, the initial level 0.
void SetModifyKeys(KeyModes& modes, const long args[], int count) {
  if (count < 1 || CSI_ARG(args[0]) != 4) return;
  modes.modifyOtherKeys =
      count >= 2 && !CSI_ARG_IS_MISSING(args[1]) ? static_cast<int>(CSI_ARG(args[1])) : 0;
}

}  // namespace

struct KeyModeTracker::Parser {
  // Text changes no mode: a run of it is taken whole, up to the next control.
  static int OnText(const char* bytes, std::size_t length, void*) {
    std::size_t taken = 1;
    while (taken < length && static_cast<unsigned char>(bytes[taken]) >= 0x20) ++taken;
    return static_cast<int>(taken);
  }

  static int OnEscape(const char* bytes, std::size_t length, void* user) {
    auto& modes = static_cast<KeyModeTracker*>(user)->modes_;
    if (length != 1) return 1;
    if (bytes[0] == '=') modes.keypad = true;
    if (bytes[0] == '>') modes.keypad = false;
    if (bytes[0] == 'c') modes = KeyModes{};  // RIS
    return 1;
  }

  static int OnCsi(const char* leader, const long args[], int count, const char* intermediates,
                   char command, void* user) {
    auto& modes = static_cast<KeyModeTracker*>(user)->modes_;
    const bool privateMode = leader && std::strcmp(leader, "?") == 0 && !intermediates;
    if (privateMode && (command == 'h' || command == 'l')) {
      for (int i = 0; i < count; ++i) SetPrivateMode(modes, CSI_ARG(args[i]), command == 'h');
    } else if (leader && std::strcmp(leader, ">") == 0 && command == 'm' && !intermediates) {
      SetModifyKeys(modes, args, count);
    } else if (!leader && intermediates && std::strcmp(intermediates, "!") == 0 && command == 'p') {
      // DECSTR puts the keys back to their plain encodings.
      modes.cursorKeys = false;
      modes.keypad = false;
    }
    return 1;
  }

  explicit Parser(KeyModeTracker& owner) : vt(vterm_new(25, 80)) {
    vterm_set_utf8(vt, 1);
    callbacks.text = &OnText;
    callbacks.escape = &OnEscape;
    callbacks.csi = &OnCsi;
    vterm_parser_set_callbacks(vt, &callbacks, &owner);
  }
  ~Parser() { vterm_free(vt); }

  VTerm* vt;
  VTermParserCallbacks callbacks{};
};

KeyModeTracker::KeyModeTracker() : parser_(std::make_unique<Parser>(*this)) {}
KeyModeTracker::~KeyModeTracker() = default;

void KeyModeTracker::Feed(std::string_view output) {
  vterm_input_write(parser_->vt, output.data(), output.size());
}

}  // namespace zcg::terminal
