#include "machine/terminal/keys/key_input.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace zcg::terminal {
namespace {

// The character comes first, then the scan code; a character of 0 marks a key known by its scan
// code alone.
constexpr Keystroke kEscape{0x1B, 0x01};
constexpr Keystroke kAltP{0x00, 0x19};
constexpr std::uint8_t kUpScan = 0x48;

// Any fixed moment would do, since KeyInput adds its delays to the time passed in; deadlines can
// therefore be compared for exact equality.
const Clock::time_point kStart{};

std::vector<Keystroke> Drain(KeyInput& input) {
  std::vector<Keystroke> keys;
  while (auto key = input.Pop()) keys.push_back(*key);
  return keys;
}

// The keys waiting, as their characters where printable and as
// <character:scan> otherwise.
std::string Keys(KeyInput& input) {
  std::string text;
  for (const Keystroke& key : Drain(input)) {
    if (key.character >= 0x20 && key.character < 0x7F) {
      // The scan code is lost here, so expectations written as plain text do not check it.
      text += static_cast<char>(key.character);
    } else {
      char code[16];
      std::snprintf(code, sizeof code, "<%02X:%02X>", key.character, key.scan);
      text += code;
    }
  }
  return text;
}

// Reads as a terminal's input may come, `size` bytes at a time.
void AddInPieces(KeyInput& input, std::string_view bytes, std::size_t size) {
  // `size` must not be 0, or the loop never ends; substr shortens the last piece. Expire is never
  // called between pieces, so an unfinished sequence waits for the next one.
  for (std::size_t at = 0; at < bytes.size(); at += size) input.Add(bytes.substr(at, size), kStart);
}

// Size 1 cuts inside every sequence, while 4096 holds each input of the tables that use it in a
// single read.
constexpr std::size_t kPieceSizes[] = {1, 2, 3, 5, 4096};

TEST(KeyInput, AnEscapeWaitsForTheDelayBeforeItIsTheEscapeKey) {
  KeyInput input{DecoderSettings{}};
  input.Add("\x1b", kStart);
  EXPECT_FALSE(input.Waiting());
  EXPECT_EQ(input.Deadline(), kStart + kEscapeDelay);
  input.Expire();
  EXPECT_EQ(Drain(input), std::vector<Keystroke>{kEscape});
  EXPECT_EQ(input.Deadline(), std::nullopt);
}

TEST(KeyInput, BytesWithinTheDelayCompleteTheSequence) {
  KeyInput input{DecoderSettings{}};
  input.Add("\x1b", kStart);
  // Add does not compare `now` with the old deadline. The two bytes join because Expire was not
  // called between them, and the lower-case p is not held back as ESC P would be.
  input.Add("p", kStart + std::chrono::milliseconds(3));
  EXPECT_EQ(Drain(input), std::vector<Keystroke>{kAltP});

  input.Add("\x1b[", kStart);
  input.Add("A", kStart);
  const std::vector<Keystroke> keys = Drain(input);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].scan, kUpScan);
  EXPECT_EQ(input.Deadline(), std::nullopt) << "nothing waits, so no timer";
}

TEST(KeyInput, OneReadMayHoldManyKeysAndDropsWhatIsNone) {
  KeyInput input{DecoderSettings{}};
  input.Add("ab\x1b[<0;5;3M\r", kStart);  // a mouse report among the keys
  const std::vector<Keystroke> keys = Drain(input);
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0].character, 'a');
  EXPECT_EQ(keys[1].character, 'b');
  EXPECT_EQ(keys[2].character, '\r');
  // The x is already decoded and queued, so this shows Clear dropping keystrokes and not just
  // bytes that wait.
  input.Add("x", kStart);
  input.Clear();
  EXPECT_FALSE(input.Waiting());
}

