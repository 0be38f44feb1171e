#pragma once
#include <string>
#include <string_view>
#include <vector>

// What the user asks of zcg on its command line and in its environment.
// The program itself takes no arguments; this machine reads --help,
// --version and a hot key of the user's choosing, since a fixed Alt+P
// takes readline's M-p from the user's shell, and the subcommands that show
// one page for a script or a pipe, or the menu once, and end.
namespace zcg::terminal {

inline constexpr char kHotKeyVariable[] = "ZCG_HOT_KEY";
inline constexpr int kUsageExitCode = 2;

// A hot key as the program registers it and names it on its banner.
struct HotKeyValue {
  std::string spec;     // wanted shift state, scan code, shift bits not compared
  std::string name;     // "<CTRL>+<ALT>+<Z>"
  std::string written;  // the canonical form, "ctrl-alt-z"
};

// Alt, Ctrl+Alt or Alt+Shift with a letter, a digit or F1-F12, written
// modifiers-key in any case: "alt-p", "CTRL-ALT-Z", "alt-shift-f1". Empty
// `error` on success; otherwise it says what is wrong.
HotKeyValue ReadHotKey(std::string_view value, std::string& error);

// --color's WHEN, as GNU tools read it.
enum class ColourChoice { kAuto, kAlways, kNever };

struct CommandLine {
  enum Action { kRun, kHelp, kVersion, kBadUsage, kConvert, kAscii, kColours, kMenu };
  Action action = kRun;
  HotKeyValue hotKey;
  ColourChoice colour = ColourChoice::kAuto;
  std::string entry;  // for kConvert
  std::string error;  // for kBadUsage: one line, without "zcg: "
};

// The arguments after the program's name, and ZCG_HOT_KEY's value (null
// when unset); the option overrides the variable.
CommandLine ReadCommandLine(const std::vector<std::string_view>& arguments,
                            const char* hotKeyVariable);

std::string Usage(const HotKeyValue& hotKey);
std::string VersionLine();
// What a bad command line prints on standard error: the fault and where to
// read more, as GNU tools do, rather than the whole help.
std::string UsageError(const std::string& error);

// Whether a one-shot page is printed with its colours. Auto colours only a
// terminal whose TERM (null when unset) can show them, and never when
// NO_COLOR (null when unset) is set to anything but the empty string.
bool WantsColour(ColourChoice choice, bool outputIsTerminal, const char* term,
                 const char* noColour);

}  // namespace zcg::terminal
