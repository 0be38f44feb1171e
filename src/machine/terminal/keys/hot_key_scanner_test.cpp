/*
 * Drives the scanner with terminal bytes cut into chosen reads and compares the pieces it puts out
 * with expected text. Most tests are tables: a row gives the reads, a new scanner takes them in
 * order, and the pieces are turned into printable lines, so a mismatch shows the bytes themselves.
 * Where a read ends matters as much as its bytes, because the scanner carries held bytes, paste
 * state and keys not yet let go from one call to the next. The remaining tests step through one
 * scanner by hand or feed it about a megabyte.
 */
#include "machine/terminal/keys/hot_key_scanner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "console/ports/scan_codes.h"

namespace zcg::terminal {
namespace {

// Stands for the escape delay passing between two reads.
constexpr std::string_view kDelay = "<delay>";

// Keys as the service registers them, each from its spec bytes (wanted
// state, scan code, ignored bits).
constexpr HotKey kAltP{scan::kP, shift::kAlt, shift::kAlt};  // 8, 25, 119
// Serves as both the wanted state and the third field. With both bits in the third field, Ctrl and
// Alt must each match while Shift may be down: state 0E is taken for Ctrl+Alt+Z, but Alt+Z without
// Ctrl passes.
constexpr std::uint8_t kCtrlAlt = shift::kCtrl | shift::kAlt;
constexpr HotKey kCtrlAltZ{scan::kZ, kCtrlAlt, kCtrlAlt};         // 12, 44, 115
// Alt is not among the wanted bits, so Watch drops this key and the scanner watches nothing, even
// when Alt happens to be down.
constexpr HotKey kCtrlZ{scan::kZ, shift::kCtrl, kCtrlAlt};        // 4, 44, 115
constexpr HotKey kCtrlF1{scan::kCtrlF1, shift::kCtrl, kCtrlAlt};  // 4, 94, 115
// Scan code 0 fails the other half of Watch's condition, although Alt is wanted.
constexpr HotKey kAltAlone{0, shift::kAlt, shift::kAlt};          // 8, 0, 119
constexpr HotKey kAltF1{scan::kAltF1, shift::kAlt, shift::kAlt};
// Its plain form, ESC \, is also the end of a control string, so this key shows whether the
// scanner tells the two apart.
constexpr HotKey kAltBackslash{scan::kBackslash, shift::kAlt, shift::kAlt};

std::string Escaped(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    // Where char is signed, a byte such as F0 would be negative and print sign-extended instead of
    // as two hex digits.
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0x1B) {
      text += "^[";
    } else if (byte < 0x20 || byte >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      text += hex;
    } else {
      text += c;
    }
  }
  return text;
}

// One line per piece: `forward <bytes>` or `hot key <bytes> <shift flags>`.
std::string Describe(const std::vector<ScannedInput>& pieces, const HotKey& key = kAltP) {
  std::string text;
  for (const ScannedInput& piece : pieces) {
    if (piece.kind == ScannedInput::kForward) {
      text += "forward " + Escaped(piece.bytes) + "\n";
      continue;
    }
    char flags[8];
    std::snprintf(flags, sizeof flags, "%02X", piece.shiftFlags);
    text += "hot key " + Escaped(piece.bytes) + " " + flags + "\n";
    // Checked here so that every table covers the decoded key without a column for it. EXPECT is
    // needed because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(piece.key.character, 0);
    EXPECT_EQ(piece.key.scan, key.scan);
  }
  return text;
}

// All reads go to one scanner and one list, so forwarded bytes from neighbouring reads join into
// one piece: ESC, the delay, then p gives a single "^[p". The delay marker calls Timeout and is
// never fed as input.
std::vector<ScannedInput> Scan(HotKeyScanner& scanner,
                               std::initializer_list<std::string_view> reads) {
  std::vector<ScannedInput> out;
  for (const std::string_view read : reads) {
    if (read == kDelay) {
      scanner.Timeout(out);
    } else {
      scanner.Feed(read, out);
    }
  }
  return out;
}

