/*
 * Turns the program's arguments, and a hot key given in a variable, into one CommandLine: an
 * action with its settings, or a refusal with its text. ReadCommandLine drives the work:
 * ReadArguments sorts the words into options and operands, ReadSubcommand maps the operands to an
 * action, and ReadHotKey parses the chosen key last, when the action is known. They share a
 * Reading, and a helper that returns false has already stored the refusal in it. The remaining
 * functions build the usage, version and error texts and decide whether output is coloured.
 */
#include "machine/terminal/command_line.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <optional>

#include "console/ports/keyboard_port.h"
#include "console/ports/scan_codes.h"

namespace zcg::terminal {
namespace {

// Must be a key ReadHotKey accepts: ReadCommandLine parses it without looking at the error.
constexpr std::string_view kDefaultHotKey = "alt-p";
// Every shift bit but Alt's and Insert's: the bits a key leaves out of the
// comparison unless it wants them.
constexpr std::uint8_t kAllButAlt = 0x77;
// Both bits leave the ignored mask together when a key asks for Shift.
constexpr std::uint8_t kBothShifts = shift::kLeftShift | shift::kRightShift;

// Indexed by the letter's distance from 'a', so the order is the alphabet's; scan codes follow the
// keyboard's rows and cannot be computed from the letter.
constexpr std::array<std::uint8_t, 26> kLetterScans = {
    scan::kA, scan::kB, scan::kC, scan::kD, scan::kE, scan::kF, scan::kG, scan::kH, scan::kI,
    scan::kJ, scan::kK, scan::kL, scan::kM, scan::kN, scan::kO, scan::kP, scan::kQ, scan::kR,
    scan::kS, scan::kT, scan::kU, scan::kV, scan::kW, scan::kX, scan::kY, scan::kZ};
// With Alt held the BIOS reports the digit row and the function keys by
// codes of their own.
constexpr std::array<std::uint8_t, 10> kAltDigitScans = {
    scan::kAlt0, scan::kAlt1, scan::kAlt2, scan::kAlt3, scan::kAlt4,
    scan::kAlt5, scan::kAlt6, scan::kAlt7, scan::kAlt8, scan::kAlt9};
// Indexed by the key's number less one: F1 is entry 0 and F12 entry 11.
constexpr std::array<std::uint8_t, 12> kAltFunctionScans = {
    scan::kAltF1, scan::kAltF2, scan::kAltF3, scan::kAltF4,  scan::kAltF5,  scan::kAltF6,
    scan::kAltF7, scan::kAltF8, scan::kAltF9, scan::kAltF10, scan::kAltF11, scan::kAltF12};

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a byte above 0x7F gives where char is signed.
std::string Lower(std::string_view text) {
  std::string lower;
  for (const char c : text)
    lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return lower;
}

// Splits at each '-', keeping empty pieces. The list starts with one empty part, so back() is
// valid even for an empty value: "" gives one part, and "alt-" gives "alt" and "", which ReadKey
// then turns down.
std::vector<std::string> Parts(const std::string& value) {
  std::vector<std::string> parts(1);
  for (const char c : value) {
    if (c == '-') {
      parts.emplace_back();
    } else {
      parts.back().push_back(c);
    }
  }
  return parts;
}

struct Key {
  std::uint8_t scan = 0;
  std::string name;  // as the banner shows it: "Z", "1", "F1"
  // Set for the digit row only; ReadHotKey refuses such keys together with Ctrl.
  bool digit = false;
};

// Expects lower case, as Lower leaves it; an upper-case letter would match nothing here.
std::optional<Key> ReadKey(const std::string& key) {
  if (key.size() == 1 && key[0] >= 'a' && key[0] <= 'z')
    return Key{kLetterScans[static_cast<std::size_t>(key[0] - 'a')],
               std::string(1, static_cast<char>(key[0] - 'a' + 'A')), false};
  if (key.size() == 1 && key[0] >= '0' && key[0] <= '9')
    return Key{kAltDigitScans[static_cast<std::size_t>(key[0] - '0')], key, true};
  // A lone "f" was taken as a letter above. The test for '0' turns down "f0" and forms such as
  // "f01", so each function key has one spelling.
  if (key.size() >= 2 && key.size() <= 3 && key[0] == 'f' && key[1] != '0') {
    int number = 0;
    for (std::size_t i = 1; i < key.size(); ++i) {
      // Without this, "f1x" would add a letter's distance from '0' to the number.
      if (!std::isdigit(static_cast<unsigned char>(key[i]))) return std::nullopt;
      number = number * 10 + (key[i] - '0');
    }
    // Two digits can reach 99; "f13" and above fall through to the refusal below.
    if (number >= 1 && number <= 12)
      // The upper-case key as written: GCC 12 at -O3 warns falsely
      // (-Wrestrict) on "F" + std::to_string(number).
      return Key{kAltFunctionScans[static_cast<std::size_t>(number - 1)],
                 std::string(1, 'F').append(key.substr(1)), false};
  }
  return std::nullopt;
}

// Quotes the value as the user typed it, before lower-casing. The returned HotKeyValue is an empty
// one, so callers must tell failure by `error`, not by the result.
HotKeyValue Fail(std::string& error, std::string_view value, std::string_view why) {
  error = "the hot key \"" + std::string(value) + "\" " + std::string(why);
  return {};
}

constexpr std::string_view kForms =
    "; write alt-KEY, ctrl-alt-KEY or alt-shift-KEY with a letter, a digit or f1 to f12";

}  // namespace

// Takes the last part as the key and the ones before it as modifiers, in any case. "Ctrl-Alt-Z"
// becomes "ctrl", "alt" and "z", and comes back with the name <CTRL>+<ALT>+<Z> and the written
// form ctrl-alt-z.
HotKeyValue ReadHotKey(std::string_view value, std::string& error) {
  // Empty on return means success, so text left from an earlier call must go first.
  error.clear();
  const std::vector<std::string> parts = Parts(Lower(value));
  if (parts.size() < 2 || parts.size() > 3)
    return Fail(error, value, std::string("is not one") + std::string(kForms));
  const std::optional<Key> key = ReadKey(parts.back());
  if (!key) return Fail(error, value, std::string("names no key it can use") + std::string(kForms));
  bool ctrl = false;
  if (parts.size() == 2) {
    if (parts[0] != "alt")
      return Fail(error, value, std::string("needs Alt") + std::string(kForms));
  } else if (parts[0] == "ctrl" && parts[1] == "alt") {
    // The order of modifiers is fixed: "alt-ctrl-z" and "shift-alt-z" are both refused by the
    // branch after this one.
    ctrl = true;
  } else if (!(parts[0] == "alt" && parts[1] == "shift")) {
    return Fail(error, value, std::string("is not one") + std::string(kForms));
  }
  // Only alt-shift is left once three parts have passed the checks and Ctrl is not among them.
  const bool shifted = parts.size() == 3 && !ctrl;
  // Ctrl with these keys makes the same byte as another key (Tab, Enter,
  // Backspace) or none at all, so a terminal cannot send the combination
  // distinctly.
  if (ctrl && (key->digit || key->name == "I" || key->name == "M" || key->name == "H"))
    return Fail(error, value,
                "has no encoding of its own in a terminal (Ctrl+Alt with a digit, I, M or H "
                "reads as another key)");
  // Alt+Shift+O sends ESC O, which also begins the keypad's and the cursor
  // keys' sequences.
  if (shifted && key->name == "O")
    return Fail(error, value,
                "has no encoding of its own in a terminal (ESC O begins other keys' sequences)");

  // `wanted` holds the shift bits the key asks for and `ignored` those that do not count. A
  // modifier that is asked for is added to the first and removed from the second; for plain alt-p,
  // Ctrl and Shift stay ignored.
  std::uint8_t wanted = shift::kAlt;
  std::uint8_t ignored = kAllButAlt;
  std::string name = "<ALT>+<" + key->name + ">";
  if (ctrl) {
    wanted |= shift::kCtrl;
    // ~ and & work on int, so the result is cast back to one byte.
    ignored = static_cast<std::uint8_t>(ignored & ~shift::kCtrl);
    name = "<CTRL>+" + name;
  }
  if (shifted) {
    wanted |= shift::kLeftShift;
    ignored = static_cast<std::uint8_t>(ignored & ~kBothShifts);
    name = "<ALT>+<SHIFT>+<" + key->name + ">";
  }
  HotKeyValue hotKey;
  // The order of the three bytes matters: wanted bits, scan code, ignored bits.
  hotKey.spec = {static_cast<char>(wanted), static_cast<char>(key->scan),
                 static_cast<char>(ignored)};
  hotKey.name = name;
  // Rebuilt from what was understood, not copied from the input, so "ALT-F1" is written back as
  // alt-f1.
  hotKey.written = std::string(ctrl      ? "ctrl-alt-"
                               : shifted ? "alt-shift-"
                                         : "alt-") +
                   Lower(key->name);
  return hotKey;
}

namespace {

struct Subcommand {
  std::string_view name;
  CommandLine::Action action;
  // Whether exactly one operand must follow the name.
  bool takesEntry;
};
constexpr Subcommand kSubcommands[] = {
    {"convert", CommandLine::kConvert, true}, {"ascii", CommandLine::kAscii, false},
    {"colors", CommandLine::kColours, false}, {"colours", CommandLine::kColours, false},
    {"menu", CommandLine::kMenu, false},
};

// GNU's spellings of WHEN, as ls and grep take them.
struct ColourWord {
  std::string_view word;
  ColourChoice choice;
};
// Matched whole and in lower case only: "Always" or "alw" is refused.
constexpr ColourWord kColourWords[] = {
    {"auto", ColourChoice::kAuto},   {"tty", ColourChoice::kAuto},
    {"if-tty", ColourChoice::kAuto}, {"always", ColourChoice::kAlways},
    {"yes", ColourChoice::kAlways},  {"force", ColourChoice::kAlways},
    {"never", ColourChoice::kNever}, {"no", ColourChoice::kNever},
    {"none", ColourChoice::kNever},
};

// The line so far, and what the arguments after the options named.
struct Reading {
  CommandLine line;
  // Empty until an option names a key, which lets the variable step in later. "--hot-key=" stores
  // an empty string, which still counts as chosen. A repeated option replaces the earlier value.
  // The views point into the caller's text, which must outlive the reading.
  std::optional<std::string_view> chosenKey;
  std::vector<std::string_view> operands;
  bool help = false;
  bool version = false;
};

// Returns false so that a caller can refuse and stop in one statement.
bool Refuse(Reading& reading, std::string error) {
  reading.line.action = CommandLine::kBadUsage;
  reading.line.error = std::move(error);
  return false;
}

bool ReadColour(Reading& reading, std::string_view argument) {
  // Searching for the '=' serves both spellings, whose lengths differ. "--color=" leaves an empty
  // word, which is in no row of the table and so is refused.
  const std::size_t equals = argument.find('=');
  // A bare --color asks for colour, as it does of ls.
  if (equals == std::string_view::npos) {
    reading.line.colour = ColourChoice::kAlways;
    return true;
  }
  const std::string_view word = argument.substr(equals + 1);
  for (const ColourWord& known : kColourWords) {
    if (known.word == word) {
      reading.line.colour = known.choice;
      return true;
    }
  }
  return Refuse(reading, "--color takes auto, always or never, not \"" + std::string(word) + "\"");
}

// One option; `next` is the argument after it, which --hot-key may take.
// False when the line is refused.
bool ReadOption(Reading& reading, std::string_view argument, const std::string_view* next,
                std::size_t& taken) {
  if (argument == "--help" || argument == "-h") {
    reading.help = true;
  } else if (argument == "--version" || argument == "-V") {
    reading.version = true;
  } else if (argument == "--hot-key") {
    // Null when the option is the last argument.
    if (!next) return Refuse(reading, "--hot-key needs a key, for example --hot-key ctrl-alt-z");
    // The next argument is taken whatever it looks like: in "--hot-key --help" the key is
    // "--help", and no help is asked for.
    reading.chosenKey = *next;
    taken = 1;
  } else if (argument.starts_with("--hot-key=")) {
    // 10 is the length of "--hot-key=", so "--hot-key=alt-z" leaves "alt-z".
    reading.chosenKey = argument.substr(10);
  } else if (argument == "--color" || argument == "--colour" || argument.starts_with("--color=") ||
             argument.starts_with("--colour=")) {
    return ReadColour(reading, argument);
  } else {
    // Short options cannot be joined, so "-hV" ends up here too.
    return Refuse(reading, "unknown option \"" + std::string(argument) + "\"");
  }
  return true;
}

// Options may stand before or after the operands: "ascii --color=never" reads the same as
// "--color=never ascii". The first refusal stops the loop.
bool ReadArguments(Reading& reading, const std::vector<std::string_view>& arguments) {
  bool options = true;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    // Only the first "--" is dropped; after it everything is an operand, a second "--" included.
    if (options && argument == "--") {
      options = false;
    } else if (options && argument.size() > 1 && argument[0] == '-') {
      std::size_t taken = 0;
      const std::string_view* next = i + 1 < arguments.size() ? &arguments[i + 1] : nullptr;
      if (!ReadOption(reading, argument, next, taken)) return false;
      // Skips the value --hot-key consumed, so that it is not read again as an operand.
      i += taken;
    } else {
      reading.operands.push_back(argument);
    }
  }
  return true;
}

bool ReadSubcommand(Reading& reading) {
  // No operand is not an error: the line keeps the action it started with.
  if (reading.operands.empty()) return true;
  const std::string_view name = reading.operands.front();
  const Subcommand* found = nullptr;
  for (const Subcommand& subcommand : kSubcommands)
    if (subcommand.name == name) found = &subcommand;
  if (!found) return Refuse(reading, "unknown subcommand \"" + std::string(name) + "\"");
  // Counts the subcommand's own name, so operands[wanted] below is the first one too many: for
  // "ascii x" that is operands[1], "x".
  const std::size_t wanted = found->takesEntry ? 2 : 1;
  if (reading.operands.size() < wanted)
    return Refuse(reading,
                  std::string(name) + " needs an ENTRY, for example " + std::string(name) + " h1f");
  if (reading.operands.size() > wanted)
    return Refuse(reading, std::string(name) + " takes " +
                               (found->takesEntry ? "one ENTRY" : "no arguments") + ", not \"" +
                               std::string(reading.operands[wanted]) + "\"");
  reading.line.action = found->action;
  if (found->takesEntry) reading.line.entry = reading.operands[1];
  return true;
}

}  // namespace