TEST(KeyInput, TypesOnlyThePastesFirstCharacters) {
  const std::string digits(100, '7');
  struct Row {
    const char* label;
    std::string input;
    std::string keys;
  };
  // In the tab row, a and b are typed, the tab stops the typing, cd is skipped up to the end
  // marker, and x is an ordinary key again. The 100 digits give 64 keys and 36 skipped bytes. In
  // the UTF-8 row the euro sign has no place in code page 437 and gives no key.
  const Row rows[] = {
      {"a short paste", "\x1b[200~42\x1b[201~x", "42x"},
      {"its first line", "\x1b[200~12 + 34\r\nrm -rf ~\r\n\x1b[201~x", "12 + 34x"},
      {"64 characters at most", "\x1b[200~" + digits + "\x1b[201~x", digits.substr(0, 64) + "x"},
      {"a tab ends them", "\x1b[200~ab\tcd\x1b[201~x", "abx"},
      {"so does an escape", "\x1b[200~ab\x1b[Acd\x1b[201~x", "abx"},
      {"not the end marker", "\x1b[200~a\x1b[202~b\x1b[201~x", "ax"},
      {"UTF-8, in code page 437 or not", "\x1b[200~\xc3\xa4\xe2\x82\xac\xc3\xa9\x1b[201~x",
       "<84:00><82:00>x"},
      {"an empty paste", "\x1b[200~\x1b[201~x", "x"},
      {"two pastes", "\x1b[200~a\rb\x1b[201~\x1b[200~c\x1b[201~", "ac"},
      {"keys around", "q\x1b[200~a\x1b[201~\x1b[A", "qa<E0:48>"},
      {"an end without its start", "a\x1b[201~b", "ab"},
      {"unbracketed, all typed", "12 + 34\r\nrm\r", "12 + 34<0D:1C><0A:24>rm<0D:1C>"},
  };
  for (const Row& row : rows) {
    for (const std::size_t size : kPieceSizes) {
      SCOPED_TRACE(std::string(row.label) + ", by " + std::to_string(size));
      KeyInput input{DecoderSettings{}};
      AddInPieces(input, row.input, size);
      EXPECT_EQ(Keys(input), row.keys);
      // A paste still open would leave the one-second deadline here, and leftover bytes the escape
      // delay.
      EXPECT_EQ(input.Deadline(), std::nullopt) << "nothing waits";
    }
  }
}

// Ten megabytes of paste, with escapes, line ends and UTF-8 in it, in reads
// of 64 KiB; the end marker is split between the last two.
TEST(KeyInput, SkipsALargePasteByItsEndMarker) {
  std::string paste = "\x1b[200~";
  while (paste.size() < (10u << 20)) paste += "line of text \x1b[A \xc3\xa4\r\n";
  paste += "\x1b[201~";
  KeyInput input{DecoderSettings{}};
  const std::string_view bytes = paste;
  // Holding back three bytes ends the head in ESC [ 2 and leaves 01~ for the last read.
  const std::string_view head = bytes.substr(0, bytes.size() - 3);
  for (std::size_t at = 0; at < head.size(); at += 1u << 16)
    input.Add(head.substr(at, 1u << 16), kStart);
  EXPECT_EQ(input.Deadline(), kStart + kRunGiveUp);
  input.Add(std::string(bytes.substr(head.size())) + "q", kStart);
  // The 13 characters before the first escape are typed, well under the limit of 64, and q follows
  // the paste.
  EXPECT_EQ(Keys(input), "line of text q");
  EXPECT_EQ(input.Deadline(), std::nullopt);
}

TEST(KeyInput, KeepsAnswersForTheApplicationInOrder) {
  const std::string_view answers[] = {
      "\x1b[?64;1;2;6;22c",      "\x1b]11;rgb:1e1e/1e1e/1e1e\x07",
      "\x1bP1$r0;1m\x1b\\",      "\x1b[12;40R",
      "\x1b_Gi=31;OK\x1b\\",     "\x1b[?2004;2$y",
      "\x1bP>|xterm(390)\x1b\\", "\x1b[?1u",
  };
  std::string input;
  std::string kept;
  // The letter before each answer shows that no answer swallows the key next to it: eight answers,
  // eight letters.
  for (const std::string_view answer : answers) {
    input += "a";
    input += answer;
    kept += answer;
  }
  for (const std::size_t size : kPieceSizes) {
    SCOPED_TRACE(size);
    KeyInput keys{DecoderSettings{}};
    AddInPieces(keys, input, size);
    EXPECT_EQ(Keys(keys), "aaaaaaaa");
    EXPECT_EQ(keys.TakeReplies(), kept);
    EXPECT_EQ(keys.TakeReplies(), "");
  }
}

