/*
 * Runs a table of terminal output through KeyModeTracker and compares the modes it ends up with.
 * Each row gives the pieces of output in the order they are fed and the full expected KeyModes, so
 * a mode switched on by mistake fails a row just as a missed one does.
 */
#include "machine/terminal/shadow/key_mode_tracker.h"

#include <gtest/gtest.h>

namespace zcg::terminal {
namespace {

TEST(KeyModes, FollowsWhatTheApplicationSets) {
  auto modes = [](auto change) {
    KeyModes m;
    change(m);
    return m;
  };
  struct Row {
    const char* label;
    std::vector<std::string_view> output;  // as the reads came
    KeyModes modes;
  };
  const Row rows[] = {
      {"nothing", {"plain text\r\n"}, {}},
      {"cursor keys", {"\x1b[?1h"}, modes([](KeyModes& m) { m.cursorKeys = true; })},
      {"keypad", {"\x1b="}, modes([](KeyModes& m) { m.keypad = true; })},
      {"keypad off again", {"\x1b=", "\x1b>"}, {}},
      {"vim's start",
       {"\x1b[?1049h\x1b[?1h\x1b=\x1b[?2004h\x1b[?1000h\x1b[?1006h"},
       modes([](KeyModes& m) {
         m.cursorKeys = m.keypad = m.bracketedPaste = true;
         m.mouseTracking = 1000;
         m.mouseEncoding = 1006;
       })},
      {"one mouse mode replaces another", {"\x1b[?1000h", "\x1b[?1003h"}, modes([](KeyModes& m) {
         m.mouseTracking = 1003;
       })},
      {"resetting any mouse mode ends tracking", {"\x1b[?1002h\x1b[?1000l"}, {}},
      {"focus and paste, split across reads", {"\x1b[?10", "04;20", "04h"}, modes([](KeyModes& m) {
         // The three pieces join to "?1004;2004h", with both numbers cut in half, so this passes
         // only if the parser keeps a half-read parameter between Feed calls.
         m.focusEvents = m.bracketedPaste = true;
       })},
      {"modify other keys", {"\x1b[>4;2m"}, modes([](KeyModes& m) { m.modifyOtherKeys = 2; })},
      {"modify other keys back", {"\x1b[>4;2m\x1b[>4m"}, {}},
      {"hard reset",
       {"\x1b[?1h\x1b[?2004h\x1b"
        "c"},
       {}},
      {"soft reset leaves the paste mode",
       {"\x1b[?1h\x1b=\x1b[?2004h\x1b[!p"},
       modes([](KeyModes& m) { m.bracketedPaste = true; })},
      {"inside a title it is no mode", {"\x1b]0;\x9b?1h\x07"}, {}},
      {"a UTF-8 character holding 0x9B is text", {"\xe2\x9b\x84?1h"}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // Modes persist for a tracker's lifetime, so a tracker shared between rows would carry one
    // row's modes into the next.
    KeyModeTracker tracker;
    for (const std::string_view piece : row.output) tracker.Feed(piece);
    EXPECT_EQ(tracker.Modes(), row.modes);
  }
}
}  // namespace
}  // namespace zcg::terminal
