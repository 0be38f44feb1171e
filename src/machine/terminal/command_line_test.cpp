/*
 * Checks how command-line text becomes an action and a hot key, from the spelling a user types
 * down to the bytes a terminal sends. ReadHotKey's three-byte spec is first compared with fixed
 * rows, then turned by Registered into the form HotKeyScanner takes and tried against the
 * encodings that EveryCombination builds. The remaining tests run ReadCommandLine over rows of
 * options and variable values, and look for key phrases in Usage. A change to what ReadHotKey
 * accepts has to be made in EveryCombination too, which repeats its exclusions by hand.
 */
#include "machine/terminal/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/ports/hot_key.h"
#include "machine/terminal/keys/hot_key_scanner.h"

namespace zcg::terminal {
namespace {

TEST(CommandLine, ReadsAHotKeyIntoWhatTheServiceRegisters) {
  struct Row {
    const char* value;
    std::string spec;  // empty: refused
    const char* name;
  };
  // The third byte is a mask of what to ignore: 0x77 in the plain Alt rows leaves bit 0x08
  // compared, while 0x73 in the Ctrl+Alt rows leaves 0x0C. Digits follow the keyboard's order, so
  // 1 is 0x78, 9 is 0x80 and 0 comes last at 0x81.
  const Row rows[] = {
      {"alt-p", {'\x08', '\x19', '\x77'}, "<ALT>+<P>"},
      {"ALT-P", {'\x08', '\x19', '\x77'}, "<ALT>+<P>"},
      {"ctrl-alt-z", {'\x0C', '\x2C', '\x73'}, "<CTRL>+<ALT>+<Z>"},
      {"Alt-Shift-F1", {'\x0A', '\x68', '\x74'}, "<ALT>+<SHIFT>+<F1>"},
      {"alt-f12", {'\x08', '\x8C', '\x77'}, "<ALT>+<F12>"},
      {"alt-1", {'\x08', '\x78', '\x77'}, "<ALT>+<1>"},
      {"alt-0", {'\x08', '\x81', '\x77'}, "<ALT>+<0>"},
      {"alt-shift-9", {'\x0A', '\x80', '\x74'}, "<ALT>+<SHIFT>+<9>"},
      {"ctrl-alt-j", {'\x0C', '\x24', '\x73'}, "<CTRL>+<ALT>+<J>"},
      // No distinct encoding in a terminal, or not a combination at all.
      {"ctrl-alt-1", {}, ""},
      {"ctrl-alt-i", {}, ""},
      {"ctrl-alt-m", {}, ""},
      {"ctrl-alt-h", {}, ""},
      {"ctrl-alt-[", {}, ""},
      {"alt-shift-o", {}, ""},
      {"ctrl-p", {}, ""},
      {"shift-alt-p", {}, ""},
      {"alt-ctrl-p", {}, ""},
      {"p", {}, ""},
      {"alt-", {}, ""},
      {"alt-pp", {}, ""},
      {"alt-f0", {}, ""},
      {"alt-f13", {}, ""},
      {"alt-f01", {}, ""},
      {"alt-enter", {}, ""},
      {"", {}, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    std::string error;
    const HotKeyValue key = ReadHotKey(row.value, error);
    if (row.spec.empty()) {
      EXPECT_NE(error, "");
      // The message has to quote the value as typed. For the empty value find returns 0, so that
      // row rests on the check above.
      EXPECT_NE(error.find(row.value), std::string::npos) << error;
    } else {
      EXPECT_EQ(error, "");
      EXPECT_EQ(key.spec, row.spec);
      EXPECT_EQ(key.name, row.name);
    }
  }
}

// What the service makes of the three bytes, as the scanner receives it.
HotKey Registered(const std::string& spec) {
  const auto both = [](std::uint8_t flags) { return EitherShiftIsBoth(flags); };
  HotKey key;
  key.scan = static_cast<std::uint8_t>(spec[1]);
  // ~ works on an int, so the result is cut back to a byte and its top bit dropped: an ignore mask
  // of 0x73 gives 0x0C.
  key.compared = static_cast<std::uint8_t>(~both(static_cast<std::uint8_t>(spec[2])) & 0x7F);
  // Keeps wanted within compared, so a bit that is ignored is not also asked for.
  key.wanted = static_cast<std::uint8_t>(both(static_cast<std::uint8_t>(spec[0])) & key.compared);
  return key;
}

struct Combination {
  std::string modifiers;
  std::string key;
  std::string bytes;  // what an xterm-like terminal sends for it
  std::string Value() const { return modifiers + "-" + key; }
};

// Every combination the option accepts, with its legacy encoding: ESC
// before the key's character, and xterm's modified forms for F-keys.
std::vector<Combination> EveryCombination() {
  // % marks the place of the modifier parameter filled in below: with Alt, F1 becomes ESC [1;3P
  // and F5 becomes ESC [15;3~.
  const std::string fKeys[] = {"1;%P",  "1;%Q",  "1;%R",  "1;%S",  "15;%~", "17;%~",
                               "18;%~", "19;%~", "20;%~", "21;%~", "23;%~", "24;%~"};
  // Indexed by the digit's value, as on a US layout: 0 gives ), 1 gives ! and 9 gives (.
  const std::string shiftedDigits = ")!@#$%^&*(";
  std::vector<Combination> all;
  for (const std::string modifiers : {"alt", "ctrl-alt", "alt-shift"}) {
    for (char letter = 'a'; letter <= 'z'; ++letter) {
      // Masking with 0x1F would turn i, m and h into 0x09, 0x0D and 0x08, the bytes of Tab, Enter
      // and Backspace.
      if (modifiers == "ctrl-alt" && (letter == 'i' || letter == 'm' || letter == 'h')) continue;
      // ESC O is also the SS3 prefix that opens some function-key sequences.
      if (modifiers == "alt-shift" && letter == 'o') continue;
      // For Alt, Alt+Shift and Ctrl+Alt, p goes out as p, P and 0x10.
      const char sent = modifiers == "alt"         ? letter
                        : modifiers == "alt-shift" ? static_cast<char>(letter - 'a' + 'A')
                                                   : static_cast<char>(letter & 0x1F);
      all.push_back({modifiers, std::string(1, letter), std::string("\x1b") + sent});
    }
    for (char digit = '0'; digit <= '9'; ++digit) {
      // Skips the digits alone; the function keys below are still added for Ctrl+Alt.
      if (modifiers == "ctrl-alt") continue;
      const char sent =
          modifiers == "alt" ? digit : shiftedDigits[static_cast<std::size_t>(digit - '0')];
      all.push_back({modifiers, std::string(1, digit), std::string("\x1b") + sent});
    }
    // xterm counts 1, plus 1 for Shift, 2 for Alt and 4 for Ctrl, which makes 3, 4 and 7 here.
    const char parameter = modifiers == "alt" ? '3' : modifiers == "alt-shift" ? '4' : '7';
    for (int f = 1; f <= 12; ++f) {
      std::string form = fKeys[f - 1];
      form[form.find('%')] = parameter;
      // Appended: GCC 12 at -O3 warns falsely (-Wrestrict) on "f" + text.
      all.push_back({modifiers, std::string("f").append(std::to_string(f)),
                     std::string("\x1b[").append(form)});
    }
  }
  // 130 entries: 48 for Alt, 35 for Ctrl+Alt and 47 for Alt+Shift.
  return all;
}

// Each accepted key wakes on what the terminal sends for it, and on nothing
// another accepted key sends, but for the shift bits it leaves uncompared:
// Alt with a key wakes whatever Ctrl and Shift are also held.
TEST(CommandLine, EveryAcceptedHotKeyIsOneATerminalSendsDistinctly) {
  const std::vector<Combination> all = EveryCombination();
  for (const Combination& watched : all) {
    SCOPED_TRACE(watched.Value());
    std::string error;
    const HotKeyValue value = ReadHotKey(watched.Value(), error);
    // Stops at a refusal, because Registered indexes three bytes of the spec without checking its
    // length.
    ASSERT_EQ(error, "");
    HotKeyScanner scanner(Registered(value.spec));
    for (const Combination& sent : all) {
      std::vector<ScannedInput> pieces;
      scanner.Feed(sent.bytes, pieces);
      // The scanner is kept from one send to the next, so anything it still holds has to come out
      // before the pieces are counted.
      scanner.Timeout(pieces);
      // A single piece is required, so a hot key that also leaves part of its sequence behind as
      // input does not count.
      const bool taken = pieces.size() == 1 && pieces[0].kind == ScannedInput::kHotKey;
      // Watching alt-p, the sends alt-p, ctrl-alt-p and alt-shift-p are wanted; watching
      // ctrl-alt-p, its own alone.
      const bool wanted = sent.key == watched.key &&
                          (watched.modifiers == "alt" || sent.modifiers == watched.modifiers);
      EXPECT_EQ(taken, wanted) << "sent " << sent.Value();
    }
  }
}

TEST(CommandLine, ReadsTheOptionsAndTheVariable) {
  struct Row {
    const char* label;
    std::vector<std::string_view> arguments;
    const char* variable;
    CommandLine::Action action;
    const char* name;  // the hot key's, for kRun
  };
  // These rows pin precedence: help beats version and a subcommand even when it comes last, and
  // meta-q in the variable fails a plain run yet does not disturb ascii or --help.
  const Row rows[] = {
      {"nothing", {}, nullptr, CommandLine::kRun, "<ALT>+<P>"},
      {"help", {"--help"}, nullptr, CommandLine::kHelp, ""},
      {"version", {"--version"}, nullptr, CommandLine::kVersion, ""},
      {"help wins", {"--version", "--help"}, nullptr, CommandLine::kHelp, ""},
      {"-h", {"-h"}, nullptr, CommandLine::kHelp, ""},
      {"-V", {"-V"}, nullptr, CommandLine::kVersion, ""},
      {"help over a subcommand", {"ascii", "--help"}, nullptr, CommandLine::kHelp, ""},
      {"a subcommand", {"colours"}, nullptr, CommandLine::kColours, ""},
      {"an option after the subcommand",
       {"ascii", "--color=never"},
       nullptr,
       CommandLine::kAscii,
       ""},
      {"an entry after --", {"convert", "--", "h1f"}, nullptr, CommandLine::kConvert, ""},
      {"a subcommand despite a bad variable", {"ascii"}, "meta-q", CommandLine::kAscii, ""},
      {"an unknown option", {"-x"}, nullptr, CommandLine::kBadUsage, ""},
      {"an argument", {"file"}, nullptr, CommandLine::kBadUsage, ""},
      {"the option", {"--hot-key", "ctrl-alt-z"}, nullptr, CommandLine::kRun, "<CTRL>+<ALT>+<Z>"},
      {"the option with =", {"--hot-key=alt-f1"}, nullptr, CommandLine::kRun, "<ALT>+<F1>"},
      {"the option without a key", {"--hot-key"}, nullptr, CommandLine::kBadUsage, ""},
      {"a bad key", {"--hot-key", "ctrl-alt-1"}, nullptr, CommandLine::kBadUsage, ""},
      {"the variable alone", {}, "alt-shift-q", CommandLine::kRun, "<ALT>+<SHIFT>+<Q>"},
      {"the option overrides it", {"--hot-key", "alt-z"}, "alt-q", CommandLine::kRun, "<ALT>+<Z>"},
      {"a bad variable", {}, "meta-q", CommandLine::kBadUsage, ""},
      {"help despite a bad variable", {"--help"}, "meta-q", CommandLine::kHelp, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const CommandLine line = ReadCommandLine(row.arguments, row.variable);
    EXPECT_EQ(line.action, row.action);
    // The name column is compared for kRun alone, so its empty strings elsewhere claim nothing
    // about hotKey.
    if (row.action == CommandLine::kRun) {
      EXPECT_EQ(line.hotKey.name, row.name);
    }
    if (row.action == CommandLine::kBadUsage) {
      EXPECT_NE(line.error, "");
    }
  }
}

TEST(CommandLine, UsageNamesTheKeyHowToLeaveAndTheManual) {
  std::string error;
  const std::string usage = Usage(ReadHotKey("ctrl-alt-z", error));
  for (const char* part : {"<CTRL>+<ALT>+<Z>", "ctrl-alt-z", "Q in the menu", "exit",
                           "Esc does not close", "Esc for Alt", "ZCG_HOT_KEY", "man zcg"})
    EXPECT_NE(usage.find(part), std::string::npos) << part;
}

}  // namespace
}  // namespace zcg::terminal