TEST(HotKeyScanner, TakesTheHotKeyOutOfTheStream) {
  struct Row {
    const char* label;
    std::initializer_list<std::string_view> reads;
    std::string_view pieces;
    // Rows that name no key watch Alt+P.
    HotKey key = kAltP;
  };
  // In "CSI u in two reads", ESC [11 is incomplete and held; 2;3u! completes it, so the hot key
  // comes out whole and ! is forwarded. In "not the paste end", ESC [20 matches four bytes of the
  // end marker, but 2~ breaks the match, so the paste goes on and the ESC p in it is forwarded. In
  // "only the first release", the first release is dropped and clears the taken key, so the second
  // is forwarded.
  const Row rows[] = {
      {"no hot key", {"ls -l\r"}, "forward ls -l\\x0D\n"},
      {"ESC p", {"ab\x1bpcd"}, "forward ab\nhot key ^[p 08\nforward cd\n"},
      {"ESC P", {"\x1bP"}, "hot key ^[P 0A\n"},
      {"ESC Ctrl+P", {"\x1b\x10"}, "hot key ^[\\x10 0C\n"},
      {"CSI u", {"\x1b[112;3u"}, "hot key ^[[112;3u 08\n"},
      {"CSI u with Shift", {"\x1b[80;4u"}, "hot key ^[[80;4u 0A\n"},
      {"CSI u with Ctrl", {"\x1b[112;7u"}, "hot key ^[[112;7u 0C\n"},
      {"modifyOtherKeys", {"\x1b[27;3;112~"}, "hot key ^[[27;3;112~ 08\n"},
      {"two in a row", {"\x1bp\x1bp"}, "hot key ^[p 08\nhot key ^[p 08\n"},
      {"ESC and p in two reads", {"x\x1b", "p"}, "forward x\nhot key ^[p 08\n"},
      {"CSI u in two reads", {"\x1b[11", "2;3u!"}, "hot key ^[[112;3u 08\nforward !\n"},
      {"ESC, the delay, then p", {"\x1b", kDelay, "p"}, "forward ^[p\n"},
      {"other keys", {"\x1b[A\x1bx\x1b[1;3P\x1b[112;3:3u"}, "forward ^[[A^[x^[[1;3P^[[112;3:3u\n"},
      {"Alt+Esc, then p", {"\x1b\x1bp"}, "forward ^[^[p\n"},
      {"8-bit meta p begins UTF-8",
       {"\xf0\x9f\x98\x80 \xf0"},
       "forward \\xF0\\x9F\\x98\\x80 \\xF0\n"},
      {"inside a paste",
       {"\x1b[200~a\x1bpb\x1b[201~\x1bp"},
       "forward ^[[200~a^[pb^[[201~\nhot key ^[p 08\n"},
      {"paste start split", {"\x1b[20", "0~\x1bp\x1b[201~"}, "forward ^[[200~^[p^[[201~\n"},
      {"paste end split",
       {"\x1b[200~\x1bp\x1b[2", "01~\x1bp"},
       "forward ^[[200~^[p^[[201~\nhot key ^[p 08\n"},
      {"paste end split at every byte",
       {"\x1b[200~\x1b", "[", "2", "0", "1", "~", "\x1bp"},
       "forward ^[[200~^[[201~\nhot key ^[p 08\n"},
      {"not the paste end",
       {"\x1b[200~\x1b[20", "2~\x1bp", "\x1b[201~"},
       "forward ^[[200~^[[202~^[p^[[201~\n"},
      {"paste end after a false start",
       {"\x1b[200~\x1b[2\x1b[201~\x1bp"},
       "forward ^[[200~^[[2^[[201~\nhot key ^[p 08\n"},

      {"Ctrl+Alt+Z: ESC Ctrl+Z", {"a\x1b\x1a"}, "forward a\nhot key ^[\\x1A 0C\n", kCtrlAltZ},
      {"Ctrl+Alt+Z: CSI u", {"\x1b[122;7u"}, "hot key ^[[122;7u 0C\n", kCtrlAltZ},
      {"Ctrl+Alt+Z: modifyOtherKeys", {"\x1b[27;7;122~"}, "hot key ^[[27;7;122~ 0C\n", kCtrlAltZ},
      {"Ctrl+Alt+Z: Shift is ignored", {"\x1b[90;8u"}, "hot key ^[[90;8u 0E\n", kCtrlAltZ},
      {"Ctrl+Alt+Z: Alt+P and Alt+Z pass",
       {"\x1bp\x1b[112;3u\x1bz\x1a"},
       "forward ^[p^[[112;3u^[z\\x1A\n",
       kCtrlAltZ},

      {"without Alt: Ctrl+Z never",
       {"\x1a\x1b\x1a\x1b[122;5u\x1b[122;7u"},
       "forward \\x1A^[\\x1A^[[122;5u^[[122;7u\n",
       kCtrlZ},
      {"without Alt: Ctrl+F1 never", {"\x1b[1;5P\x1b[1;7P"}, "forward ^[[1;5P^[[1;7P\n", kCtrlF1},
      {"the shift state alone never", {"\x1bp\x1b[1;3A"}, "forward ^[p^[[1;3A\n", kAltAlone},

      // Kitty's event types: a hot key's repeats and release are its own.
      {"press, repeats, release",
       {"\x1b[112;3u", "\x1b[112;3:2u", "\x1b[112;3:2u\x1b[112;3:3u"},
       "hot key ^[[112;3u 08\n"},
      {"released after Alt",
       {"\x1b[112;3u\x1b[57443;1:3u\x1b[112;1:3u!"},
       "hot key ^[[112;3u 08\nforward ^[[57443;1:3u!\n"},
      {"another key released between",
       {"\x1b[112;3u\x1b[97;1:3u", "\x1b[112;3:3u"},
       "hot key ^[[112;3u 08\nforward ^[[97;1:3u\n"},
      {"an ESC p taken, released in kitty's form", {"\x1bp\x1b[112;1:3u"}, "hot key ^[p 08\n"},
      {"only the first release",
       {"\x1bp\x1b[112;1:3u\x1b[112;1:3u"},
       "hot key ^[p 08\nforward ^[[112;1:3u\n"},
      {"a release after another key's press is not the hot key's",
       {"\x1b[112;3u", "x\x1b[112;1:3u"},
       "hot key ^[[112;3u 08\nforward x^[[112;1:3u\n"},
      {"... nor after a sequence's",
       {"\x1b[112;3u\x1b[A\x1b[112;1:3u"},
       "hot key ^[[112;3u 08\nforward ^[[A^[[112;1:3u\n"},
      {"a repeat with no press taken", {"\x1b[112;3:2u"}, "hot key ^[[112;3:2u 08\n"},
      {"a function key's", {"\x1b[1;3P\x1b[1;3:2P\x1b[1;1:3P"}, "hot key ^[[1;3P 08\n", kAltF1},

      // Answers to the application's queries are never the hot key.
      {"DECRQSS's answer", {"\x1bP1$r0m\x1b\\"}, "forward ^[P1$r0m^[\\\n"},
      {"XTVERSION's",
       {"\x1bP>|xterm(390)\x1b\\\x1bP"},
       "forward ^[P>|xterm(390)^[\\\nhot key ^[P 0A\n"},
      {"a string's end is no Alt+\\",
       {"\x1b]11;rgb:0/0/0\x1b\\", "\x1b\\"},
       "forward ^[]11;rgb:0/0/0^[\\\nhot key ^[\\ 08\n",
       kAltBackslash},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    HotKeyScanner scanner(row.key);
    EXPECT_EQ(Describe(Scan(scanner, row.reads), row.key), row.pieces);
    // Bytes still held would appear in no piece, so each row must also end with nothing held.
    EXPECT_FALSE(scanner.Holding());
  }
}