// ESC P, ESC ] and ESC _ begin the control strings answers come in, so
// alone they wait for the escape delay before they are Alt keys.
TEST(KeyInput, AnAltKeyThatMayBeginAnAnswerWaitsForTheDelay) {
  struct Row {
    std::string_view key;
    std::string_view keys;
  };
  const Row rows[] = {{"\x1bP", "<00:19>"}, {"\x1b]", "<00:1B>"}, {"\x1b_", "<00:82>"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.key));
    KeyInput input{DecoderSettings{}};
    input.Add(row.key, kStart);
    EXPECT_FALSE(input.Waiting());
    EXPECT_EQ(input.Deadline(), kStart + kEscapeDelay);
    // Expire decodes with the input idle, which skips the check that held the two bytes back.
    input.Expire();
    EXPECT_EQ(Keys(input), row.keys);
  }
}

TEST(KeyInput, TellsAPositionReportFromF3ByTheReportsAwaited) {
  struct Row {
    int awaited;
    std::string_view input;
    std::string_view keys;
    std::string_view replies;
  };
  // With two awaited, the first two reports lower the count to 0 and the third, ESC [1;2R again,
  // is Shift+F3. In the fourth row the count stays at 1 past the ESC [?1;2c answer, so ESC [1;5R
  // is still a reply.
  const Row rows[] = {
      {0, "\x1b[1;2R", "<00:56>", ""},  // Shift+F3
      {1, "\x1b[1;2R\x1b[1;2R", "<00:56>", "\x1b[1;2R"},
      {2, "\x1b[1;2R\x1b[12;1R\x1b[1;2R", "<00:56>", "\x1b[1;2R\x1b[12;1R"},
      {1, "\x1b[?1;2c\x1b[1;5R", "", "\x1b[?1;2c\x1b[1;5R"},  // another answer counts not
      {0, "\x1b[30;1R", "", "\x1b[30;1R"},                    // a position no key sends
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.input));
    KeyInput input{DecoderSettings{}};
    // Must come before Add, which decodes at once using the count.
    input.ExpectPositionReports(row.awaited);
    input.Add(row.input, kStart);
    EXPECT_EQ(Keys(input), row.keys);
    EXPECT_EQ(input.TakeReplies(), row.replies);
  }
}

TEST(KeyInput, DropsAControlStringCutShortOrTooLong) {
  struct Row {
    const char* label;
    std::string input;
    std::string keys;
    std::string replies;
  };
  // The arrow that cuts a string short is still decoded as a key. A string over the limit loses
  // its text but is searched for its end all the same, so its bytes are not typed and x is.
  const Row rows[] = {
      {"cancelled", "\x1b]11;rgb\x18x", "x", ""},
      {"cut short by a key", "\x1b]11;rgb\x1b[Ax", "<E0:48>x", ""},
      {"too long", "\x1b]52;c;" + std::string(kLongestReply, 'A') + "\x07x", "x", ""},
      {"long, but not too long", "\x1b]52;c;" + std::string(1000, 'A') + "\x07x", "x",
       "\x1b]52;c;" + std::string(1000, 'A') + "\x07"},
  };
  for (const Row& row : rows) {
    // Even at three bytes a piece, the too long row takes about 350,000 calls of Add.
    for (const std::size_t size : {std::size_t{3}, std::size_t{4096}}) {
      SCOPED_TRACE(std::string(row.label) + ", by " + std::to_string(size));
      KeyInput input{DecoderSettings{}};
      AddInPieces(input, row.input, size);
      EXPECT_EQ(Keys(input), row.keys);
      EXPECT_EQ(input.TakeReplies(), row.replies);
    }
  }
}

