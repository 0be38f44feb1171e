/*
 * Checks KeyModeChange byte for byte, in the fixed order it adds its sequences, from the default
 * modes to a set, back again, and between equal sets.
 */
#include "machine/terminal/keys/key_modes.h"

#include <gtest/gtest.h>

namespace zcg::terminal {
namespace {

TEST(KeyModes, ChangesATerminalFromOneSetToAnother) {
  KeyModes vim;
  vim.cursorKeys = vim.keypad = vim.bracketedPaste = true;
  vim.mouseTracking = 1002;
  vim.mouseEncoding = 1006;
  EXPECT_EQ(KeyModeChange({}, vim), "\x1b[?1h\x1b=\x1b[?2004h\x1b[?1002h\x1b[?1006h");
  // The mouse mode and encoding are reset by the numbers in `vim`, as the target holds 0.
  EXPECT_EQ(KeyModeChange(vim, {}), "\x1b[?1l\x1b>\x1b[?2004l\x1b[?1002l\x1b[?1006l");
  EXPECT_EQ(KeyModeChange(vim, vim), "");
  KeyModes keys;
  keys.modifyOtherKeys = 2;
  keys.focusEvents = true;
  EXPECT_EQ(KeyModeChange({}, keys), "\x1b[?1004h\x1b[>4;2m");
  EXPECT_EQ(KeyModeChange(keys, {}), "\x1b[?1004l\x1b[>4m");
}

}  // namespace
}  // namespace zcg::terminal