// Kitty's event reporting (flags 11, 31): the keys the pop-up took, the Enter
// that chose Quit among them, are pressed before the hand-back and let go
// after it. Their repeats and releases are the pop-up's; nothing else is.
TEST(HotKeyScanner, DropsTheRepeatsAndReleasesOfTheKeysThePopUpTook) {
  struct Row {
    const char* label;
    std::string_view followed;  // what was typed after the wake, in its read
    std::initializer_list<std::string_view> reads;
    std::string_view pieces;
  };
  // A repeat leaves the key listed, a release removes it and is dropped, and a new press removes
  // it but is forwarded. So in "pressed again", ESC [13u takes Enter off the list and the release
  // after it goes on too. In the last row Pass holds ESC [13; and Feed completes it with 1:3u,
  // which is dropped, leaving x.
  const Row rows[] = {
      {"let go in the wake's read", "\x1b[13;1:3u", {"ls\r"}, "forward ls\\x0D\n"},
      {"held, repeated and let go after", "", {"\x1b[13;1:2u", "\x1b[13;1:2u\x1b[13;1:3u"}, ""},
      {"with Shift let go first", "\x1b[57441;2:3u", {"\x1b[13;1:3u"}, "forward ^[[57441;2:3u\n"},
      {"other keys typed meanwhile go on",
       "",
       {"\x1b[108u\x1b[13;1:3u\x1b[108;1:3u"},
       "forward ^[[108u^[[108;1:3u\n"},
      {"only the first release", "", {"\x1b[13;1:3u\x1b[13;1:3u"}, "forward ^[[13;1:3u\n"},
      {"pressed again, its own again", "", {"\x1b[13u\x1b[13;1:3u"}, "forward ^[[13u^[[13;1:3u\n"},
      {"a hot key typed after goes on", "\x1bp", {}, "forward ^[p\n"},
      {"flags 31: a repeat with its text, a release with the shifted key",
       "",
       {"\x1b[97:65;2:2;65u\x1b[97:65;2:3u"},
       ""},
      {"a release cut in two by the read", "\x1b[13;", {"1:3ux"}, "forward x\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    HotKeyScanner scanner(kAltP);
    // No row lets go of Up, so it stays listed throughout and must not swallow other input.
    scanner.TakenAwake({scan::kEnter, scan::kUp, scan::kA});
    std::vector<ScannedInput> out;
    scanner.Pass(row.followed, out);
    std::vector<ScannedInput> later = Scan(scanner, row.reads);
    out.insert(out.end(), later.begin(), later.end());
    // Pass and Feed fill separate lists here, so a run of forwarded bytes may be split between
    // them. Joining makes the comparison independent of that split.
    std::string joined;
    for (const ScannedInput& piece : out) joined += piece.bytes;
    // With everything dropped the list must be empty, since one forwarded piece without bytes
    // would read "forward " and not match the empty text.
    EXPECT_EQ(
        Describe(joined.empty() ? std::vector<ScannedInput>{}
                                : std::vector<ScannedInput>{{ScannedInput::kForward, joined}}),
        row.pieces);
    EXPECT_FALSE(scanner.Holding());
  }
}

TEST(HotKeyScanner, HoldsAnEscapeUntilMoreInputOrTheDelay) {
  HotKeyScanner scanner(kAltP);
  std::vector<ScannedInput> out;
  scanner.Feed("ab\x1b", out);
  EXPECT_TRUE(scanner.Holding());
  EXPECT_EQ(Describe(out), "forward ab\n");
  // Joined to the held ESC this makes ESC [1, still an unfinished sequence, so nothing new comes
  // out.
  scanner.Feed("[1", out);
  EXPECT_TRUE(scanner.Holding());
  EXPECT_EQ(Describe(out), "forward ab\n");
  scanner.Timeout(out);
  EXPECT_FALSE(scanner.Holding());
  EXPECT_EQ(Describe(out), "forward ab^[[1\n");
  // With nothing held, a second timeout adds no bytes and no empty piece.
  scanner.Timeout(out);
  EXPECT_EQ(Describe(out), "forward ab^[[1\n");
}

TEST(HotKeyScanner, TakesTheKeyWatchedWhenItsBytesAreRead) {
  HotKeyScanner scanner;
  std::vector<ScannedInput> out;
  scanner.Feed("\x1bp", out);
  EXPECT_EQ(Describe(out), "forward ^[p\n") << "watching nothing";
  out.clear();
  scanner.Watch(kAltP);
  scanner.Feed("\x1b", out);
  // The key changes while ESC is held. The next read completes ESC 1A, which is judged by the new
  // key and taken as Ctrl+Alt+Z, while the ESC p behind it no longer matches.
  scanner.Watch(kCtrlAltZ);
  scanner.Feed("\x1a\x1bp", out);
  EXPECT_EQ(Describe(out, kCtrlAltZ), "hot key ^[\\x1A 0C\nforward ^[p\n");
  out.clear();
  scanner.Watch(std::nullopt);
  scanner.Feed("\x1b\x1a", out);
  EXPECT_EQ(Describe(out), "forward ^[\\x1A\n");
}

// A paste's bytes, with escapes and p's, cut into reads across which the
// end marker is split.
TEST(HotKeyScanner, ForwardsALargePasteWhole) {
  std::string body;
  while (body.size() < (1u << 20)) body += "pasted \x1bp \xf0\x9f\x98\x80 \x1b[A\r\n";
  const std::string paste = "\x1b[200~" + body + "\x1b[201~";
  // The last size leaves three bytes for the second read: the first ends in ESC [2, so 01~ must be
  // recognised as the rest of the end marker.
  for (const std::size_t readSize : {paste.size(), std::size_t{4096}, paste.size() - 3}) {
    SCOPED_TRACE(readSize);
    HotKeyScanner scanner(kAltP);
    std::vector<ScannedInput> out;
    for (std::size_t at = 0; at < paste.size(); at += readSize)
      scanner.Feed(std::string_view(paste).substr(at, readSize), out);
    // Taken only if the scanner has noticed the end of the paste.
    scanner.Feed("\x1bp", out);
    // ASSERT, because the lines below index both pieces.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].bytes, paste);
    EXPECT_EQ(out[1].kind, ScannedInput::kHotKey);
  }
}

TEST(HotKeyScanner, ForwardsLargeUnbracketedInputAsOnePiece) {
  std::string input;
  while (input.size() < (1u << 20)) input += "\x1b[1;5A\x1bx text \x1b[<0;1;1M";
  HotKeyScanner scanner(kAltP);
  std::vector<ScannedInput> out;
  scanner.Feed(input, out);
  // Every sequence here decodes to something other than the hot key, so the scan never cuts the
  // run and forwards it once at the end.
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].bytes, input);
}

}  // namespace
}  // namespace zcg::terminal

