/*
 * Runs the built zcg program as a user would and checks its exit status, its output and what it
 * leaves on the terminal. Runs that need no terminal go through Invoke, which starts the binary
 * with its output in files and hands back a Ran; the others drive ZcgUnderTest on a
 * pseudo-terminal and read the screen from its model. For the chart and colour pages the expected
 * cells are not written down here: the page function itself draws on a virtual PC, and the printed
 * text, read by a TerminalModel, is compared with that drawing cell by cell. Most tests are tables
 * of rows, with SCOPED_TRACE naming the row that failed.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "console/runtime.h"
#include "machine/terminal/cells/dos_cells.h"
#include "machine/terminal/testing/terminal_model.h"
#include "machine/terminal/testing/zcg_steps.h"
#include "machine/terminal/testing/zcg_under_test.h"
#include "machine/virtual/testing/test_support.h"
#include "pages/ascii_chart.h"
#include "pages/ega_colors.h"
#include "state/globals.h"
#include "state/screen_snapshot.h"

extern char** environ;

// The built program's command line: its options, its start in any locale,
// and the pages it prints once for a script or a pipe.
namespace zcg::terminal {
namespace {

using Environment = std::vector<std::pair<std::string, std::string>>;

// The status is as waitpid reports it, not yet an exit code; it stays -1 when the program could
// not be started.
struct Ran {
  int status = -1;
  std::string out;
  std::string err;
};

// Reads the bytes unchanged; a file that cannot be opened gives an empty string, not an error.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The built zcg with its output and errors in files, never a terminal,
// and in an environment of `environment` alone.
Ran Invoke(const std::vector<std::string>& arguments, const Environment& environment = {}) {
  // The process id keeps test processes that run side by side apart. Within one process every call
  // uses the same directory, so calls must follow one another, never overlap.
  const std::string directory =
      std::filesystem::temp_directory_path() / ("zcg-command-" + std::to_string(getpid()));
  std::filesystem::create_directories(directory);
  const std::string out = directory + "/out", err = directory + "/err";
  // These actions run in the child, in the order added, before the program starts; the test's own
  // descriptors are not touched. With /dev/null as input, a read ends at once instead of waiting
  // for someone to type.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The first word is argv[0], the name the program is called by; the binary's real path is given
  // to posix_spawn apart from it.
  std::vector<std::string> words{"zcg"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  // Nothing is inherited from the test's own environment, so a NO_COLOR or TERM set where the
  // tests run cannot change a result. Additions are appended, not merged: a name already in this
  // list would stand in the block twice.
  std::vector<std::string> settings{"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8"};
  for (const auto& [name, value] : environment) settings.push_back(name + "=" + value);
  // posix_spawn wants arrays of char* ended by a null pointer. The pointers lead into the strings
  // themselves, so `words` and `settings` must stay alive and unchanged until the spawn is done.
  auto pointers = [](std::vector<std::string>& strings) {
    std::vector<char*> all;
    for (std::string& s : strings) all.push_back(s.data());
    all.push_back(nullptr);
    return all;
  };
  std::vector<char*> argv = pointers(words), envp = pointers(settings);
  const std::string binary = ZcgUnderTest::Binary();
  pid_t pid = -1;
  Ran ran;
  // posix_spawn returns an error number, 0 for success. Waiting for the child before the files are
  // read is what makes its output complete.
  if (posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0)
    waitpid(pid, &ran.status, 0);
  posix_spawn_file_actions_destroy(&actions);
  // Both files must be read before the directory is removed.
  ran.out = Slurp(out);
  ran.err = Slurp(err);
  std::filesystem::remove_all(directory);
  return ran;
}

// Gives -1 for a program ended by a signal, and also for one never started: a status of -1 does
// not have the form of a normal exit.
int ExitCode(const Ran& ran) { return WIFEXITED(ran.status) ? WEXITSTATUS(ran.status) : -1; }

// Answers go to standard output with status 0; a wrong command line gives status 2, nothing on
// standard output, and its message with the hint to --help on standard error.
TEST(ZcgCommand, AnswersItsOptions) {
  struct Row {
    const char* label;
    std::vector<std::string> arguments;
    int exitCode;
    std::string out;  // from its start
    std::string err;  // all of it
  };
  const std::string tryHelp = "Try 'zcg --help'.\n";
  const Row rows[] = {
      {"-h", {"-h"}, 0, "Usage: zcg [--hot-key KEY]", ""},
      {"--help", {"--help"}, 0, "Usage: zcg [--hot-key KEY]", ""},
      {"-V", {"-V"}, 0, "zcg " ZCG_VERSION "\n", ""},
      {"a bad option", {"--frobnicate"}, 2, "", "zcg: unknown option \"--frobnicate\"\n" + tryHelp},
      {"a bad short option", {"-x"}, 2, "", "zcg: unknown option \"-x\"\n" + tryHelp},
      {"an unknown subcommand", {"chart"}, 2, "", "zcg: unknown subcommand \"chart\"\n" + tryHelp},
      {"convert without an entry",
       {"convert"},
       2,
       "",
       "zcg: convert needs an ENTRY, for example convert h1f\n" + tryHelp},
      {"convert with two entries",
       {"convert", "1", "2"},
       2,
       "",
       "zcg: convert takes one ENTRY, not \"2\"\n" + tryHelp},
      {"ascii with an argument",
       {"ascii", "x"},
       2,
       "",
       "zcg: ascii takes no arguments, not \"x\"\n" + tryHelp},
      {"a bad WHEN",
       {"--color=sometimes", "ascii"},
       2,
       "",
       "zcg: --color takes auto, always or never, not \"sometimes\"\n" + tryHelp},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const Ran ran = Invoke(row.arguments);
    EXPECT_EQ(ExitCode(ran), row.exitCode);
    // Only the start is compared, so the usage text may grow below its first line without a change
    // here.
    EXPECT_EQ(ran.out.substr(0, row.out.size()), row.out);
    // An empty start would match any output, so this adds that output must be absent where the row
    // expects none, and present where it expects some.
    EXPECT_EQ(row.out.empty(), ran.out.empty()) << ran.out;
    EXPECT_EQ(ran.err, row.err);
  }
}

TEST(ZcgCommand, HelpNamesTheSubcommandsAndAManualThatReadsBeforeInstalling) {
  const Ran ran = Invoke({"--help"});
  for (const char* part : {"zcg convert ENTRY", "ascii", "colors", "--color=WHEN", "NO_COLOR",
                           "man zcg once installed", "docs/zcg.1"})
    EXPECT_NE(ran.out.find(part), std::string::npos) << part;
  // One row fewer than the screen has, because the cursor stands on a row of its own after the
  // last newline.
  EXPECT_LE(std::count(ran.out.begin(), ran.out.end(), '\n'), kRows - 1) << "one screen";
}

// With no usable UTF-8 locale named, zcg works in C.UTF-8 and says nothing;
// the shell gets the variables as they were, and the pages their glyphs.
TEST(ZcgCommand, StartsInAnyLocaleAndPassesItOnUnchanged) {
  struct Row {
    const char* label;
    Environment environment;
    // The shell's ${NAME-unset} gives "unset" only for a variable that does not exist. One that is
    // set but empty prints nothing, so an empty LC_ALL and a missing LANG show as [unset|].
    const char* shellSees;  // [LANG|LC_ALL]
  };
  const Row rows[] = {
      {"LANG unset", {{"LC_ALL", ""}}, "[unset|]"},
      {"LANG naming an absent locale", {{"LC_ALL", ""}, {"LANG", "xx_YY.UTF-8"}}, "[xx_YY.UTF-8|]"},
      {"LC_ALL=C", {{"LC_ALL", "C"}}, "[unset|C]"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    RunOptions options;
    options.environment = row.environment;
    ZcgUnderTest zcg(options);
    ASSERT_NO_FATAL_FAILURE(WaitForPrompt(zcg));
    EXPECT_EQ(zcg.Terminal().RowText(1), "ZCG - Zentrix Coder's Pocket Guide v" ZCG_VERSION);
    RunCommand(zcg, "echo \"[${LANG-unset}|${LC_ALL-unset}]\"");
    EXPECT_TRUE(zcg.WaitUntil([&] { return zcg.Terminal().RowText(6) == row.shellSees; }))
        << zcg.Terminal().ScreenText();
    // The shell having seen its variables unchanged, the chart now shows that zcg itself still
    // draws characters outside ASCII.
    ASSERT_NO_FATAL_FAILURE(OpenMenu(zcg));
    zcg.Type("\r");
    EXPECT_TRUE(zcg.WaitForText("│0   ☺ ☻ ♥ ♦ ♣ ♠ • ◘ ○ ◙ ♂ ♀ ♪ ♫ ☼│"))
        << zcg.Terminal().ScreenText();
    EXPECT_TRUE(zcg.WaitForText("│F ≡ ± ≥ ≤ ⌠ ⌡ ÷ ≈ ° ∙ · √ ⁿ ² ■  │"));
    zcg.Type(" ");
    ASSERT_TRUE(zcg.WaitUntil([&] { return !zcg.Terminal().Shows("Pocket Guide   │"); }));
    ASSERT_NO_FATAL_FAILURE(ChooseQuit(zcg));
    // Quit closes the menu but leaves the shell running; zcg ends, with status 0, when that shell
    // does.
    RunCommand(zcg, "exit");
    const std::optional<int> status = zcg.WaitForExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  }
}

// Status 1 is for an entry that convert takes but cannot show; "-5" gets 2 because its dash makes
// it an option before it is ever an entry. Without a letter the base is 10, so "1f" fails where
// "h1f" gives 1 * 16 + 15 = 31.
TEST(ZcgCommand, ConvertPrintsThePagesTwoLinesOrSaysWhyItWouldClose) {
  struct Row {
    std::string entry;
    int exitCode;
    std::string out;
    std::string err;
  };
  // The letter, 250 zeros and four digits make 1 + 250 + 4 = 255 characters, and a fifth digit
  // makes 256. The zeros followed by 99999 are 255 as well, so that row passes the length check
  // and is refused for its value.
  const std::string zeros(250, '0');
  const Row rows[] = {
      {"h1f", 0, "Decimal: 31    Hexideciaml: 1F   Octal: 37\nBinary: 11111\n", ""},
      {"31", 0, "Decimal: 31    Hexideciaml: 1F   Octal: 37\nBinary: 11111\n", ""},
      {"D31", 0, "Decimal: 31    Hexideciaml: 1F   Octal: 37\nBinary: 11111\n", ""},
      {"o37", 0, "Decimal: 31    Hexideciaml: 1F   Octal: 37\nBinary: 11111\n", ""},
      {"B11111", 0, "Decimal: 31    Hexideciaml: 1F   Octal: 37\nBinary: 11111\n", ""},
      {"0", 0, "Decimal: 0    Hexideciaml: 0   Octal: 0\nBinary: 0\n", ""},
      {"hFFFF", 0,
       "Decimal: 65535    Hexideciaml: FFFF   Octal: 177777\nBinary: 1111111111111111\n", ""},
      {"007", 0, "Decimal: 7    Hexideciaml: 7   Octal: 7\nBinary: 111\n", ""},
      // As on the page, a letter without digits is the value 0.
      {"h", 0, "Decimal: 0    Hexideciaml: 0   Octal: 0\nBinary: 0\n", ""},
      // 255 characters, the most the entry line takes; then one more.
      {"d" + zeros + "1234", 0,
       "Decimal: 1234    Hexideciaml: 4D2   Octal: 2322\nBinary: "
       "10011010010\n",
       ""},
      {"d" + zeros + "12345", 1, "",
       "zcg: the entry is longer than the converter's 255 characters\n"},
      {"65536", 1, "", "zcg: \"65536\" is above 65535, the largest value the converter shows\n"},
      {zeros + "99999", 1, "",
       "zcg: \"" + zeros +
           "99999\" is above 65535, the largest value "
           "the converter shows\n"},
      {"b102", 1, "", "zcg: \"b102\" holds 2, which is not a digit in base 2\n"},
      {"1f", 1, "", "zcg: \"1f\" holds F, which is not a digit in base 10\n"},
      {"-5", 2, "", "zcg: unknown option \"-5\"\nTry 'zcg --help'.\n"},
      {"h1é", 1, "", "zcg: \"h1é\" holds a character that is not a digit in base 16\n"},
      {"", 1, "", "zcg: the entry is empty; give digits, led by B, D, O or H for the base\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.entry);
    const Ran ran = Invoke({"convert", row.entry});
    EXPECT_EQ(ExitCode(ran), row.exitCode);
    EXPECT_EQ(ran.out, row.out);
    EXPECT_EQ(ran.err, row.err);
  }
}

// What `page` draws on the virtual PC over a cleared screen, while it waits
// for its key.
std::array<std::uint8_t, kScreenBytes> DrawnOnTheVirtualPc(void (*page)()) {
  vpc::VirtualPc pc;
  // Each cell is two bytes, the character and then its attribute. TopLeftDrawn takes this same
  // pair, a space with 0x07, to mean a cell not drawn on, so the two must change together.
  for (std::size_t i = 0; i < kScreenBytes; i += 2) pc.cells[i] = ' ', pc.cells[i + 1] = 0x07;
  std::array<std::uint8_t, kScreenBytes> drawn{};
  ClearGlobals();
  GlobalsImage image;
  ProgramRuntime runtime(pc.Ports(), image);
  ResetConsole();
  SaveScreen();
  // The copy is queued ahead of the key, so it is taken with the page still up, before the key
  // lets the page return. Without the key, page() would have nothing to end its wait.
  pc.Then([&] { drawn = pc.cells; });
  pc.Press(vpc::keys::Char('x'));
  page();
  return drawn;
}

// The first row and column the page drew on, from 1.
std::pair<int, int> TopLeftDrawn(const std::array<std::uint8_t, kScreenBytes>& cells) {
  // Starts from the far corner, so that any drawn cell can only bring the values down; a screen
  // with nothing drawn gives that corner.
  int top = kRows, left = kColumns;
  for (int i = 0; i < kRows * kColumns; ++i) {
    // A space in any other attribute counts as drawn. With 80 columns, cell 170 lies at row 170 /
    // 80 + 1 = 3 and column 170 % 80 + 1 = 11.
    if (cells[2 * i] == ' ' && cells[2 * i + 1] == 0x07) continue;
    top = std::min(top, i / kColumns + 1);
    left = std::min(left, i % kColumns + 1);
  }
  return {top, left};
}

// A blank is a blank whatever byte made it.
DosCell Seen(DosCell cell) {
  if (cell.character == 0) cell.character = ' ';
  return cell;
}

// The printed lines read by a model terminal from the top left of a cleared
// screen, against the page on the virtual PC, cell by cell: glyphs always,
// colours where printed with them. Cells the lines do not reach must be
// the cleared screen's.
testing::AssertionResult SameCells(const std::string& printed,
                                   const std::array<std::uint8_t, kScreenBytes>& page,
                                   bool colour) {
  TerminalModel model(kRows, kColumns);
  // Clears in white on black, set outright, so that untouched cells have colours to compare with
  // the page's 0x07. The cursor then goes home, and the last reset keeps those colours from
  // leaking into the printed text.
  model.Feed("\x1b[37;40m\x1b[2J\x1b[H\x1b[m");
  std::string lines;
  // Written to a terminal, a newline is normally turned into a carriage return and a line feed by
  // the terminal driver. Here no driver stands between, and a bare line feed would leave each line
  // starting where the last one ended.
  for (const char c : printed) lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
  model.Feed(lines);
  // The page may sit anywhere on its screen while the printed lines begin at the top left, so the
  // page's first drawn row and column are laid on the model's cell 0, 0.
  const auto [top, left] = TopLeftDrawn(page);
  for (int row = top; row <= kRows; ++row) {
    for (int column = left; column <= kColumns; ++column) {
      // Rows and columns count from 1 here, and a cell takes two bytes: with 80 columns, row 3 and
      // column 11 give 2 * (160 + 10) = 340.
      const std::size_t at = 2 * static_cast<std::size_t>((row - 1) * kColumns + column - 1);
      // The page's cell goes to a display cell and back, so that whatever this conversion folds
      // together is folded on both sides of the comparison.
      const DosCell want = Seen(DosCellOf(DisplayCellOf({page[at], page[at + 1]})));
      DosCell got = Seen(DosCellOf(model.Cell(row - top, column - left)));
      // Taking over the wanted attribute leaves the glyph alone to decide.
      if (!colour) got.attribute = want.attribute;
      if (got == want) continue;
      return testing::AssertionFailure()
             << "row " << row << ", column " << column << ": wanted " << int(want.character) << "/"
             << int(want.attribute) << ", got " << int(got.character) << "/" << int(got.attribute);
    }
  }
  return testing::AssertionSuccess();
}

// Drops everything from an escape to the next 'm'. The inner loop stops on the 'm' and the outer
// one steps past it. This holds for SGR sequences only: one with another ending would take the
// text after it along, up to the next 'm'.
std::string WithoutSgr(const std::string& text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\x1b') {
      plain += text[i];
      continue;
    }
    while (i < text.size() && text[i] != 'm') ++i;
  }
  return plain;
}

TEST(ZcgCommand, AsciiAndColorsPrintTheCellsThePagesDraw) {
  struct Row {
    const char* subcommand;
    void (*page)();
    // The number of newlines printed, so the last line must end in one too.
    std::size_t lines;
  };
  const Row rows[] = {
      {"ascii", AsciiChart, 20}, {"colors", EgaColors, 17}, {"colours", EgaColors, 17}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.subcommand);
    const std::array<std::uint8_t, kScreenBytes> page = DrawnOnTheVirtualPc(row.page);
    const Ran coloured = Invoke({"--color=always", row.subcommand});
    // No --color here: the output is a file, so the default of auto must leave the colours out.
    const Ran plain = Invoke({row.subcommand});
    EXPECT_EQ(ExitCode(coloured), 0);
    EXPECT_EQ(ExitCode(plain), 0);
    EXPECT_EQ(coloured.err + plain.err, "");
    EXPECT_EQ(std::count(plain.out.begin(), plain.out.end(), '\n'), row.lines);
    EXPECT_TRUE(SameCells(coloured.out, page, true));
    EXPECT_TRUE(SameCells(plain.out, page, false));
    EXPECT_EQ(plain.out.find('\x1b'), std::string::npos);
    // Colour may add sequences but not change, move or pad the text between them.
    EXPECT_EQ(WithoutSgr(coloured.out), plain.out);
    // Fixed text: the same bytes at every run.
    EXPECT_EQ(Invoke({row.subcommand, "--color=always"}).out, coloured.out);
  }
  // The chart's box: 20 lines of 35 columns.
  std::istringstream lines(Invoke({"ascii"}).out);
  for (std::string line; std::getline(lines, line);) {
    std::size_t glyphs = 0;
    // Counts characters, not bytes, by passing over UTF-8 continuation bytes, whose top two bits
    // are 10. The box line │ is E2 94 82: the first byte counts and the other two do not.
    for (const char c : line) glyphs += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    EXPECT_EQ(glyphs, 35u) << line;
  }
}

// Colours as GNU tools give them: auto only on a terminal whose TERM is not
// dumb, and not with NO_COLOR set; always and never whatever the output.
TEST(ZcgCommand, ColoursTheirPagesAsGnuToolsDo) {
  struct Row {
    const char* label;
    std::vector<std::string> arguments;
    Environment environment;
    // Whether the output is a pseudo-terminal, through ZcgUnderTest, or a file, through Invoke.
    bool terminal;
    bool coloured;
  };
  const Row rows[] = {
      {"auto on a terminal", {"ascii"}, {}, true, true},
      {"auto, spelt out", {"--color=auto", "colors"}, {}, true, true},
      {"auto into a pipe", {"ascii"}, {}, false, false},
      {"auto with TERM=dumb", {"ascii"}, {{"TERM", "dumb"}}, true, false},
      {"auto with NO_COLOR", {"ascii"}, {{"NO_COLOR", "1"}}, true, false},
      {"auto with NO_COLOR empty", {"ascii"}, {{"NO_COLOR", ""}}, true, true},
      {"never on a terminal", {"--color=never", "ascii"}, {}, true, false},
      {"--colour=none", {"colours", "--colour=none"}, {}, true, false},
      {"always into a pipe", {"--color=always", "ascii"}, {}, false, true},
      {"a bare --color", {"--color", "ascii"}, {}, false, true},
      {"always with NO_COLOR", {"--color=always", "ascii"}, {{"NO_COLOR", "1"}}, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    std::string output;
    if (row.terminal) {
      RunOptions options;
      options.arguments = row.arguments;
      options.environment = row.environment;
      ZcgUnderTest zcg(options);
      const std::optional<int> status = zcg.WaitForExit();
      ASSERT_TRUE(status);
      EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
      // The exit can be noticed before the last of the output has been read, so this lets the rest
      // arrive.
      zcg.WaitForQuiet(std::chrono::milliseconds(50));
      output = zcg.Output();
    } else {
      Environment environment = row.environment;
      // A TERM able to show colours, so that where auto prints none, the reason is the output and
      // not a missing TERM. The row is constant, hence the copy.
      environment.emplace_back("TERM", "xterm-256color");
      const Ran ran = Invoke(row.arguments, environment);
      EXPECT_EQ(ExitCode(ran), 0);
      output = ran.out;
    }
    EXPECT_EQ(output.find("\x1b[") != std::string::npos, row.coloured) << output;
  }
}

// The menu once, through a pseudo-terminal of 100 x 30: on the alternate
// screen, in the window nearest the middle, a page visited on the way, and
// the shell's screen, the cursor and the settings as they were at the end.
TEST(ZcgCommand, MenuRunsOnceOnTheAlternateScreenAndGivesTheScreenBack) {
  struct Row {
    const char* label;
    // How the menu is left; both ways must give the same screen, cursor and settings back.
    std::function<void(ZcgUnderTest&)> end;
  };
  const Row rows[] = {
      {"Quit", [](ZcgUnderTest& zcg) { ChooseQuit(zcg); }},
      {"Q, with nothing to unload", [](ZcgUnderTest& zcg) { zcg.Type("q"); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    RunOptions options;
    // The 80 x 25 window leaves 20 columns and 5 rows over: 10 columns before it put its left edge
    // at column 11, and 2 rows above it put its top at row 3. The box at the window's column 31
    // therefore has 10 + 30 = 40 blanks before it.
    options.rows = 30;
    options.columns = 100;
    options.arguments = {"menu"};
    ZcgUnderTest zcg(options);
    // The screen expected at the end: one line of text with the cursor at the start of the next,
    // on a terminal of the same size.
    TerminalModel before(options.rows, options.columns);
    before.Feed("before zcg\r\n");
    ASSERT_TRUE(zcg.WaitUntil([&] { return MenuIsUp(zcg.Terminal()); }))
        << zcg.Terminal().ScreenText();
    zcg.WaitForQuiet(std::chrono::milliseconds(100));
    EXPECT_TRUE(zcg.Terminal().AltScreen());
    // The window's top left is row 3, column 11; the menu's box sits at its
    // column 31.
    EXPECT_EQ(zcg.Terminal().RowText(13), std::string(40, ' ') + "│  Main Menu  │");
    EXPECT_EQ(zcg.Terminal().RowText(1), "") << "a blank screen around the window";
    // A paste is never read as menu keys, Q among them.
    zcg.Press([](TerminalModel& t) { t.Paste("q\r"); });
    // That nothing happens cannot be waited for, so the paste is given time to take effect before
    // the menu is checked to be still up.
    zcg.WaitForQuiet(std::chrono::milliseconds(100));
    ASSERT_TRUE(MenuIsUp(zcg.Terminal()));
    zcg.Type("\r");
    ASSERT_TRUE(zcg.WaitForText("│0   ☺ ☻ ♥ ♦ ♣ ♠ • ◘ ○ ◙ ♂ ♀ ♪ ♫ ☼│"))
        << zcg.Terminal().ScreenText();
    zcg.Type("x");
    // The page must be gone and the menu back before row.end types, or its keys could reach the
    // page instead.
    ASSERT_TRUE(zcg.WaitUntil([&] { return !zcg.Terminal().Shows("Pocket Guide   │"); }));
    ASSERT_TRUE(zcg.WaitUntil([&] { return MenuIsUp(zcg.Terminal()); }));
    zcg.WaitForQuiet(std::chrono::milliseconds(100));
    row.end(zcg);
    const std::optional<int> status = zcg.WaitForExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    zcg.WaitForQuiet(std::chrono::milliseconds(50));
    EXPECT_FALSE(zcg.Terminal().AltScreen());
    EXPECT_TRUE(SameScreen(before.Screen(), zcg.Terminal().Screen()));
    EXPECT_EQ(zcg.Terminal().CursorNow(), before.CursorNow());
    EXPECT_TRUE(SameSettings(zcg.SettingsAtStart(), zcg.Settings()));
  }
}

TEST(ZcgCommand, MenuRefusesATerminalSmallerThanItsWindow) {
  // Rows, then columns: each size is one short in one direction and just enough in the other, so
  // both limits are tested at their edge. The messages name the columns first.
  const std::pair<int, int> sizes[] = {{25, 79}, {24, 80}};
  for (const auto& [rows, columns] : sizes) {
    SCOPED_TRACE(std::to_string(columns) + " x " + std::to_string(rows));
    RunOptions options;
    options.rows = rows;
    options.columns = columns;
    options.arguments = {"menu"};
    ZcgUnderTest zcg(options);
    const std::optional<int> status = zcg.WaitForExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << *status;
    EXPECT_TRUE(zcg.WaitForText("zcg: the menu needs a terminal of at least 80 × 25; this one is " +
                                std::to_string(columns) + " × " + std::to_string(rows)))
        << zcg.Terminal().ScreenText();
    // Looks in the raw output for the switch to the alternate screen. The model's final state
    // would not tell, since a switch there and back leaves it on the main screen.
    EXPECT_EQ(zcg.Output().find("\x1b[?1049h"), std::string::npos) << "the screen untouched";
    EXPECT_TRUE(SameSettings(zcg.SettingsAtStart(), zcg.Settings()));
  }
}

}  // namespace
}  // namespace zcg::terminal