CommandLine ReadCommandLine(const std::vector<std::string_view>& arguments,
                            const char* hotKeyVariable) {
  Reading reading;
  std::string error;
  // What usage and help name until a chosen key is read.
  reading.line.hotKey = ReadHotKey(kDefaultHotKey, error);
  // A refused line returns at once with the default key, so the usage error is reported before any
  // fault in a chosen key.
  if (!ReadArguments(reading, arguments)) return reading.line;
  CommandLine& line = reading.line;
  // Help wins over the version, and either wins over the operands, which are then not checked:
  // "bogus --help" shows help. An unknown option is still refused, since all arguments were read
  // first.
  if (reading.help || reading.version) {
    line.action = reading.help ? CommandLine::kHelp : CommandLine::kVersion;
  } else if (!ReadSubcommand(reading)) {
    return line;
  }
  std::string_view source = "--hot-key";
  // The option beats the variable. A variable that is set but empty counts as a choice and fails
  // to parse.
  if (!reading.chosenKey && hotKeyVariable) {
    reading.chosenKey = hotKeyVariable;
    source = kHotKeyVariable;
  }
  if (!reading.chosenKey) return line;
  const HotKeyValue hotKey = ReadHotKey(*reading.chosenKey, error);
  // ReadHotKey cleared `error` first, so this speaks of the chosen key alone.
  if (error.empty()) {
    line.hotKey = hotKey;
  } else if (line.action == CommandLine::kRun) {
    // Help, the version and the one-shot pages still answer, naming the
    // default key.
    line.action = CommandLine::kBadUsage;
    // Names where the key came from, so that a user who typed no option knows to look at the
    // variable.
    line.error = std::string(source) + ": " + error;
  }
  return line;
}