// A paste or control string whose end never comes swallows keys only until
// the input has been quiet a while, or until the input changes hands.
TEST(KeyInput, GivesUpARunThatLostItsEnd) {
  for (const std::string_view start : {"\x1b[200~ab", "\x1b]11;rgb:"}) {
    SCOPED_TRACE(testing::PrintToString(start));
    KeyInput input{DecoderSettings{}};
    input.Add(start, kStart);
    input.Add("cd", kStart + std::chrono::milliseconds(400));
    // Each Add restarts the wait, so the deadline is 1400 ms after the start, not 1000.
    EXPECT_EQ(input.Deadline(), kStart + std::chrono::milliseconds(400) + kRunGiveUp);
    input.Expire();
    input.Add("x", kStart + std::chrono::seconds(2));
    // The paste had typed abcd before it was given up; in the control string cd was part of the
    // text and goes with it.
    EXPECT_EQ(Keys(input), start.starts_with("\x1b[200~") ? "abcdx" : "x");
    EXPECT_EQ(input.TakeReplies(), "");

    input.Add(start, kStart);
    // For the paste this also drops the a and b already queued, leaving y alone.
    input.Clear();
    input.Add("y", kStart);
    EXPECT_EQ(Keys(input), "y");
  }
}

TEST(KeyInput, DropsReportsSplitAcrossReads) {
  const std::string_view reports[] = {
      "\x1b[M !!",    "\x1b[M\xff\xff\xff", "\x1b[<35;120;40M",
      "\x1b[<0;5;3m", "\x1b[32;10;5M",      "\x1b[I",
      "\x1b[O",
  };
  for (const std::string_view report : reports) {
    SCOPED_TRACE(testing::PrintToString(report));
    KeyInput input{DecoderSettings{}};
    // Stops one byte short, so the report is still incomplete at every check of the deadline.
    for (std::size_t at = 0; at + 1 < report.size(); ++at) {
      input.Add(report.substr(at, 1), kStart);
      EXPECT_EQ(input.Deadline(), kStart + kEscapeDelay) << "within the escape delay";
    }
    input.Add(std::string(report.substr(report.size() - 1)) + "x", kStart);
    EXPECT_EQ(Keys(input), "x");
    EXPECT_EQ(input.Deadline(), std::nullopt);
  }
  KeyInput input{DecoderSettings{}};
  // In this mode C3 80 is one coordinate, so the report ends at the exclamation mark. Read as
  // single bytes, the report would end at 80 and the exclamation mark would be typed.
  input.FollowModes(KeyModes{.mouseTracking = 1000, .mouseEncoding = 1005});
  input.Add("\x1b[M \xc3\x80!x", kStart);
  EXPECT_EQ(Keys(input), "x");
}

}  // namespace
}  // namespace zcg::terminal

