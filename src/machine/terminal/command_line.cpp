/*
 * Turns the command line and one environment value into an action, a hot key and, on failure, an
 * error text. ReadCommandLine goes through the arguments first and reads the chosen key after the
 * loop, through ReadHotKey, which lower-cases the text, splits it at its hyphens, looks the last
 * part up in the scan tables and packs shift bits and scan code into a three-byte spec. An empty
 * error string is the sign of success, so callers test that rather than the returned value. Usage
 * and VersionLine build text and leave the printing to their caller.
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

constexpr std::string_view kDefaultHotKey = "alt-p";
// Every shift bit but Alt's and Insert's: the bits a key leaves out of the
// comparison unless it wants them.
constexpr std::uint8_t kAllButAlt = 0x77;
constexpr std::uint8_t kBothShifts = shift::kLeftShift | shift::kRightShift;

// Indexed by the letter's distance from 'a', so the order must stay alphabetical although the
// codes themselves follow the keyboard's rows.
constexpr std::array<std::uint8_t, 26> kLetterScans = {
    scan::kA, scan::kB, scan::kC, scan::kD, scan::kE, scan::kF, scan::kG, scan::kH, scan::kI,
    scan::kJ, scan::kK, scan::kL, scan::kM, scan::kN, scan::kO, scan::kP, scan::kQ, scan::kR,
    scan::kS, scan::kT, scan::kU, scan::kV, scan::kW, scan::kX, scan::kY, scan::kZ};
// With Alt held the BIOS reports the digit row and the function keys by
// codes of their own.
constexpr std::array<std::uint8_t, 10> kAltDigitScans = {
    scan::kAlt0, scan::kAlt1, scan::kAlt2, scan::kAlt3, scan::kAlt4,
    scan::kAlt5, scan::kAlt6, scan::kAlt7, scan::kAlt8, scan::kAlt9};
constexpr std::array<std::uint8_t, 12> kAltFunctionScans = {
    scan::kAltF1, scan::kAltF2, scan::kAltF3, scan::kAltF4,  scan::kAltF5,  scan::kAltF6,
    scan::kAltF7, scan::kAltF8, scan::kAltF9, scan::kAltF10, scan::kAltF11, scan::kAltF12};

std::string Lower(std::string_view text) {
  std::string lower;
  for (const char c : text)
    lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return lower;
}

// Starts with one empty part, so back() is valid from the first character on. A trailing hyphen
// leaves an empty last part: "alt-" gives "alt" and "", and ReadKey refuses the empty one.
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
  bool digit = false;
};

std::optional<Key> ReadKey(const std::string& key) {
  if (key.size() == 1 && key[0] >= 'a' && key[0] <= 'z')
    return Key{kLetterScans[static_cast<std::size_t>(key[0] - 'a')],
               std::string(1, static_cast<char>(key[0] - 'a' + 'A')), false};
  if (key.size() == 1 && key[0] >= '0' && key[0] <= '9')
    return Key{kAltDigitScans[static_cast<std::size_t>(key[0] - '0')], key, true};
  // A lone "f" was already taken as a letter above. Refusing a leading zero keeps out "f0" and
  // "f01", and the length limit keeps the number below 100, so it cannot overflow.
  if (key.size() >= 2 && key.size() <= 3 && key[0] == 'f' && key[1] != '0') {
    int number = 0;
    for (std::size_t i = 1; i < key.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(key[i]))) return std::nullopt;
      number = number * 10 + (key[i] - '0');
    }
    if (number >= 1 && number <= 12)
      // The upper-case key as written: GCC 12 at -O3 warns falsely
      // (-Wrestrict) on "F" + std::to_string(number).
      return Key{kAltFunctionScans[static_cast<std::size_t>(number - 1)],
                 std::string(1, 'F').append(key.substr(1)), false};
  }
  return std::nullopt;
}

// Returns an empty value so that a caller can fill the error and leave in one statement. The text
// quotes the value as the user typed it, not its lower-case form.
HotKeyValue Fail(std::string& error, std::string_view value, std::string_view why) {
  error = "the hot key \"" + std::string(value) + "\" " + std::string(why);
  return {};
}

constexpr std::string_view kForms =
    "; write alt-KEY, ctrl-alt-KEY or alt-shift-KEY with a letter, a digit or f1 to f12";

}  // namespace

HotKeyValue ReadHotKey(std::string_view value, std::string& error) {
  error.clear();
  const std::vector<std::string> parts = Parts(Lower(value));
  // The count is checked before parts[0] and parts[1] are looked at: "p" gives one part and stops
  // here.
  if (parts.size() < 2 || parts.size() > 3)
    return Fail(error, value, std::string("is not one") + std::string(kForms));
  const std::optional<Key> key = ReadKey(parts.back());
  if (!key) return Fail(error, value, std::string("names no key it can use") + std::string(kForms));
  bool ctrl = false;
  if (parts.size() == 2) {
    if (parts[0] != "alt")
      return Fail(error, value, std::string("needs Alt") + std::string(kForms));
  } else if (parts[0] == "ctrl" && parts[1] == "alt") {
    ctrl = true;
  } else if (!(parts[0] == "alt" && parts[1] == "shift")) {
    return Fail(error, value, std::string("is not one") + std::string(kForms));
  }
  // With three parts and no Ctrl, alt-shift is the one form that got past the checks above.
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

  // Alt is wanted in every form, and a modifier that is also wanted leaves the ignored mask. Plain
  // Alt ends as 0x08 and 0x77, Ctrl+Alt as 0x0C and 0x73, Alt+Shift as 0x0A and 0x74.
  std::uint8_t wanted = shift::kAlt;
  std::uint8_t ignored = kAllButAlt;
  std::string name = "<ALT>+<" + key->name + ">";
  if (ctrl) {
    wanted |= shift::kCtrl;
    ignored = static_cast<std::uint8_t>(ignored & ~shift::kCtrl);
    name = "<CTRL>+" + name;
  }
  if (shifted) {
    wanted |= shift::kLeftShift;
    // Both Shift bits become compared although just the left one is set in wanted; whoever reads
    // the spec has to treat either Shift key as both.
    ignored = static_cast<std::uint8_t>(ignored & ~kBothShifts);
    name = "<ALT>+<SHIFT>+<" + key->name + ">";
  }
  HotKeyValue hotKey;
  // The order of the bytes is the contract with the reader of the spec: wanted shift state, scan
  // code, ignored bits.
  hotKey.spec = {static_cast<char>(wanted), static_cast<char>(key->scan),
                 static_cast<char>(ignored)};
  hotKey.name = name;
  // Rebuilt from what was parsed rather than copied from the input, so "CTRL-ALT-Z" comes out as
  // "ctrl-alt-z".
  hotKey.written = std::string(ctrl      ? "ctrl-alt-"
                               : shifted ? "alt-shift-"
                                         : "alt-") +
                   Lower(key->name);
  return hotKey;
}

CommandLine ReadCommandLine(const std::vector<std::string_view>& arguments,
                            const char* hotKeyVariable) {
  CommandLine line;
  std::string error;
  // What usage and help name until a chosen key is read.
  line.hotKey = ReadHotKey(kDefaultHotKey, error);
  // Optional, so that an empty key differs from none: "--hot-key=" chooses an empty text, which
  // ReadHotKey then refuses.
  std::optional<std::string_view> chosen;
  std::string_view source = "--hot-key";
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (argument == "--help") {
      line.action = CommandLine::kHelp;
    } else if (argument == "--version") {
      // Help wins in either order: it is not replaced here, and a later --help replaces the
      // version.
      if (line.action != CommandLine::kHelp) line.action = CommandLine::kVersion;
    } else if (argument == "--hot-key") {
      if (i + 1 == arguments.size()) {
        line.action = CommandLine::kBadUsage;
        line.error = "--hot-key needs a key, for example --hot-key ctrl-alt-z";
        return line;
      }
      // The next argument is taken as the key whatever it looks like, and the increment keeps the
      // loop from reading it again as an option. When the option is repeated, the last key counts.
      chosen = arguments[++i];
    } else if (argument.starts_with("--hot-key=")) {
      // Ten is the length of "--hot-key=".
      chosen = argument.substr(10);
    } else {
      // Returns at once, so an unknown option is reported even after --help.
      line.action = CommandLine::kBadUsage;
      line.error = "unknown option \"" + std::string(argument) + "\"";
      return line;
    }
  }
  if (!chosen && hotKeyVariable) {
    chosen = hotKeyVariable;
    source = kHotKeyVariable;
  }
  if (!chosen) return line;
  // Read into a value of its own, so that a refused key leaves the default in line.hotKey for help
  // to name.
  const HotKeyValue hotKey = ReadHotKey(*chosen, error);
  if (error.empty()) {
    line.hotKey = hotKey;
  } else if (line.action == CommandLine::kRun) {
    // Help and the version still answer, naming the default key.
    line.action = CommandLine::kBadUsage;
    line.error = std::string(source) + ": " + error;
  }
  return line;
}

// The default named in the option list is fixed text, so it has to change together with
// kDefaultHotKey.
std::string Usage(const HotKeyValue& hotKey) {
  return "Usage: zcg [--hot-key KEY] [--help] [--version]\n"
         "\n"
         "Runs your shell in this terminal. The hot key, " +
         hotKey.name + " (" + hotKey.written +
         "),\n"
         "freezes whatever runs and opens a menu over it: an ASCII chart, a number\n"
         "converter and a colour chart. Arrows move the highlight and Enter chooses;\n"
         "Esc does not close the menu, its Quit item does.\n"
         "\n"
         "  --hot-key KEY  the key that opens the menu: alt-KEY, ctrl-alt-KEY or\n"
         "                 alt-shift-KEY with a letter, a digit or f1-f12 (alt-p by\n"
         "                 default; also read from ZCG_HOT_KEY)\n"
         "  --help         show this and exit\n"
         "  --version      show the version and exit\n"
         "\n"
         "The terminal must send Esc for Alt (xterm: metaSendsEscape).\n"
         "To leave for good: Q in the menu unloads ZCG (refused while a program started\n"
         "from the shell runs), and exit ends the shell and ZCG.\n"
         "More: man zcg\n";
}

// The pieces are joined at compile time, which needs ZCG_VERSION to be defined as a string
// literal.
std::string VersionLine() { return "zcg " ZCG_VERSION "\n"; }

}  // namespace zcg::terminal