namespace zcg::terminal {
namespace {

// Answers to position requests pass asleep and are counted on the way, in
// whatever reads they come; a modified F3 on row 1 cannot be told from one.
TEST(HotKeyScanner, CountsThePositionAnswersItForwards) {
  // A sequence cut by a read is counted once, when completed: ESC [5 is held and ;1R makes it an
  // answer. In the last row the first three sequences are not of the answer's form, and the fourth
  // lies in a paste, where nothing is decoded.
  const struct {
    std::vector<std::string> reads;
    std::uint64_t answers;
  } rows[] = {
      {{"\x1b[12;40R"}, 1},
      {{"\x1b[?3;1;1R", "ab\x1b[1;5R"}, 2},
      {{"\x1b[5", ";1R"}, 1},
      {{"\x1b[R\x1b[12;40~\x1b[1;2Q\x1b[200~\x1b[3;3R\x1b[201~"}, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.reads));
    HotKeyScanner scanner(kAltP);
    std::vector<ScannedInput> out;
    for (const std::string& read : row.reads) scanner.Feed(read, out);
    EXPECT_EQ(scanner.TakePositionAnswers(), row.answers);
    // Taking the count resets it, so a second call must give zero.
    EXPECT_EQ(scanner.TakePositionAnswers(), 0U);
  }
}

}  // namespace
}  // namespace zcg::terminal