namespace zcg::terminal {
namespace {

// What follows the key the program took last is the application's once the
// wake ends: every byte of it as it came, however the reads cut it, and
// whatever it holds (keys, a paste, reports). Answers are kept apart.
TEST(KeyInput, LeavesWhatFollowsTheKeyTakenAsItCame) {
  struct Row {
    const char* label;
    std::string input;
    int taken;  // keys the program takes
    std::string follows;
    std::string replies;
  };
  const Row rows[] = {
      {"a line typed on", "\recho hi\r", 1, "echo hi\r", ""},
      {"keys in sequences", "\r\x1b[A\x1bOB\x1bp", 1, "\x1b[A\x1bOB\x1bp", ""},
      {"a paste", "\r\x1b[200~q\r\x1b[201~x", 1, "\x1b[200~q\r\x1b[201~x", ""},
      {"reports", "\r\x1b[I\x1b[<0;5;3M", 1, "\x1b[I\x1b[<0;5;3M", ""},
      {"a report before the key", "\x1b[<0;5;3M\rrest", 1, "rest", ""},
      {"an answer before, one after", "\x1b[?1;2c\rab\x1b[?6c", 1, "ab\x1b[?6c", "\x1b[?1;2c"},
      {"two keys taken", "ab\rcd", 3, "cd", ""},
      {"nothing after", "\r", 1, "", ""},
      {"nothing taken", "abc", 0, "abc", ""},
  };
  for (const Row& row : rows) {
    for (const std::size_t size : kPieceSizes) {
      SCOPED_TRACE(std::string(row.label) + ", by " + std::to_string(size));
      KeyInput input{DecoderSettings{}};
      AddInPieces(input, row.input, size);
      for (int i = 0; i < row.taken; ++i) ASSERT_TRUE(input.Pop());
      EXPECT_EQ(input.TakeReplies(), row.replies);
      EXPECT_EQ(input.TakeWhatFollows(), row.follows);
      EXPECT_EQ(input.TakeWhatFollows(), "") << "taken once";
      EXPECT_FALSE(input.Waiting());
    }
  }
}

// Under kitty's event reporting a key the program took is held until its
// release comes; keys decoded ahead of the program, which go to the
// application, are not the program's.
TEST(KeyInput, KnowsWhichKeysTheProgramTookAreStillHeld) {
  struct Row {
    const char* label;
    std::string input;
    int taken;
    std::vector<std::uint8_t> held;
  };
  constexpr std::uint8_t kEnterScan = 0x1C;
  const Row rows[] = {
      {"Up let go, Enter still down", "\x1b[57419u\x1b[57419;1:3u\x1b[13u", 2, {kEnterScan}},
      {"both let go", "\x1b[57419u\x1b[13u\x1b[57419;1:3u\x1b[13;1:3u", 2, {}},
      {"a key decoded ahead is the application's", "\x1b[13u\x1b[57419u", 1, {kEnterScan}},
      {"legacy keys send no release", "\x1b[A\r", 2, {kUpScan, kEnterScan}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    KeyInput input{DecoderSettings{}};
    input.Add(row.input, kStart);
    for (int i = 0; i < row.taken; ++i) ASSERT_TRUE(input.Pop());
    input.Waiting();
    EXPECT_EQ(input.TakeKeysHeld(), row.held);
    EXPECT_TRUE(input.TakeKeysHeld().empty()) << "taken once";
  }
}

// The input is idle from the escape delay's end only until more comes: an
// escape that comes after waits for its own delay.
TEST(KeyInput, InputIsIdleOnlyUntilMoreComes) {
  KeyInput input{DecoderSettings{}};
  input.Add("\x1b", kStart);
  input.Expire();
  input.Add("x\x1b", kStart + std::chrono::milliseconds(50));
  ASSERT_EQ(Keys(input), "<1B:01>x");
  EXPECT_EQ(input.Deadline(), kStart + std::chrono::milliseconds(50) + kEscapeDelay);
  input.Expire();
  EXPECT_EQ(Keys(input), "<1B:01>");
  EXPECT_EQ(input.Deadline(), std::nullopt);
}

// Where the program takes no text a paste is dropped whole and never acts as
// keys; the keys around it still do, and the next paste where text is taken
// types again.
TEST(KeyInput, DropsAPasteWholeWhereNoTextIsTaken) {
  for (const std::size_t size : kPieceSizes) {
    SCOPED_TRACE(size);
    KeyInput input{DecoderSettings{}};
    input.TypePastes(false);
    AddInPieces(input, "a\x1b[200~q\r" + std::string(5000, 'x') + "\x1b[201~b", size);
    EXPECT_EQ(Keys(input), "ab");
    EXPECT_TRUE(input.TakeDroppedPaste());
    EXPECT_FALSE(input.TakeDroppedPaste()) << "said once";
    input.TypePastes(true);
    input.Add("\x1b[200~h1f\x1b[201~", kStart);
    EXPECT_EQ(Keys(input), "h1f");
    EXPECT_FALSE(input.TakeDroppedPaste());
  }
}

}  // namespace
}  // namespace zcg::terminal
