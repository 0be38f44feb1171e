/*
 * Plays a user's actions on a running zcg and judges the outcome from the emulated screen and the
 * raw output. The steps that open or close the menu send keys, poll until the screen shows the
 * effect and then wait for silence, so that the next key or snapshot does not meet a half-drawn
 * screen. RunCommand sends without waiting, so its callers must wait for the result themselves.
 * The comparisons return an AssertionResult that names the first difference.
 */
#include "machine/terminal/testing/zcg_steps.h"

#include <vterm.h>

#include <algorithm>
#include <string>

namespace zcg::terminal {
namespace {

using std::chrono::milliseconds;

std::string CellText(const DisplayCell& cell) {
  std::string text;
  for (const char32_t c : cell.chars)
    if (c != 0) text += c < 0x80 ? std::string(1, static_cast<char>(c)) : "U+" + std::to_string(c);
  return text.empty() ? "(empty)" : text;
}

}  // namespace

// The side borders are part of the pattern, so the bare words in a shell's output do not count as
// an open menu.
bool MenuIsUp(TerminalModel& terminal) { return terminal.Shows("│  Main Menu  │"); }

void WaitForPrompt(ZcgUnderTest& zcg) {
  // RowText drops trailing blanks, so the prompt "$ " is compared as "$".
  ASSERT_TRUE(zcg.WaitUntil([&] { return zcg.Terminal().RowText(5) == "$"; }))
      << zcg.Terminal().ScreenText();
  zcg.WaitForQuiet();
}

void RunCommand(ZcgUnderTest& zcg, std::string_view command) {
  zcg.Type(command);
  zcg.Type("\r");
}

void OpenMenu(ZcgUnderTest& zcg) {
  zcg.Type(kAltP);
  ASSERT_TRUE(zcg.WaitUntil([&] { return MenuIsUp(zcg.Terminal()); }))
      << zcg.Terminal().ScreenText();
  zcg.WaitForQuiet(milliseconds(100));
}

void ChooseQuit(ZcgUnderTest& zcg) {
  zcg.Press([](TerminalModel& t) { t.PressKey(VTERM_KEY_UP); });
  zcg.Type("\r");
  ASSERT_TRUE(zcg.WaitUntil([&] { return !MenuIsUp(zcg.Terminal()); }));
  zcg.WaitForQuiet(milliseconds(100));
}

testing::AssertionResult SameScreen(const DisplayCells& want, const DisplayCells& got) {
  for (int i = 0; i < kCells; ++i) {
    if (want[i] == got[i]) continue;
    // With 80 columns, i = 165 is reported as row 3, column 6.
    return testing::AssertionFailure()
           << "row " << i / kColumns + 1 << ", column " << i % kColumns + 1 << ": wanted "
           << CellText(want[i]) << ", got " << CellText(got[i])
           << (want[i].style == got[i].style ? "" : " (the styles differ)");
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult SameSettings(const termios& want, const termios& got) {
  // Line speeds are not compared, only the four flag words and the control characters.
  if (want.c_iflag != got.c_iflag || want.c_oflag != got.c_oflag || want.c_cflag != got.c_cflag ||
      want.c_lflag != got.c_lflag ||
      !std::equal(std::begin(want.c_cc), std::end(want.c_cc), std::begin(got.c_cc)))
    return testing::AssertionFailure() << "the terminal's settings differ";
  return testing::AssertionSuccess();
}

void SetApplicationKeyModes(ZcgUnderTest& zcg) {
  RunCommand(zcg, "printf '\\033[?1000h\\033[?1h'");
  // Cursor-key mode is set last, so once Up encodes as ESC O A the mouse mode before it has
  // arrived too.
  ASSERT_TRUE(zcg.WaitUntil(
      [&] { return zcg.Encode([](TerminalModel& t) { t.PressKey(VTERM_KEY_UP); }) == "\x1bOA"; }));
}

void ExpectGivenBack(ZcgUnderTest& zcg) {
  TerminalModel& terminal = zcg.Terminal();
  EXPECT_FALSE(MenuIsUp(terminal)) << terminal.ScreenText();
  EXPECT_TRUE(SameSettings(zcg.SettingsAtStart(), zcg.Settings()));
  const std::string& output = zcg.Output();
  EXPECT_EQ(output.find("\x1b[?1049h"), std::string::npos) << "never the alternate screen";
  // The last save counts: after a stop and a continue, an earlier restore must not pass for the
  // latest one.
  const auto taken = output.rfind("\x1b[?1036;1039s");
  ASSERT_NE(taken, std::string::npos) << "zcg never took the terminal";
  EXPECT_NE(output.find("\x1b[?1036;1039r", taken), std::string::npos)
      << "Alt and Meta as they were";
}

}  // namespace zcg::terminal
