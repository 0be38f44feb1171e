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

// Has the shell set modes (mouse reports, cursor-key mode) that zcg mirrors
// on the user's terminal, and so must undo on the way out.
void SetModesToUndo(ZcgUnderTest& zcg);
// After zcg has ended: the main screen with its cursor, the settings as at
// the start, and the modes it set or mirrored undone.
void ExpectGivenBack(ZcgUnderTest& zcg);

}  // namespace zcg::terminal
