#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "machine/terminal/dos/testing/marker_squatter.h"
#include "machine/terminal/testing/zcg_steps.h"
#include "machine/terminal/testing/zcg_under_test.h"
#include "machine/virtual/testing/test_support.h"

// The built program, driven through a pseudo-terminal as a user drives it.
namespace zcg::terminal {
namespace {

using std::chrono::milliseconds;

// For tests that need another terminal size. The rest of the options keep their defaults.
RunOptions Sized(int rows, int columns) {
  RunOptions options;
  options.rows = rows;
  options.columns = columns;
  return options;
}

TEST(Zcg, StartsTheShellBelowTheBanner) {
  ZcgUnderTest zcg;
  WaitForPrompt(zcg);
  EXPECT_TRUE(vpc::ScreenMatches(zcg.Terminal().ScreenText(), R"(
    ZCG - Zentrix Coder's Pocket Guide v1.0
    ZCG Copyright (C) 2026 Zentrix Software.
    <ALT>+<P> activates ZCG
    ~
    $
    ~
    ~
    ~
    ~
    ~
    ~
    ~
    ~
    ~
    ~
    ~
    ~
    ~
    ~
    ~
    ~
    ~
    ~
    ~
    ~
  )"));
  const DisplayCell banner = zcg.Terminal().Cell(0, 0);
  EXPECT_EQ(banner.style, CellStyle{}) << "the banner is in the terminal's own colours";
  EXPECT_EQ(zcg.Terminal().CursorNow(), (TerminalModel::Cursor{4, 2, true}));
  EXPECT_FALSE(zcg.Terminal().AltScreen());
  EXPECT_EQ(zcg.Answers(), "\x1b[>0;100;0c\x1b[2;1R")
      << "zcg asks the terminal only who it is, before the shell starts";
}

// The shell has the user's own terminal: its size and type, and every byte
// it writes reaches the terminal as written.
TEST(Zcg, TheShellHasTheTerminalsSizeAndTypeAndItsOutputPassesUnchanged) {
  RunOptions options = Sized(30, 100);
  options.environment = {{"TERM", "screen-256color"}};
  ZcgUnderTest zcg(options);
  WaitForPrompt(zcg);
  RunCommand(zcg,
             "echo $TERM $(stty size); printf '\\033[38;2;1;2;3m\\033[53m\\033[2mX\\033[m\\n'");
  // The typed line holds $TERM and not its value, so this text can come from the command's output
  // alone.
  ASSERT_TRUE(zcg.WaitForText("screen-256color 30 100")) << zcg.Terminal().ScreenText();
  // The raw bytes are searched because a rewritten or merged sequence could still give the same
  // cells. The echoed command line cannot match: it spells the escape as a backslash and digits.
  EXPECT_TRUE(zcg.WaitUntil([&] {
    return zcg.Output().find("\x1b[38;2;1;2;3m\x1b[53m\x1b[2mX\x1b[m") != std::string::npos;
  }));
  zcg.Resize(40, 120);
  RunCommand(zcg, "stty size");
  EXPECT_TRUE(zcg.WaitForText("40 120")) << "a resize reaches the shell at once";
}

// On a terminal smaller than the program's screen the hot key rings the bell
// and nothing opens; the shell never sees the key.
TEST(Zcg, TheHotKeyOnlyRingsTheBellOnASmallTerminal) {
  ZcgUnderTest zcg(Sized(20, 60));
  ASSERT_TRUE(zcg.WaitForText("activates ZCG")) << zcg.Terminal().ScreenText();
  zcg.WaitForQuiet();
  RunCommand(zcg, "cat -v");
  zcg.WaitForQuiet(milliseconds(100));
  const std::size_t before = zcg.Output().size();
  zcg.Type(kAltP);
  zcg.Type("seen\r");
  ASSERT_TRUE(zcg.WaitForText("seen")) << zcg.Terminal().ScreenText();
  EXPECT_FALSE(zcg.Terminal().Shows("^[p"));
  EXPECT_FALSE(MenuIsUp(zcg.Terminal()));
  EXPECT_NE(zcg.Output().find('\a', before), std::string::npos) << "the bell";
  zcg.Type(std::string(kAltP) + "same write\r");
  EXPECT_TRUE(zcg.WaitForText("same write")) << "what follows a refused hot key goes on";
  zcg.Type("\x04");
}

// What follows the hot key in the same write was typed for the pop-up.
TEST(Zcg, TheKeysAfterTheHotKeyInItsWriteAreThePopUps) {
  ZcgUnderTest zcg;
  WaitForPrompt(zcg);
  zcg.Type(std::string(kAltP) + "\r");  // Enter on the first item: the ASCII chart
  ASSERT_TRUE(zcg.WaitForText("│0   ☺ ☻ ♥ ♦ ♣ ♠ • ◘ ○ ◙ ♂ ♀ ♪ ♫ ☼│"))
      << zcg.Terminal().ScreenText();
  zcg.Type("x");
  ASSERT_TRUE(zcg.WaitUntil([&] { return MenuIsUp(zcg.Terminal()); }));
  ChooseQuit(zcg);
  EXPECT_EQ(zcg.Terminal().RowText(5), "$") << "the shell got none of it";
}

TEST(Zcg, OpensTheMenuWhereItBelongsShowsAPageAndGivesTheScreenBack) {
  ZcgUnderTest zcg;
  WaitForPrompt(zcg);
  RunCommand(zcg, "echo hello");
  ASSERT_TRUE(zcg.WaitUntil([&] { return zcg.Terminal().RowText(7) == "$"; }));
  zcg.WaitForQuiet();
  const DisplayCells before = zcg.Terminal().Screen();
  const TerminalModel::Cursor cursorBefore = zcg.Terminal().CursorNow();

  OpenMenu(zcg);
  EXPECT_TRUE(vpc::ScreenMatches(zcg.Terminal().ScreenText(), R"(
    ZCG - Zentrix Coder's Pocket Guide v1.0
    ZCG Copyright (C) 2026 Zentrix Software.
    <ALT>+<P> activates ZCG
    ~
    $ echo hello
    hello
    $
    ~
    ~
                                  ┌─────────────┐
                                  │  Main Menu  │
                                  ├─────────────┤
                                  │ ASCII Chart │
                                  │ Number Conv │
                                  │ EGA Colors  │
                                  │ Quit        │
                                  └─────────────┘
    ~
    ~
    ~
    ~
    ~
    ~
                           ZCG - Zentrix Coder's Pocket Guide
               Made by Zentrix Software - ZCG Copyright (C) 2026 Zentrix.
  )"));
  const DisplayCell highlight = zcg.Terminal().Cell(12, 32);
  EXPECT_EQ(highlight.style.foreground, Colour::Indexed(4)) << "blue on light grey";
  EXPECT_EQ(highlight.style.background, Colour::Indexed(7));
  EXPECT_FALSE(zcg.Terminal().CursorNow().visible);

  zcg.Type("\r");  // the ASCII chart
  ASSERT_TRUE(zcg.WaitForText("│0   ☺ ☻ ♥ ♦ ♣ ♠ • ◘ ○ ◙ ♂ ♀ ♪ ♫ ☼│"));
  zcg.Type("x");
  ASSERT_TRUE(zcg.WaitUntil([&] { return MenuIsUp(zcg.Terminal()); }));
  ChooseQuit(zcg);
  EXPECT_TRUE(zcg.WaitUntil([&] { return zcg.Terminal().Screen() == before; }));
  EXPECT_TRUE(SameScreen(before, zcg.Terminal().Screen()));
  EXPECT_EQ(zcg.Terminal().CursorNow(), cursorBefore);
  EXPECT_EQ(zcg.Answers(), "\x1b[>0;100;0c\x1b[2;1R")
      << "a terminal that left the start's question unanswered is not asked at the wake";
}

// What the screen holds before the hot key is what it holds after Quit,
// cell for cell, whatever the application drew; and the application's own
// screen goes cleanly when it ends.
struct Application {
  // The label becomes part of the test's name, so it must be unique and made of letters and
  // digits.
  const char* label;
  const char* program;  // needed on this machine, or skipped
  const char* command;
  // This text must not appear in the command line as typed, or the wait would end on the echo. The
  // colour row therefore spells its euro sign in hexadecimal escapes.
  const char* shown;  // on the screen once it has drawn
  const char* leave;  // keys that end it; empty: it ends by itself
};

// googletest finds this function by the argument's type and prints the label in place of the
// struct's raw bytes.
void PrintTo(const Application& app, std::ostream* out) { *out << app.label; }

class QuitOver : public testing::TestWithParam<Application> {};

TEST_P(QuitOver, GivesBackEveryCell) {
  const Application& app = GetParam();
  // An application that is not installed skips its row instead of failing it.
  if (*app.program && access(app.program, X_OK) != 0) GTEST_SKIP() << app.program << " is absent";
  ZcgUnderTest zcg;
  WaitForPrompt(zcg);
  RunCommand(zcg, "seq -f 'line %g of the file' 200 > file.txt");
  RunCommand(zcg, app.command);
  ASSERT_TRUE(zcg.WaitForText(app.shown)) << zcg.Terminal().ScreenText();
  // The awaited text can show before the application has finished drawing, for instance its status
  // line or its cursor position.
  zcg.WaitForQuiet();
  const DisplayCells before = zcg.Terminal().Screen();
  const TerminalModel::Cursor cursorBefore = zcg.Terminal().CursorNow();

  // The menu is drawn over whatever the application left, so Quit has to restore its text, styles
  // and cursor from what zcg knows of the screen.
  OpenMenu(zcg);
  ChooseQuit(zcg);
  EXPECT_TRUE(zcg.WaitUntil([&] { return zcg.Terminal().Screen() == before; }));
  EXPECT_TRUE(SameScreen(before, zcg.Terminal().Screen()));
  EXPECT_EQ(zcg.Terminal().CursorNow(), cursorBefore);

  if (*app.leave == '\0') return;
  zcg.Type(app.leave);
  EXPECT_TRUE(zcg.WaitUntil([&] {
    return zcg.Terminal().Shows(std::string("$ ") + app.command) &&
           !zcg.Terminal().Shows("line 1 ");
  })) << zcg.Terminal().ScreenText();
}

INSTANTIATE_TEST_SUITE_P(
    Applications, QuitOver,
    testing::Values(Application{"Colours", "",
                                "printf '\\033[38;5;196mred256 \\033[48;2;10;200;30mrgb\\033[m "
                                "\\033[4;3;1;35mstyled\\033[m \\xe4\\xb8\\xad\\xe6\\x96\\x87 "
                                "\\xe2\\x82\\xacuro e\\xcc\\x81 \\033[7mreverse\\033[m\\n'",
                                "€uro", ""},
                    // What libvterm drops, which the model follows apart
                    // from the shadow: a cell that comes back without it
                    // shows a fault in the shadow's reading.
                    Application{"FaintConcealAndOverline", "",
                                "for r in 6 9 12 15 18; do printf \"\\033[$r;20H\"; "
                                "printf '\\033[2mfaint\\033[22m \\033[8mhid\\033[28m "
                                "\\033[53mover\\033[55m \\033[1;2mboth\\033[22m "
                                "\\033[2;53m\\0337\\033[mplain\\0338saved\\033[m end'; done; "
                                "printf '\\033[22;1H'",
                                "saved end", ""},
                    Application{"Less", "/usr/bin/less", "less file.txt", "line 24 of the file",
                                "q"},
                    Application{"Vim", "/usr/bin/vim", "vim -u NONE -N -i NONE -n file.txt",
                                "line 24 of the file", "\x1b:q!\r"}),
    [](const testing::TestParamInfo<Application>& row) { return row.param.label; });

// The bytes zcg sent, read as they are: the hidden word goes out concealed,
// and nothing but it. The command line spells it apart, so that only the
// output holds it.
TEST(Zcg, ConcealedTextReachesTheTerminalConcealed) {
  ZcgUnderTest zcg;
  WaitForPrompt(zcg);
  RunCommand(zcg, "printf 'pass: \\033[8m%s%s\\033[0m ok\\n' sec ret");
  ASSERT_TRUE(zcg.WaitForText("pass: secret ok")) << zcg.Terminal().ScreenText();
  zcg.WaitForQuiet();
  const std::string& output = zcg.Output();
  // The last occurrence is taken. The command line holds "sec ret", so the joined word comes from
  // the output.
  const std::size_t word = output.rfind("secret");
  ASSERT_NE(word, std::string::npos);
  // Looks back from the word for the nearest escape sequence, which is the one that set the style
  // it was written in.
  const std::size_t pen = output.rfind("\x1b[", word);
  ASSERT_NE(pen, std::string::npos);
  const std::string sgr = output.substr(pen, word - pen);
  // Conceal must be the last parameter, alone as in ESC [ 8 m or after others as in ESC [ 0 ; 8 m.
  EXPECT_TRUE(sgr == "\x1b[8m" || sgr.ends_with(";8m")) << testing::PrintToString(sgr);
  // The text up to the next sequence must be the word alone, so conceal is switched off before "
  // ok" is written.
  const std::size_t after = output.find("\x1b[", word);
  EXPECT_EQ(output.substr(word, after - word), "secret") << "and nothing else";
}

// The same red, named two ways, under the menu, and an underline's own
// colour: Quit paints each back in the form the application used, which
// terminals that brighten bold show apart.
TEST(Zcg, QuitPaintsColoursBackInTheFormTheApplicationNamedThem) {
  ZcgUnderTest zcg;
  WaitForPrompt(zcg);
  // The twelve letters fill columns 34 to 45 of row 12. The menu box covers columns 31 to 45 of
  // rows 10 to 17, so each letter lies under it and has to be painted again.
  RunCommand(zcg,
             "printf '\\033[12;34H\\033[1;38;5;1mAAAA\\033[1;31mBBBB\\033[0;4;58;5;2mCCCC"
             "\\033[m\\033[20;1H'");
  ASSERT_TRUE(zcg.WaitForText("AAAABBBB")) << zcg.Terminal().ScreenText();
  OpenMenu(zcg);
  // Searching from this offset leaves out the application's own sequences, which are in the
  // earlier output and would match as well.
  const std::size_t quitFrom = zcg.Output().size();
  ChooseQuit(zcg);
  // The box hid this text, so its return shows that the repaint has come through.
  ASSERT_TRUE(zcg.WaitForText("AAAABBBB")) << zcg.Terminal().ScreenText();
  const std::string back = zcg.Output().substr(quitFrom);
  // Gives the sequence right before the first occurrence of the text, or nothing if the text or a
  // sequence is missing. The checks below then fail where a fragment is expected.
  const auto penBefore = [&](std::string_view text) {
    const std::size_t at = back.find(text);
    const std::size_t pen = back.rfind("\x1b[", at);
    return at == std::string::npos || pen == std::string::npos ? std::string()
                                                               : back.substr(pen, at - pen);
  };
  EXPECT_NE(penBefore("AAAA").find("38;5;1"), std::string::npos)
      << testing::PrintToString(penBefore("AAAA"));
  EXPECT_NE(penBefore("BBBB").find("31"), std::string::npos)
      << testing::PrintToString(penBefore("BBBB"));
  // BBBB was set with plain 31. Finding 38;5 here would mean that the two ways of naming red had
  // been merged into one.
  EXPECT_EQ(penBefore("BBBB").find("38;5"), std::string::npos);
  EXPECT_NE(penBefore("CCCC").find("58;5;2"), std::string::npos)
      << testing::PrintToString(penBefore("CCCC"));
}

// The shell's command waits for a file the test makes once the menu is up,
// so that its output is written while the menu is up however slow the run.
TEST(Zcg, OutputWrittenWhileTheMenuIsUpAppearsAfterQuitAndNotBefore) {
  ZcgUnderTest zcg;
  WaitForPrompt(zcg);
  RunCommand(zcg, "until [ -e go ]; do sleep 0.05; done; echo LATE; touch done");
  OpenMenu(zcg);
  { std::ofstream go(zcg.Directory() + "/go"); }
  ASSERT_TRUE(zcg.WaitUntil([&] { return access((zcg.Directory() + "/done").c_str(), F_OK) == 0; }))
      << "the shell wrote it";
  EXPECT_FALSE(zcg.WaitForText("LATE", milliseconds(1500))) << "the shell waits, frozen";
  ChooseQuit(zcg);
  EXPECT_TRUE(zcg.WaitForText("LATE"));
}

// The pop-up's bytes go out only where the application's output stands
// between sequences: a sequence cut short by a pause is finished first, and
// a string left open for about a second is ended with CAN and ST.
TEST(Zcg, ThePopUpWaitsForTheApplicationsSequenceToEnd) {
  struct Row {
    const char* label;
    const char* command;
    bool cancelled;  // a CAN went out
  };
  const Row rows[] = {
      {"a colour cut short", "printf 'A\\033[3'; sleep 0.5; printf '1mRED\\033[m\\n'", false},
      {"a title left open", "printf 'A\\033]2;title'; sleep 3; printf '\\aRED\\n'", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    ZcgUnderTest zcg;
    WaitForPrompt(zcg);
    RunCommand(zcg, row.command);
    ASSERT_TRUE(zcg.WaitUntil([&] { return zcg.Terminal().RowText(6) == "A"; }));
    const std::size_t wakeFrom = zcg.Output().size();
    zcg.Type(kAltP);
    ASSERT_TRUE(zcg.WaitUntil([&] { return MenuIsUp(zcg.Terminal()); }))
        << zcg.Terminal().ScreenText();
    EXPECT_EQ(zcg.Output().find('\x18', wakeFrom) != std::string::npos, row.cancelled);
    zcg.WaitForQuiet(milliseconds(100));
    ChooseQuit(zcg);
    ASSERT_TRUE(zcg.WaitForText("RED")) << zcg.Terminal().ScreenText();
    if (!row.cancelled) {
      EXPECT_EQ(zcg.Terminal().Cell(5, 1).chars[0], U'R');
      EXPECT_EQ(zcg.Terminal().Cell(5, 1).style.foreground, Colour::Indexed(1));
    }
  }
}

// Output that keeps a string open and never pauses holds the pop-up back
// only for a moment: it opens while the output still flows.
TEST(Zcg, AStringHeldOpenByAFloodHoldsThePopUpBackOnlyForAMoment) {
  ZcgUnderTest zcg;
  WaitForPrompt(zcg);
  RunCommand(zcg, "printf '\\033]2;'; yes | head -c 100000000; printf '\\a'");
  // The flood runs inside a title string and never shows on the screen, so the raw output is
  // watched instead. The terminal driver turns each newline into CR LF.
  ASSERT_TRUE(zcg.WaitUntil([&] { return zcg.Output().find("y\r\ny\r\ny") != std::string::npos; }));
  zcg.Type(kAltP);
  ASSERT_TRUE(zcg.WaitUntil([&] { return MenuIsUp(zcg.Terminal()); }))
      << zcg.Terminal().ScreenText();
  bool flowing = false;
  // If yes is still alive when the menu is up, the flood had not ended, so the menu did not simply
  // wait for its end.
  for (const ProcessStamp& process : zcg.Descendants()) {
    if (process.name != "yes") continue;
    flowing = true;
    kill(process.pid, SIGTERM);  // what it wrote meanwhile still comes after Quit
  }
  EXPECT_TRUE(flowing) << "the output had not ended";
  ChooseQuit(zcg);
}

TEST(Zcg, KeysTypedWhileTheMenuIsUpNeverReachTheApplication) {
  ZcgUnderTest zcg;
  WaitForPrompt(zcg);
  OpenMenu(zcg);
  zcg.Type("xyz");
  // F2 is sent as several bytes, so this also covers a key that is more than a single character.
  zcg.Press([](TerminalModel& t) { t.PressKey(VTERM_KEY_FUNCTION(2)); });
  zcg.WaitForQuiet();
  ChooseQuit(zcg);
  RunCommand(zcg, "echo typed");
  ASSERT_TRUE(zcg.WaitForText("typed"));
  // Keys that got through would stand in front of the command, as in "$ xyzecho typed", so the
  // whole row is compared.
  EXPECT_EQ(zcg.Terminal().RowText(5), "$ echo typed");
}

// The answer to a position request may come while the menu is up. On row 1
// it reads as Ctrl+F3 too; the shadow counted the request, so it is an
// answer, and the application gets it after Quit.
TEST(Zcg, AnAnswerOnRowOneThatComesWhileTheMenuIsUpGoesToTheApplication) {
  RunOptions options;
  options.answersQueries = true;
  ZcgUnderTest zcg(options);
  WaitForPrompt(zcg);
  zcg.AnswerQueries(false);
  RunCommand(zcg, "stty raw -echo; printf '\\033[6n'; head -c 6 | od -An -tx1; stty sane");
  ASSERT_TRUE(zcg.WaitUntil([&] {
    return zcg.Output().find("\x1b[6n", zcg.Output().find("od -An")) != std::string::npos;
  }));
  OpenMenu(zcg);
  zcg.Type("\x1b[1;5R");
  zcg.WaitForQuiet(milliseconds(100));
  ChooseQuit(zcg);
  EXPECT_TRUE(zcg.WaitForText("1b 5b 31 3b 35 52")) << zcg.Terminal().ScreenText();
}

// The application's key modes reach the user's terminal, so that what it
// sends is what the application asked for.
struct KeyMode {
  const char* label;
  const char* set;  // what the application writes
  std::function<void(TerminalModel&)> action;
  const char* received;  // the bytes it reads, in hexadecimal
};

std::string Unhex(std::string_view hex) {
  std::string bytes;
  // Each step takes two digits and skips the blank after them: "1b 5b 41" gives three bytes, from
  // offsets 0, 3 and 6.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 3)
    bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return bytes;
}

// The model encodes each action under the modes that reached it, and od shows what the application
// then read. A mode lost on the way out or bytes changed on the way in would both make the row
// fail.
TEST(Zcg, TheApplicationGetsKeysInTheModesItSet) {
  const KeyMode modes[] = {
      {"arrows, plain", "", [](TerminalModel& t) { t.PressKey(VTERM_KEY_UP); }, "1b 5b 41"},
      {"arrows in cursor-key mode", "\\033[?1h", [](TerminalModel& t) { t.PressKey(VTERM_KEY_UP); },
       "1b 4f 41"},
      {"keypad Enter in keypad mode",
       "\\033=", [](TerminalModel& t) { t.PressKey(VTERM_KEY_KP_ENTER); }, "1b 4f 4d"},
      {"bracketed paste", "\\033[?2004h", [](TerminalModel& t) { t.Paste("hi"); },
       "1b 5b 32 30 30 7e 68 69 1b 5b 32 30 31 7e"},
      {"SGR mouse", "\\033[?1000h\\033[?1006h", [](TerminalModel& t) { t.MouseClick(2, 4); },
       "1b 5b 3c 30 3b 35 3b 33 4d 1b 5b 3c 30 3b 35 3b 33 6d"},
      {"focus", "\\033[?1004h", [](TerminalModel& t) { t.Focus(true); }, "1b 5b 49"},
  };
  for (const KeyMode& mode : modes) {
    SCOPED_TRACE(mode.label);
    ZcgUnderTest zcg;
    WaitForPrompt(zcg);
    const std::string expected = Unhex(mode.received);
    // head ends after exactly the expected number of bytes. od breaks its lines at 16 bytes by
    // default, and the mouse press and release make 18, so -w64 keeps them on one row where
    // WaitForText can find them.
    RunCommand(zcg, "stty raw -echo; printf '" + std::string(mode.set) + "'; head -c " +
                        std::to_string(expected.size()) + " | od -An -tx1 -w64; stty sane");
    // The modes follow stty, so once the terminal encodes as expected the
    // application reads raw bytes.
    ASSERT_TRUE(zcg.WaitUntil([&] { return zcg.Encode(mode.action) == expected; }))
        << "the mode never reached the terminal: "
        << testing::PrintToString(zcg.Encode(mode.action));
    // If a row's encoding matches before its command has run, the wait above returns at once. This
    // pause then gives stty time to switch to raw input.
    zcg.WaitForQuiet(milliseconds(100));
    // The earlier Encode calls sent nothing, so head gets its bytes from this press.
    zcg.Press(mode.action);
    EXPECT_TRUE(zcg.WaitForText(mode.received)) << zcg.Terminal().ScreenText();
  }
}

// A paste far larger than the pseudo-terminal holds, with Alt+P and other
// sequences inside, reaches the application byte for byte.
// The terminal takes none of a flood for a while, so the relay holds output
// it has read for it; what is typed still reaches the shell meanwhile.
TEST(Zcg, AKeystrokeReachesTheShellWhileOutputWaitsForTheTerminal) {
  const struct {
    const char* name;
    const char* flood;
  } cases[] = {
      {"plain lines", "yes flood"},
      {"lines in a scrolling region", "printf '\\033[1;24r\\033[24H'; yes flood"},
      {"whole-screen repaints", "while :; do printf '\\033[H\\033[31mflood\\033[2J'; done"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ZcgUnderTest zcg;
    WaitForPrompt(zcg);
    const std::string typed = zcg.Directory() + "/typed.txt";
    RunCommand(zcg, std::string("stty raw -echo; (") + c.flood + ") & head -c 1 > '" + typed +
                        ".part'; mv '" + typed + ".part' '" + typed + "'; kill $!; stty sane");
    ASSERT_TRUE(zcg.WaitForText("flood"));
    // Nothing read from here on: the terminal's buffer fills, and the
    // relay's queue behind it.
    std::this_thread::sleep_for(milliseconds(500));
    zcg.Type("k");
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!std::ifstream(typed) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(milliseconds(10));
    std::ifstream file(typed);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "k");
    zcg.WaitForQuiet();
  }
}

// A paste far larger than the pseudo-terminal holds, with Alt+P and other
// sequences inside, reaches the application byte for byte.
TEST(Zcg, ALargePasteArrivesIntact) {
  ZcgUnderTest zcg;
  WaitForPrompt(zcg);
  std::string data;
  // Each line carries Alt+P, a cursor key and a two-byte character, so that wherever the data is
  // split into reads, some of them fall on a piece boundary.
  for (int i = 0; data.size() < 200000; ++i)
    data += "line " + std::to_string(i) + " \x1bp \x1b[A \xc3\xa4\r";
  // These are the bytes the application should read: the model's Paste adds the same two brackets
  // around the data once the mode is set.
  const std::string pasted = "\x1b[200~" + data + "\x1b[201~";
  {
    std::ofstream expected(zcg.Directory() + "/expected.txt", std::ios::binary);
    expected << pasted;
  }
  // Raw mode keeps the carriage returns and control bytes from being translated or acted on before
  // head stores them.
  RunCommand(zcg, "printf '\\033[?2004h'; stty raw -echo; head -c " +
                      std::to_string(pasted.size()) +
                      " > pasted.txt; stty sane; cmp pasted.txt expected.txt && echo SAME");
  // An encoded paste that begins with the bracket shows that mode 2004 has reached the model.
  // Nothing is sent by this check.
  ASSERT_TRUE(zcg.WaitUntil([&] {
    return zcg.Encode([](TerminalModel& t) { t.Paste("x"); }).rfind("\x1b[200~", 0) == 0;
  }));
  // The mode is set before stty runs here, so seeing it does not mean that the input is raw yet;
  // the pause covers the gap.
  zcg.WaitForQuiet(milliseconds(100));
  // The write cannot go through in one piece. Type reads the terminal whenever it is full, which
  // keeps both sides moving.
  zcg.Press([&](TerminalModel& t) { t.Paste(data); });
  EXPECT_TRUE(zcg.WaitForText("SAME")) << zcg.Terminal().ScreenText();
  // An Alt+P inside a paste is data and must not act as the hot key.
  EXPECT_FALSE(MenuIsUp(zcg.Terminal()));
}

TEST(Zcg, QDeactivatesAndTheShellKeepsTheHotKey) {
  ZcgUnderTest zcg;
  WaitForPrompt(zcg);
  OpenMenu(zcg);
  // Unlike Quit, which only closes the menu, q also switches the hot key off while the shell runs
  // on.
  zcg.Type("q");
  // The farewell takes rows 6 and 7, below the old prompt on row 5, and the shell prompts again on
  // row 8.
  ASSERT_TRUE(zcg.WaitUntil([&] { return zcg.Terminal().RowText(8) == "$"; }))
      << zcg.Terminal().ScreenText();
  EXPECT_EQ(zcg.Terminal().RowText(6),
            "ZCG - Zentrix Coder's Pocket Guide v1.0, Copyright (C) 2026 Zentrix Software.");
  EXPECT_EQ(zcg.Terminal().RowText(7), "Deactivated");
  RunCommand(zcg, "cat -v");
  zcg.Type(kAltP);
  // Enter completes the line for cat, and Ctrl+D on the empty line after it ends cat.
  zcg.Type("\r\x04");
  EXPECT_TRUE(zcg.WaitForText("^[p"));
  EXPECT_FALSE(MenuIsUp(zcg.Terminal()));
  // A copy started now runs: the deactivated one is no longer resident.
  RunCommand(zcg, ZcgUnderTest::Binary());
  // The new copy's banner and prompt stand on the same rows as at a first start.
  EXPECT_TRUE(zcg.WaitUntil([&] {
    return zcg.Terminal().RowText(3) == "<ALT>+<P> activates ZCG" &&
           zcg.Terminal().RowText(5) == "$";
  })) << zcg.Terminal().ScreenText();
}

TEST(Zcg, TheFarewellScrollsAPromptOnTheLastRowAndKeepsTheScreenAbove) {
  ZcgUnderTest zcg;
  WaitForPrompt(zcg);
  // Line n gets palette colour n + 100, so that each row can be told from its neighbours by colour
  // as well as by text.
  RunCommand(zcg,
             "clear; for i in $(seq 40); do printf '\\033[38;5;%dmline %d\\033[m\\n' $((i + 100)) "
             "$i; done");
  ASSERT_TRUE(zcg.WaitUntil([&] {
    return zcg.Terminal().RowText(24) == "line 40" && zcg.Terminal().RowText(25) == "$";
  }));
  OpenMenu(zcg);
  zcg.Type("q");
  ASSERT_TRUE(zcg.WaitUntil([&] { return zcg.Terminal().RowText(24) == "Deactivated"; }));
  EXPECT_TRUE(zcg.WaitUntil([&] { return zcg.Terminal().RowText(25) == "$"; }))
      << zcg.Terminal().ScreenText();
  EXPECT_EQ(zcg.Terminal().RowText(22), "$");
  EXPECT_EQ(zcg.Terminal().RowText(21), "line 40");
  EXPECT_EQ(zcg.Terminal().RowText(1), "line 20");
  EXPECT_EQ(zcg.Terminal().Cell(20, 0).style.foreground, Colour::Indexed(140))
      << "the rows that moved up keep their colours";
  EXPECT_EQ(zcg.Terminal().Cell(0, 0).style.foreground, Colour::Indexed(120));
}

TEST(Zcg, ASecondCopyIsRefusedWhileTheFirstIsResident) {
  ZcgUnderTest zcg;
  WaitForPrompt(zcg);
  // The second copy is started from the shell inside the first. It is refused with a message, yet
  // its exit status is 0.
  RunCommand(zcg, ZcgUnderTest::Binary() + "; echo status $?");
  ASSERT_TRUE(zcg.WaitForText("status 0")) << zcg.Terminal().ScreenText();
  EXPECT_EQ(zcg.Terminal().RowText(6), "ZCG is already resident");
  // The refusal must leave the first copy in working order.
  OpenMenu(zcg);
  ChooseQuit(zcg);
}

// Every way out gives back what zcg changed: the cells it drew over, the
// settings, and Alt and Meta; the modes the shell set stay the shell's.
struct WayOut {
  const char* label;
  std::function<void(ZcgUnderTest&)> leave;
  int signal;  // 0: a normal end with exit code 0
};

void PrintTo(const WayOut& way, std::ostream* out) { *out << way.label; }

class WayOutTest : public testing::TestWithParam<WayOut> {};

TEST_P(WayOutTest, GivesTheTerminalBack) {
  // Checked before the program is started, since the expected death by signal would not be seen
  // under the sanitizer.
  if (SanitizerReports(GetParam().signal))
    GTEST_SKIP() << "the sanitizer reports this crash; the ending-signal faults check that";
  ZcgUnderTest zcg;
  WaitForPrompt(zcg);
  // A fatal failure inside a helper returns from that helper alone. The macro ends the test too,
  // which would mean little without the modes set.
  ASSERT_NO_FATAL_FAILURE(SetApplicationKeyModes(zcg));
  GetParam().leave(zcg);
  const std::optional<int> status = zcg.WaitForExit();
  ASSERT_TRUE(status) << zcg.Terminal().ScreenText();
  if (GetParam().signal == 0) {
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  } else {
    // After giving the terminal back, zcg must still die by the signal it was sent, so that its
    // parent sees the true cause and not an ordinary exit.
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == GetParam().signal) << *status;
  }
  // The exit report comes over a pipe of its own, so output may still be waiting in the terminal
  // when it is read.
  zcg.WaitForQuiet(milliseconds(50));
  ExpectGivenBack(zcg);
  // Cursor-key mode was set by the shell before zcg ended. ESC O A shows that zcg did not reset it
  // on the way out.
  EXPECT_EQ(zcg.Encode([](TerminalModel& t) { t.PressKey(VTERM_KEY_UP); }), "\x1bOA")
      << "the shell's modes are left as the shell left them";
}

void Killed(ZcgUnderTest& zcg, int signal) { zcg.Signal(signal); }

INSTANTIATE_TEST_SUITE_P(
    WaysOut, WayOutTest,
    testing::Values(WayOut{"ShellEnds", [](ZcgUnderTest& zcg) { RunCommand(zcg, "exit"); }, 0},
                    WayOut{"DeactivatedThenShellEnds",
                           [](ZcgUnderTest& zcg) {
                             OpenMenu(zcg);
                             zcg.Type("q");
                             ASSERT_TRUE(zcg.WaitForText("Deactivated"));
                             RunCommand(zcg, "exit");
                           },
                           0},
                    WayOut{"ShellEndsWhileTheMenuIsUp",
                           [](ZcgUnderTest& zcg) {
                             // The delay lets the hot key arrive before the shell is gone.
                             RunCommand(zcg, "sleep 0.3; exit");
                             OpenMenu(zcg);
                             ChooseQuit(zcg);
                           },
                           0},
                    WayOut{"Terminated", [](ZcgUnderTest& zcg) { Killed(zcg, SIGTERM); }, SIGTERM},
                    WayOut{"HungUp", [](ZcgUnderTest& zcg) { Killed(zcg, SIGHUP); }, SIGHUP},
                    WayOut{"Interrupted", [](ZcgUnderTest& zcg) { Killed(zcg, SIGINT); }, SIGINT},
                    WayOut{"Quit", [](ZcgUnderTest& zcg) { Killed(zcg, SIGQUIT); }, SIGQUIT},
                    WayOut{"Crashed", [](ZcgUnderTest& zcg) { Killed(zcg, SIGSEGV); }, SIGSEGV},
                    WayOut{"KilledWhileTheMenuIsUp",
                           [](ZcgUnderTest& zcg) {
                             OpenMenu(zcg);
                             Killed(zcg, SIGTERM);
                           },
                           SIGTERM},
                    WayOut{"StoppedContinuedThenShellEnds",
                           [](ZcgUnderTest& zcg) {
                             zcg.Signal(SIGTSTP);
                             // The job-control parent reports the stop but does not take the
                             // terminal back, so zcg is still in the foreground when SIGCONT
                             // comes.
                             ASSERT_TRUE(zcg.WaitForStop());
                             zcg.WaitForQuiet(milliseconds(50));
                             // A stopped zcg must have given the terminal back too, not just one
                             // that has ended.
                             ExpectGivenBack(zcg);
                             zcg.Signal(SIGCONT);
                             // The screen is cleared to one both sides know, and
                             // the shell draws its prompt again.
                             ASSERT_TRUE(zcg.WaitUntil([&] {
                               // The prompt comes back on row 1, not on row 5 as after the start,
                               // because the banner is not shown again.
                               return zcg.Terminal().RowText(1) == "$";
                             })) << zcg.Terminal().ScreenText();
                             OpenMenu(zcg);
                             ChooseQuit(zcg);
                             RunCommand(zcg, "exit");
                           },
                           0}),
    [](const testing::TestParamInfo<WayOut>& row) { return row.param.label; });

TEST(Zcg, RefusesToRunWhereItCannot) {
  struct Refusal {
    const char* label;
    RunOptions options;
    const char* message;
  };
  RunOptions fromNull;
  fromNull.inputFromNull = true;
  const Refusal refusals[] = {
      {"input not a terminal", fromNull, "zcg: standard input and output must be a terminal"},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.label);
    ZcgUnderTest zcg(refusal.options);
    const std::optional<int> status = zcg.WaitForExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << *status;
    EXPECT_TRUE(zcg.WaitForText(refusal.message)) << zcg.Terminal().ScreenText();
    EXPECT_EQ(zcg.Output().find("\x1b["), std::string::npos) << "the terminal untouched";
  }
}

// The marker's name is public: another process that binds it first, and
// whose pid the inherited marker names, makes no copy refuse to start.
TEST(Zcg, StartsThoughAnotherProcessHoldsTheMarkersName) {
  // Declared before zcg and so destroyed after it: the name stays taken for the program's whole
  // run.
  const MarkerSquatter squatter(/*namesItself=*/true, 0, "feed");
  ASSERT_TRUE(squatter.Bound());
  RunOptions options;
  options.environment = {{"ZCG_PID", squatter.Marker()}};
  ZcgUnderTest zcg(options);
  WaitForPrompt(zcg);
  EXPECT_EQ(zcg.Terminal().RowText(3), "<ALT>+<P> activates ZCG");
  // Opening and closing the menu shows that this copy works fully and has not merely printed its
  // banner.
  OpenMenu(zcg);
  ChooseQuit(zcg);
}

TEST(Zcg, AnswersItsOptions) {
  struct Row {
    const char* label;
    RunOptions options;
    int exitCode;  // -1: runs
    const char* text;
  };
  auto with = [](std::vector<std::string> arguments,
                 std::vector<std::pair<std::string, std::string>> environment = {}) {
    RunOptions options;
    options.arguments = std::move(arguments);
    options.environment = std::move(environment);
    return options;
  };
  RunOptions helpWithNothing = with({"--help"}, {{"TERM", ""}, {"LC_ALL", "C"}});
  helpWithNothing.inputFromNull = true;
  const Row rows[] = {
      {"--help", with({"--help"}), 0, "Usage: zcg [--hot-key KEY]"},
      {"--help with no terminal, locale or TERM", helpWithNothing, 0, "More: man zcg"},
      {"--version", with({"--version"}), 0, "zcg " ZCG_VERSION},
      {"an unknown option", with({"--frobnicate"}), 2, "zcg: unknown option \"--frobnicate\""},
      {"TERM=dumb", with({}, {{"TERM", "dumb"}}), 1, "the terminal type (TERM) is \"dumb\""},
      {"a bad --hot-key", with({"--hot-key", "ctrl-alt-1"}), 2,
       "the hot key \"ctrl-alt-1\" has no encoding of its own"},
      {"ZCG_HOT_KEY alone", with({}, {{"ZCG_HOT_KEY", "alt-shift-f1"}}), -1,
       "<ALT>+<SHIFT>+<F1> activates ZCG"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    ZcgUnderTest zcg(row.options);
    EXPECT_TRUE(zcg.WaitForText(row.text)) << zcg.Terminal().ScreenText();
    if (row.exitCode < 0) {
      WaitForPrompt(zcg);
      RunCommand(zcg, "exit");
    }
    const std::optional<int> status = zcg.WaitForExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == std::max(row.exitCode, 0)) << *status;
  }
}

TEST(Zcg, WakesOnTheChosenHotKeyAndLetsAltPReachTheShell) {
  RunOptions options;
  options.arguments = {"--hot-key", "ctrl-alt-z"};
  options.environment = {{"ZCG_HOT_KEY", "alt-q"}};  // the option overrides it
  ZcgUnderTest zcg(options);
  WaitForPrompt(zcg);
  EXPECT_EQ(zcg.Terminal().RowText(3), "<CTRL>+<ALT>+<Z> activates ZCG");
  // With another hot key chosen, Alt+P is an ordinary key and must show up as ^[p in what cat
  // prints.
  RunCommand(zcg, "cat -v");
  zcg.WaitForQuiet(milliseconds(100));
  zcg.Type(kAltP);
  zcg.Type("\r");
  ASSERT_TRUE(zcg.WaitForText("^[p")) << zcg.Terminal().ScreenText();
  EXPECT_FALSE(MenuIsUp(zcg.Terminal()));
  // Alt is sent as an escape in front of the key, and Ctrl+Z is the byte 0x1A.
  zcg.Type("\x1b\x1a");  // Ctrl+Alt+Z
  ASSERT_TRUE(zcg.WaitUntil([&] { return MenuIsUp(zcg.Terminal()); }))
      << zcg.Terminal().ScreenText();
  zcg.WaitForQuiet(milliseconds(100));
  ChooseQuit(zcg);
  // cat is still running and would swallow the exit command, so it is ended first.
  zcg.Type("\x04");
  RunCommand(zcg, "exit");
  const std::optional<int> status = zcg.WaitForExit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

// Screen() covers just the top left 25 x 80, so larger terminals are compared through this list.
// It is row by row: a cell's index is row * Columns() + column.
std::vector<DisplayCell> AllCells(const TerminalModel& terminal) {
  std::vector<DisplayCell> cells;
  for (int row = 0; row < terminal.Rows(); ++row)
    for (int column = 0; column < terminal.Columns(); ++column)
      cells.push_back(terminal.Cell(row, column));
  return cells;
}

// On a larger terminal the program's screen is the 80 x 25 block that holds
// the cursor, as near the middle as it can stand; nothing outside it is
// touched. A resize while the pop-up is up reaches the shell at Quit.
TEST(Zcg, OpensInAWindowNearTheMiddleThatHoldsTheCursor) {
  ZcgUnderTest zcg(Sized(30, 100));
  WaitForPrompt(zcg);
  // Each line is cut at 99 columns, one short of the width, so that none wraps. 29 lines and the
  // prompt fill the 30 rows, and a stray change outside the window lands on visible text.
  RunCommand(zcg, "clear; for i in $(seq 29); do echo \"$i $(seq -s '' 60)\" | cut -c1-99; done");
  ASSERT_TRUE(zcg.WaitUntil([&] { return zcg.Terminal().RowText(30) == "$"; }))
      << zcg.Terminal().ScreenText();
  zcg.WaitForQuiet();
  const std::vector<DisplayCell> before = AllCells(zcg.Terminal());
  const TerminalModel::Cursor cursorBefore = zcg.Terminal().CursorNow();

  OpenMenu(zcg);
  // The window's top left is the terminal's (5, 2): the cursor on the last
  // row pulls it down from the middle (2, 10), and its column to the left.
  TerminalModel& terminal = zcg.Terminal();
  // On an 80 x 25 screen the border beside the title is at (10, 30) and the M at (10, 33). The
  // window's offset of (5, 2) moves them to (15, 32) and (15, 35).
  EXPECT_EQ(terminal.Cell(15, 32).chars[0], U'│') << terminal.ScreenText();
  EXPECT_EQ(terminal.Cell(15, 35).chars[0], U'M');
  const std::vector<DisplayCell> during = AllCells(terminal);
  for (int row = 0; row < terminal.Rows(); ++row)
    for (int column = 0; column < terminal.Columns(); ++column) {
      // The window covers rows 5 to 29 and columns 2 to 81. It reaches the last row, so no lower
      // bound is tested, and the 1,000 cells outside it must be as before.
      if (row >= 5 && column >= 2 && column < 82) continue;
      const auto i = static_cast<std::size_t>(row * terminal.Columns() + column);
      ASSERT_EQ(during[i], before[i]) << "row " << row << ", column " << column;
    }

  ChooseQuit(zcg);
  // This time the whole terminal is compared, inside the window and out.
  EXPECT_TRUE(zcg.WaitUntil([&] { return AllCells(zcg.Terminal()) == before; }));
  EXPECT_EQ(zcg.Terminal().CursorNow(), cursorBefore);

  OpenMenu(zcg);
  zcg.Resize(35, 110);
  // The menu must still be up, or up again, at the new size before Quit can be chosen.
  ASSERT_TRUE(zcg.WaitUntil([&] { return MenuIsUp(zcg.Terminal()); }));
  ChooseQuit(zcg);
  // stty asks the shell's own terminal, so the new numbers show that the size was passed on.
  // Clearing first removes the old text from the screen.
  RunCommand(zcg, "clear; stty size");
  EXPECT_TRUE(zcg.WaitForText("35 110")) << zcg.Terminal().ScreenText();
}

// A stop while the pop-up is up gives the screen under it back before the
// terminal goes to whatever stopped ZCG; the continue brings both sides to a
// known screen, draws the pop-up afresh over it, and Quit leaves the shell's
// fresh prompt.
TEST(Zcg, AStopWhileTheMenuIsUpGivesTheScreenBackAndTheMenuReturns) {
  ZcgUnderTest zcg;
  WaitForPrompt(zcg);
  RunCommand(zcg, "echo before-$((6*7))");
  ASSERT_TRUE(zcg.WaitForText("before-42"));
  zcg.WaitForQuiet();
  const DisplayCells before = zcg.Terminal().Screen();
  const TerminalModel::Cursor cursorBefore = zcg.Terminal().CursorNow();
  ASSERT_NO_FATAL_FAILURE(OpenMenu(zcg));

  zcg.Signal(SIGTSTP);
  ASSERT_TRUE(zcg.WaitForStop());
  zcg.WaitForQuiet(milliseconds(50));
  ExpectGivenBack(zcg);
  EXPECT_TRUE(SameScreen(before, zcg.Terminal().Screen()));
  EXPECT_EQ(zcg.Terminal().CursorNow(), cursorBefore);

  zcg.Signal(SIGCONT);
  ASSERT_TRUE(zcg.WaitUntil([&] { return MenuIsUp(zcg.Terminal()); }))
      << zcg.Terminal().ScreenText();
  ASSERT_NO_FATAL_FAILURE(ChooseQuit(zcg));
  ASSERT_TRUE(zcg.WaitUntil([&] {
    return !MenuIsUp(zcg.Terminal()) && zcg.Terminal().RowText(1) == "$";
  })) << zcg.Terminal().ScreenText();
  EXPECT_FALSE(zcg.Terminal().Shows("before-42")) << "the old rows went to the scrollback";
  RunCommand(zcg, "echo after-$((6*7))");
  EXPECT_TRUE(zcg.WaitForText("after-42")) << zcg.Terminal().ScreenText();
}

// The cells of `got` against `want`: the characters everywhere, and within
// the window whole.
testing::AssertionResult SameGivenBack(const TerminalModel& want, const TerminalModel& got, int top,
                                       int left) {
  for (int row = 0; row < want.Rows(); ++row)
    for (int column = 0; column < want.Columns(); ++column) {
      const DisplayCell a = want.Cell(row, column);
      const DisplayCell b = got.Cell(row, column);
      const bool inWindow =
          row >= top && row < top + kRows && column >= left && column < left + kColumns;
      if (inWindow ? a == b : a.chars == b.chars && a.width == b.width) continue;
      return testing::AssertionFailure() << "row " << row << ", column " << column << ":\n"
                                         << got.ScreenText() << "\nwanted\n"
                                         << want.ScreenText();
    }
  return testing::AssertionSuccess();
}

// A wake that ends at another size gives back the screen the terminal holds
// at that size: the rows the wake found, cut or padded as the terminal's own
// resize left them, with nothing of the pop-up left over. Outside the
// window a terminal may fill the new cells in the pop-up's colours; their
// characters are blank. The shell hears of the size at Quit.
TEST(Zcg, AWakeThatEndsAtAnotherSizeGivesBackTheScreenAtThatSize) {
  struct Row {
    const char* label;
    int rows, columns;  // at the start
    int toRows, toColumns;
    int top, left;  // the window
  };
  const Row rows[] = {
      {"larger", 25, 80, 30, 100, 0, 0},
      {"smaller, around the window", 30, 100, 27, 90, 2, 10},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    ZcgUnderTest zcg(Sized(row.rows, row.columns));
    WaitForPrompt(zcg);
    RunCommand(zcg, "echo before-$((6*7))");
    ASSERT_TRUE(zcg.WaitForText("before-42"));
    zcg.WaitForQuiet();
    const TerminalModel::Cursor cursorBefore = zcg.Terminal().CursorNow();
    TerminalModel twin(row.rows, row.columns);
    twin.Feed(zcg.Output());
    twin.Resize(row.toRows, row.toColumns);

    ASSERT_NO_FATAL_FAILURE(OpenMenu(zcg));
    zcg.Resize(row.toRows, row.toColumns);
    ASSERT_TRUE(zcg.WaitUntil([&] { return MenuIsUp(zcg.Terminal()); }));
    ASSERT_NO_FATAL_FAILURE(ChooseQuit(zcg));
    zcg.WaitUntil([&] { return !MenuIsUp(zcg.Terminal()); });
    zcg.WaitForQuiet(milliseconds(100));
    EXPECT_TRUE(SameGivenBack(twin, zcg.Terminal(), row.top, row.left));
    EXPECT_EQ(zcg.Terminal().CursorNow(), cursorBefore);
    RunCommand(zcg, "clear; stty size");
    EXPECT_TRUE(zcg.WaitForText(std::to_string(row.toRows) + " " + std::to_string(row.toColumns)))
        << zcg.Terminal().ScreenText();
  }
}

// An application that keeps every byte it is sent, in raw mode, in the file
// `got` until it reads '#', and then says so (the command line it is typed
// on holds no 42); `setup` runs first.
std::string Recorder(std::string_view setup) {
  return std::string(setup) +
         "stty raw -echo; : > got; while c=$(dd bs=1 count=1 2>/dev/null; echo .) && "
         "[ \"$c\" != '#.' ]; do printf %s \"${c%.}\" >> got; done; stty sane; echo "
         "recorded-$((6*7))";
}

std::string Received(ZcgUnderTest& zcg) {
  zcg.Type("#");
  EXPECT_TRUE(zcg.WaitForText("recorded-42")) << zcg.Terminal().ScreenText();
  std::ifstream file(zcg.Directory() + "/got", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

void Paste(ZcgUnderTest& zcg, const std::string& text) {
  zcg.Press([&](TerminalModel& t) { t.Paste(text); });
}

constexpr std::string_view kUp = "\x1b[A";

// Nothing typed is lost or misread at either end of a wake: what follows the
// key that ends it reaches the application as it was typed, and a paste
// while the pop-up is up types only into the converter's entry line. It is
// dropped whole anywhere else, with the bell, whatever keys it holds, even
// where the application left bracketed paste off.
TEST(Zcg, NothingTypedIsLostOrMisreadAroundAWake) {
  struct Row {
    const char* label;
    std::string application;                   // run from the shell; empty: the shell itself
    std::function<void(ZcgUnderTest&)> steps;  // from the menu as it opens
    bool menuStaysUp;                          // after the steps
    bool bell;                                 // a paste was dropped
    std::string received;                      // by the application, byte for byte
    const char* shown;                         // on the screen at the end
  };
  const Row rows[] = {
      {"Quit's Enter and a line in one write", Recorder(""),
       [](ZcgUnderTest& zcg) { zcg.Type(std::string(kUp) + "\recho hi\r"); }, false, false,
       "echo hi\r", "recorded-42"},
      // Kitty's event reporting (flags 11): the repeats and releases of the
      // keys the pop-up took are its own, in Quit's write and after it.
      {"kitty's events of the keys that chose Quit", Recorder("printf '\\033[>11u'; "),
       [](ZcgUnderTest& zcg) {
         zcg.Type("\x1b[A\x1b[1;1:3A\x1b[13u\x1b[13;1:2u");
         ASSERT_TRUE(zcg.WaitUntil([&] { return !MenuIsUp(zcg.Terminal()); }));
         zcg.Type("\x1b[13;1:2u\x1b[108u\x1b[13;1:3u\x1b[108;1:3u\x1b[13;1:3u");
       },
       false, false, "\x1b[108u\x1b[108;1:3u\x1b[13;1:3u", "recorded-42"},
      {"Q, then typed text", "", [](ZcgUnderTest& zcg) { zcg.Type("qecho typed-$((6*7))\r"); },
       false, false, "", "typed-42"},
      {"a bracketed paste into the menu starting with q", Recorder("printf '\\033[?2004h'; "),
       [](ZcgUnderTest& zcg) { Paste(zcg, "quit\recho pasted\r"); }, true, true, "", "recorded-42"},
      {"a paste over an application that left bracketed paste off", Recorder(""),
       [](ZcgUnderTest& zcg) { Paste(zcg, "q\r\x1b[A\r" + std::string(3000, 'x')); }, true, true,
       "after", "recorded-42"},
      {"a paste into the converter's entry line", Recorder(""),
       [](ZcgUnderTest& zcg) {
         zcg.Type("\x1b[B\r");
         ASSERT_TRUE(zcg.WaitForText("Enter a number"));
         Paste(zcg, "h1f\rq");
         zcg.Type("\r");
         ASSERT_TRUE(zcg.WaitForText("Hexideciaml: 1F")) << zcg.Terminal().ScreenText();
         zcg.Type("x");
         ASSERT_TRUE(zcg.WaitUntil([&] { return MenuIsUp(zcg.Terminal()); }));
         zcg.Type("\x1b[B\x1b[B\r");  // from Number Conv down to Quit
       },
       false, false, "", "recorded-42"},
  };

  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    ZcgUnderTest zcg;
    WaitForPrompt(zcg);
    if (!row.application.empty()) {
      RunCommand(zcg, row.application);
      zcg.WaitForQuiet(milliseconds(200));
    }
    ASSERT_NO_FATAL_FAILURE(OpenMenu(zcg));
    const std::size_t before = zcg.Output().size();
    ASSERT_NO_FATAL_FAILURE(row.steps(zcg));
    zcg.WaitForQuiet(milliseconds(200));
    EXPECT_EQ(zcg.Output().find('\a', before) != std::string::npos, row.bell) << "the bell";
    if (row.menuStaysUp) {
      EXPECT_TRUE(MenuIsUp(zcg.Terminal())) << zcg.Terminal().ScreenText();
      ASSERT_NO_FATAL_FAILURE(ChooseQuit(zcg));
      // Bracketed paste is as the application left it.
      if (row.received == "after") Paste(zcg, "after");
    }
    if (!row.application.empty()) {
      EXPECT_EQ(Received(zcg), row.received);
    }
    EXPECT_TRUE(zcg.WaitForText(row.shown)) << zcg.Terminal().ScreenText();
    EXPECT_FALSE(MenuIsUp(zcg.Terminal()));
  }
}

}  // namespace
}  // namespace zcg::terminal
