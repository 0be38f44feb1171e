#pragma once
#include <gtest/gtest.h>
#include <termios.h>

#include <string_view>

#include "machine/terminal/testing/zcg_under_test.h"

// What a user does to the built program, and what the user's terminal must
// show afterwards, for the tests that drive it through a pseudo-terminal.
// A step that cannot finish records a fatal failure; wrap it in
// ASSERT_NO_FATAL_FAILURE where the rest depends on it.
namespace zcg::terminal {

inline constexpr std::string_view kAltP = "\x1bp";

bool MenuIsUp(TerminalModel& terminal);
// The shell's first prompt, below the banner.
void WaitForPrompt(ZcgUnderTest& zcg);
void RunCommand(ZcgUnderTest& zcg, std::string_view command);
void OpenMenu(ZcgUnderTest& zcg);
// From the menu as it opens (the first item highlighted): Up to Quit, Enter.
void ChooseQuit(ZcgUnderTest& zcg);

testing::AssertionResult SameScreen(const DisplayCells& want, const DisplayCells& got);
testing::AssertionResult SameSettings(const termios& want, const termios& got);

// Has the shell set modes (mouse reports, cursor-key mode) on the user's
// terminal, which are the shell's and stay as it leaves them.
void SetApplicationKeyModes(ZcgUnderTest& zcg);
// After zcg has ended or stopped: no pop-up on the screen, the settings as
// at the start, and Alt and Meta as they were.
void ExpectGivenBack(ZcgUnderTest& zcg);

}  // namespace zcg::terminal