// At most 24 lines, so that the first stays on an 80 x 25 screen.
std::string Usage(const HotKeyValue& hotKey) {
  // The key's two forms are put into the text, so help shows the key in force: <ALT>+<P> (alt-p)
  // by default.
  return "Usage: zcg [--hot-key KEY]          run your shell with the pop-up over it\n"
         "       zcg convert ENTRY            print the number converter's answer\n"
         "       zcg [--color=WHEN] ascii     print the ASCII chart\n"
         "       zcg [--color=WHEN] colors    print the colour chart (also: colours)\n"
         "       zcg menu                     the menu once here, for a key or a pop-up\n"
         "       zcg -h | --help | -V | --version\n"
         "\n"
         "The hot key, " +
         hotKey.name + " (" + hotKey.written +
         "), freezes whatever runs in the shell and opens\n"
         "a menu over it: an ASCII chart, a number converter and a colour chart.\n"
         "Arrows move the highlight and Enter chooses; Esc does not close the menu,\n"
         "its Quit item does.\n"
         "\n"
         "  --hot-key KEY   alt-KEY, ctrl-alt-KEY or alt-shift-KEY with a letter, a\n"
         "                  digit or f1-f12 (alt-p by default; also ZCG_HOT_KEY)\n"
         "  --color=WHEN    auto (the default: on a terminal, unless TERM=dumb or\n"
         "                  NO_COLOR is set), always or never\n"
         "  ENTRY           B, D, O or H (either case; decimal without one), then digits\n"
         "\n"
         "The terminal must send Esc for Alt (xterm: metaSendsEscape).\n"
         "Q in the menu unloads ZCG (refused unless the shell is in the foreground);\n"
         "exit ends the shell and ZCG.\n"
         "More: man zcg once installed; from a source tree that scripts/start.sh built,\n"
         "man build-release/docs/zcg.1 (or the docs/zcg.1 of another build folder).\n";
}

// ZCG_VERSION must be a string literal, as the compiler joins it with its neighbours.
std::string VersionLine() { return "zcg " ZCG_VERSION "\n"; }

// Supplies the line breaks itself, so `error` should come without one at its end.
std::string UsageError(const std::string& error) {
  return "zcg: " + error + "\nTry 'zcg --help'.\n";
}

// An explicit always or never decides alone; the terminal, TERM and NO_COLOR count only for auto.
bool WantsColour(ColourChoice choice, bool outputIsTerminal, const char* term,
                 const char* noColour) {
  if (choice != ColourChoice::kAuto) return choice == ColourChoice::kAlways;
  // https://no-color.org: set and not empty.
  if (noColour && *noColour) return false;
  // A missing or empty TERM means no colour. The null check must come before the string_view,
  // which cannot be built from a null pointer.
  return outputIsTerminal && term && *term && std::string_view(term) != "dumb";
}

}  // namespace zcg::terminal
