#include "machine/terminal/keys/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string_view>

#include "console/ports/scan_codes.h"

namespace zcg {

void PrintTo(const Keystroke& key, std::ostream* os) {
  char text[16];
  std::snprintf(text, sizeof text, "{%02X,%02X}", key.character, key.scan);
  *os << text;
}

}  // namespace zcg

namespace zcg::terminal {
namespace {

using namespace std::string_view_literals;

constexpr std::uint8_t kShift = shift::kLeftShift;
constexpr std::uint8_t kCtrl = shift::kCtrl;
constexpr std::uint8_t kAlt = shift::kAlt;
constexpr std::uint8_t kGrey = kCursorBlock;
constexpr std::uint8_t kDel = 0x7F;
constexpr std::uint8_t kCtrlH = 0x08;

DecodeResult Decode(std::string_view bytes, bool inputIdle = false,
                    std::uint8_t eraseCharacter = kDel) {
  return DecodeKey(bytes, inputIdle, DecoderSettings{eraseCharacter});
}

TEST(KeyDecoder, DecodesEachEncodingOfAKey) {
  struct Row {
    std::string_view bytes;
    Keystroke key;
    std::uint8_t shiftFlags = 0;
    std::uint8_t eraseCharacter = kDel;
  };
  const Row rows[] = {
      // Characters, with their key's scan code where the US layout has one.
      {"a", {'a', scan::kA}},
      {"A", {'A', scan::kA}, kShift},
      {"!", {'!', scan::k1}, kShift},
      {" ", {' ', scan::kSpace}},
      {"\xc3\xa4", {0x84, 0}},      // ä
      {"\xe2\x94\x80", {0xC4, 0}},  // ─
      {"\xc2\xa0", {0xFF, 0}},      // no-break space
      {"\xe2\x98\xba", {0x01, 0}},  // ☺ is a character, not Ctrl+A
      // Control bytes.
      {"\r", {0x0D, scan::kEnter}},
      {"\t", {0x09, scan::kTab}},
      {"\x7f", {0x08, scan::kBackspace}},
      {"\x08", {0x08, scan::kBackspace}, 0, kCtrlH},
      {"\x08", {0x08, scan::kH}, kCtrl},                  // erase is DEL: Ctrl+H
      {"\x7f", {0x7F, scan::kBackspace}, kCtrl, kCtrlH},  // erase is ^H: Ctrl+Backspace
      {"\x01", {0x01, scan::kA}, kCtrl},
      {"\x10", {0x10, scan::kP}, kCtrl},
      {"\n", {0x0A, scan::kJ}, kCtrl},
      {"\0"sv, {0x00, scan::k2}, kCtrl},
      {"\x1c", {0x1C, scan::kBackslash}, kCtrl},
      // Cursor keys: normal and application mode, modifiers, rxvt.
      {"\x1b[A", {kGrey, scan::kUp}},
      {"\x1bOA", {kGrey, scan::kUp}},
      {"\x1b[1;2B", {kGrey, scan::kDown}, kShift},
      {"\x1b[1;5A", {kGrey, scan::kCtrlUp}, kCtrl},
      {"\x1b[1;6C", {kGrey, scan::kCtrlRight}, kCtrl | kShift},
      {"\x1b[1;3D", {0, scan::kAltLeft}, kAlt},
      {"\x1b[1;9D", {0, scan::kAltLeft}, kAlt},  // xterm's Meta
      {"\x1b[a", {kGrey, scan::kUp}, kShift},
      {"\x1bOd", {kGrey, scan::kCtrlLeft}, kCtrl},
      {"\x1b[Z", {0, scan::kTab}, kShift},
      // The editing keys.
      {"\x1b[H", {kGrey, scan::kHome}},
      {"\x1b[1~", {kGrey, scan::kHome}},
      {"\x1b[7~", {kGrey, scan::kHome}},
      {"\x1bOF", {kGrey, scan::kEnd}},
      {"\x1b[4~", {kGrey, scan::kEnd}},
      {"\x1b[1;5F", {kGrey, scan::kCtrlEnd}, kCtrl},
      {"\x1b[2~", {kGrey, scan::kInsert}},
      {"\x1b[3~", {kGrey, scan::kDelete}},
      {"\x1b[3;5~", {kGrey, scan::kCtrlDelete}, kCtrl},
      {"\x1b[3$", {kGrey, scan::kDelete}, kShift},
      {"\x1b[5~", {kGrey, scan::kPageUp}},
      {"\x1b[5;3~", {0, scan::kAltPageUp}, kAlt},
      {"\x1b[5^", {kGrey, scan::kCtrlPageUp}, kCtrl},
      {"\x1b[6;5~", {kGrey, scan::kCtrlPageDown}, kCtrl},
      // Function keys.
      {"\x1bOP", {0, scan::kF1}},
      {"\x1b[11~", {0, scan::kF1}},
      {"\x1b[[A", {0, scan::kF1}},
      {"\x1b[1;2P", {0, scan::kShiftF1}, kShift},
      {"\x1b[1;5P", {0, scan::kCtrlF1}, kCtrl},
      {"\x1b[1;3P", {0, scan::kAltF1}, kAlt},
      {"\x1b[11^", {0, scan::kCtrlF1}, kCtrl},
      {"\x1bO5Q", {0, scan::kCtrlF2}, kCtrl},
      {"\x1b[13~", {0, scan::kF3}},
      {"\x1b[1;2R", {0, scan::kShiftF3}, kShift},
      {"\x1b[[E", {0, scan::kF5}},
      {"\x1b[15;2~", {0, scan::kShiftF5}, kShift},
      {"\x1b[21~", {0, scan::kF10}},
      {"\x1b[23~", {0, scan::kF11}},
      {"\x1b[24~", {0, scan::kF12}},
      {"\x1b[23;2~", {0, scan::kShiftF11}, kShift},
      {"\x1b[24;5~", {0, scan::kCtrlF12}, kCtrl},
      {"\x1b[24;3~", {0, scan::kAltF12}, kAlt},
      // The numeric pad.
      {"\x1b[E", {0, scan::kKeypad5}},
      {"\x1b[G", {0, scan::kKeypad5}},
      {"\x1bOM", {0x0D, scan::kKeypadEnhanced}},
      {"\x1bOo", {'/', scan::kKeypadEnhanced}},
      {"\x1bOp", {'0', scan::kKeypad0}},
      // Esc-prefixed meta.
      {"\x1bp", {0, scan::kP}, kAlt},
      {"\x1bP", {0, scan::kP}, kAlt | kShift},
      {"\x1b\x10", {0, scan::kP}, kAlt | kCtrl},
      {"\x1b\x31", {0, scan::kAlt1}, kAlt},  // ESC 1
      {"\x1b\x30", {0, scan::kAlt0}, kAlt},  // ESC 0
      {"\x1b-", {0, scan::kAltMinus}, kAlt},
      {"\x1b\x7f", {0, scan::kBackspace}, kAlt},
      {"\x1b\r", {0, scan::kEnter}, kAlt},
      {"\x1b\t", {0, scan::kAltTab}, kAlt},
      {"\x1b\xc3\xa4", {0x84, 0}, kAlt},
      // Esc Esc before a sequence: Alt with that key.
      {"\x1b\x1b[A", {0, scan::kAltUp}, kAlt},
      {"\x1b\x1bOP", {0, scan::kAltF1}, kAlt},
      {"\x1b\x1b[5~", {0, scan::kAltPageUp}, kAlt},
      // CSI u (fixterms, kitty, foot) and xterm's modifyOtherKeys.
      {"\x1b[112;3u", {0, scan::kP}, kAlt},
      {"\x1b[80;4u", {0, scan::kP}, kAlt | kShift},
      {"\x1b[112:80;4:1u", {0, scan::kP}, kAlt | kShift},
      {"\x1b[97;5u", {0x01, scan::kA}, kCtrl},
      {"\x1b[49;3u", {0, scan::kAlt1}, kAlt},
      {"\x1b[13u", {0x0D, scan::kEnter}},
      {"\x1b[27u", {0x1B, scan::kEscape}},
      {"\x1b[127;3u", {0, scan::kBackspace}, kAlt},
      {"\x1b[9;5u", {0, scan::kCtrlTab}, kCtrl},
      {"\x1b[97;65u", {'a', scan::kA}, shift::kCapsLock},
      {"\x1b[228u", {0x84, 0}},  // ä
      {"\x1b[27;3;112~", {0, scan::kP}, kAlt},
      {"\x1b[27;5;97~", {0x01, scan::kA}, kCtrl},
      {"\x1b[27;5;13~", {0x0A, scan::kEnter}, kCtrl},
      {"\x1b[27;2;9~", {0, scan::kTab}, kShift},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.bytes));
    const DecodeResult got = Decode(row.bytes, false, row.eraseCharacter);
    EXPECT_EQ(got.status, Decoded::kKey);
    EXPECT_EQ(got.consumed, row.bytes.size());
    EXPECT_EQ(got.key, row.key);
    EXPECT_EQ(got.shiftFlags, row.shiftFlags);
  }
}

TEST(KeyDecoder, WaitsForTheRestOfASplitSequence) {
  const std::string_view sequences[] = {
      "\x1b[1;5A",
      "\x1b[24;3~",
      "\x1b[27;3;112~",
      "\x1bOP",
      "\x1b[[A",
      "\x1b\x1b[A",
      "\x1b\xc3\xa4",
      "\xe2\x94\x80",
      "\x1b[M !!",
      // Reports and answers, which a read may cut anywhere too.
      "\x1b[<35;120;40M",
      "\x1b[32;10;5M",
      "\x1b[?2004;1$y",
      "\x1b[4;2$y",
      "\x1b[112;3:3u",
      "\x1b[?65;1;2;6;9;15;16;17;18;21;22;28;29c",
  };
  for (const std::string_view whole : sequences) {
    for (std::size_t split = 1; split < whole.size(); ++split) {
      SCOPED_TRACE(testing::PrintToString(whole.substr(0, split)));
      const DecodeResult first = Decode(whole.substr(0, split));
      EXPECT_EQ(first.status, Decoded::kNeedMore);
      EXPECT_EQ(first.consumed, 0u);
    }
    SCOPED_TRACE(testing::PrintToString(whole));
    const DecodeResult second = Decode(whole);
    EXPECT_NE(second.status, Decoded::kNeedMore);
    EXPECT_EQ(second.consumed, whole.size());
  }
}

TEST(KeyDecoder, TellsALoneEscapeByTheIdleInput) {
  struct Row {
    std::string_view bytes;
    bool inputIdle;
    Decoded status;
    std::size_t consumed;
    Keystroke key;
    std::uint8_t shiftFlags;
  };
  const Row rows[] = {
      {"\x1b", false, Decoded::kNeedMore, 0, {}, 0},
      {"\x1b", true, Decoded::kKey, 1, {0x1B, scan::kEscape}, 0},
      {"\x1b\x1b", false, Decoded::kNeedMore, 0, {}, 0},
      {"\x1b\x1b", true, Decoded::kKey, 2, {0, scan::kEscape}, kAlt},
      {"\x1b[", true, Decoded::kKey, 2, {0, scan::kLeftBracket}, kAlt},
      {"\x1bO", true, Decoded::kKey, 2, {0, scan::kO}, kAlt | kShift},
      {"\x1b[1;5", true, Decoded::kDropped, 5, {}, 0},  // a sequence that lost its end
      {"\xc3", true, Decoded::kDropped, 1, {}, 0},
      {"\x1bp", true, Decoded::kKey, 2, {0, scan::kP}, kAlt},  // within the delay: Alt+P
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.bytes) + (row.inputIdle ? " idle" : " busy"));
    const DecodeResult got = Decode(row.bytes, row.inputIdle);
    EXPECT_EQ(got.status, row.status);
    EXPECT_EQ(got.consumed, row.consumed);
    if (row.status == Decoded::kKey) {
      EXPECT_EQ(got.key, row.key);
      EXPECT_EQ(got.shiftFlags, row.shiftFlags);
    }
  }
}

TEST(KeyDecoder, TakesOnlyTheFirstOfSeveralKeys) {
  struct Row {
    std::string_view bytes;
    std::size_t consumed;
    Keystroke key;
  };
  const Row rows[] = {
      {"ab", 1, {'a', scan::kA}},
      {"\r\n", 1, {0x0D, scan::kEnter}},
      {"\xc3\xa4x", 2, {0x84, 0}},
      {"\x1b[A\x1b[B", 3, {kGrey, scan::kUp}},
      {"\x1b[1;5Ax", 6, {kGrey, scan::kCtrlUp}},
      {"\x1bpq", 2, {0, scan::kP}},
      {"\x1b\x1bx", 2, {0, scan::kEscape}},       // Alt+Esc, then x
      {"\x1b[\x01", 2, {0, scan::kLeftBracket}},  // Alt+[, then Ctrl+A
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.bytes));
    const DecodeResult got = Decode(row.bytes);
    EXPECT_EQ(got.status, Decoded::kKey);
    EXPECT_EQ(got.consumed, row.consumed);
    EXPECT_EQ(got.key, row.key);
  }
}

TEST(KeyDecoder, DropsReportsUnknownSequencesAndMissingCharacters) {
  struct Row {
    std::string_view bytes;
    std::size_t consumed;
  };
  const Row rows[] = {
      {"\x1b[M !!", 6},            // X10 mouse
      {"\x1b[M\x1b\x1b\x1bx", 6},  // ... whose bytes are raw
      {"\x1b[<0;10;5M", 10},       // SGR mouse press
      {"\x1b[<0;10;5mx", 10},      // ... and release
      {"\x1b[M\xc3\xa4!x", 6},     // ... some past 127
      {"\x1b[32;10;5M", 10},       // urxvt mouse
      {"\x1b[<64;300;90M", 13},    // SGR wheel, far out
      {"\x1b[I", 3},               // focus in
      {"\x1b[Ox", 3},              // focus out
      {"\x1b[99~", 5},
      {"\x1b[1;5X", 6},
      {"\x1b[112;3:3u", 10},  // a key's release
      {"\x1b[1\x01", 3},      // cut short by a control byte
      {"\xe2\x82\xac", 3},    // €, which code page 437 lacks
      {"\x1b\xe2\x82\xac", 4},
      {"\x1b[8364u", 7},
      {"\xff", 1},
      {"\xf0p", 1},         // an 8-bit meta byte is no UTF-8
      {"\xed\xa0\x80", 1},  // a surrogate
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.bytes));
    const DecodeResult got = Decode(row.bytes);
    EXPECT_EQ(got.status, Decoded::kDropped);
    EXPECT_EQ(got.consumed, row.consumed);
  }
}

// Whatever modes the application left: application cursor keys and keypad,
// xterm's modifier parameter, modifyOtherKeys, and kitty's CSI u with its
// modifiers, event types, alternate keys, associated text and keypad codes.
TEST(KeyDecoder, DecodesTheFormsOfEveryKeyMode) {
  struct Row {
    std::string_view bytes;
    Keystroke key;
    std::uint8_t shiftFlags = 0;
    KeyEvent event = KeyEvent::kPress;
  };
  const Row rows[] = {
      // Application cursor keys (DECCKM).
      {"\x1bOA", {kGrey, scan::kUp}},
      {"\x1bOB", {kGrey, scan::kDown}},
      {"\x1bOC", {kGrey, scan::kRight}},
      {"\x1bOD", {kGrey, scan::kLeft}},
      {"\x1bOH", {kGrey, scan::kHome}},
      {"\x1bOF", {kGrey, scan::kEnd}},
      {"\x1bOE", {0, scan::kKeypad5}},
      // The application keypad (DECKPAM), with a modifier as xterm puts it.
      {"\x1bOp", {'0', scan::kKeypad0}},
      {"\x1bOq", {'1', scan::kKeypad1}},
      {"\x1bOr", {'2', scan::kKeypad2}},
      {"\x1bOs", {'3', scan::kKeypad3}},
      {"\x1bOt", {'4', scan::kKeypad4}},
      {"\x1bOu", {'5', scan::kKeypad5}},
      {"\x1bOv", {'6', scan::kKeypad6}},
      {"\x1bOw", {'7', scan::kKeypad7}},
      {"\x1bOx", {'8', scan::kKeypad8}},
      {"\x1bOy", {'9', scan::kKeypad9}},
      {"\x1bOn", {'.', scan::kKeypadPeriod}},
      {"\x1bOM", {0x0D, scan::kKeypadEnhanced}},
      {"\x1bOj", {'*', scan::kKeypadStar}},
      {"\x1bOk", {'+', scan::kKeypadPlus}},
      {"\x1bOl", {'+', scan::kKeypadPlus}},
      {"\x1bOm", {'-', scan::kKeypadMinus}},
      {"\x1bOo", {'/', scan::kKeypadEnhanced}},
      {"\x1bO5k", {0, scan::kCtrlKeypadPlus}, kCtrl},
      {"\x1bO3M", {0, scan::kAltKeypadEnter}, kAlt},
      {"\x1bO5M", {0x0A, scan::kKeypadEnhanced}, kCtrl},
      // CSI 1 ; m with each modifier.
      {"\x1b[1;2A", {kGrey, scan::kUp}, kShift},
      {"\x1b[1;3A", {0, scan::kAltUp}, kAlt},
      {"\x1b[1;4A", {0, scan::kAltUp}, kAlt | kShift},
      {"\x1b[1;5A", {kGrey, scan::kCtrlUp}, kCtrl},
      {"\x1b[1;6A", {kGrey, scan::kCtrlUp}, kCtrl | kShift},
      {"\x1b[1;7A", {0, scan::kAltUp}, kCtrl | kAlt},
      {"\x1b[1;8A", {0, scan::kAltUp}, kCtrl | kAlt | kShift},
      {"\x1b[1;5B", {kGrey, scan::kCtrlDown}, kCtrl},
      {"\x1b[1;3C", {0, scan::kAltRight}, kAlt},
      {"\x1b[1;5H", {kGrey, scan::kCtrlHome}, kCtrl},
      {"\x1b[1;3F", {0, scan::kAltEnd}, kAlt},
      {"\x1b[1;5E", {0, scan::kCtrlKeypad5}, kCtrl},
      {"\x1b[1;5S", {0, scan::kCtrlF4}, kCtrl},
      {"\x1b[1;6Q", {0, scan::kCtrlF2}, kCtrl | kShift},
      // xterm's modifyOtherKeys.
      {"\x1b[27;6;65~", {0x01, scan::kA}, kCtrl | kShift},
      {"\x1b[27;2;13~", {0x0D, scan::kEnter}, kShift},
      {"\x1b[27;5;9~", {0, scan::kCtrlTab}, kCtrl},
      {"\x1b[27;3;27~", {0, scan::kEscape}, kAlt},
      {"\x1b[27;5;49~", {'1', scan::k1}, kCtrl},  // the BIOS has no Ctrl+1
      {"\x1b[27;4;33~", {0, scan::kAlt1}, kAlt | kShift},
      // CSI u: event types, alternate keys, associated text.
      {"\x1b[97;5:1u", {0x01, scan::kA}, kCtrl},
      {"\x1b[97;5:2u", {0x01, scan::kA}, kCtrl, KeyEvent::kRepeat},
      {"\x1b[97:65;2u", {'A', scan::kA}, kShift},
      {"\x1b[97:65:97;4:2u", {0, scan::kA}, kAlt | kShift, KeyEvent::kRepeat},
      {"\x1b[97;;97u", {'a', scan::kA}},
      {"\x1b[97;2;65u", {'A', scan::kA}, kShift},
      {"\x1b[13;1:2u", {0x0D, scan::kEnter}, 0, KeyEvent::kRepeat},
      {"\x1b[1;1:1A", {kGrey, scan::kUp}},
      {"\x1b[1;5:2A", {kGrey, scan::kCtrlUp}, kCtrl, KeyEvent::kRepeat},
      {"\x1b[5;1:2~", {kGrey, scan::kPageUp}, 0, KeyEvent::kRepeat},
      {"\x1b[15;3:1~", {0, scan::kAltF5}, kAlt},
      // Kitty's numeric pad, told apart from the keys it shares codes with.
      {"\x1b[57399u", {'0', scan::kKeypad0}},
      {"\x1b[57408u", {'9', scan::kKeypad9}},
      {"\x1b[57409u", {'.', scan::kKeypadPeriod}},
      {"\x1b[57410u", {'/', scan::kKeypadEnhanced}},
      {"\x1b[57411u", {'*', scan::kKeypadStar}},
      {"\x1b[57412u", {'-', scan::kKeypadMinus}},
      {"\x1b[57413;5u", {0, scan::kCtrlKeypadPlus}, kCtrl},
      {"\x1b[57414u", {0x0D, scan::kKeypadEnhanced}},
      {"\x1b[57419;5u", {kGrey, scan::kCtrlUp}, kCtrl},
      {"\x1b[57421u", {kGrey, scan::kPageUp}},
      {"\x1b[57426;3u", {0, scan::kAltDelete}, kAlt},
      {"\x1b[57427u", {0, scan::kKeypad5}},
      {"\x1b[57403;129u", {'4', scan::kKeypad4}, shift::kNumLock},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.bytes));
    const DecodeResult got = Decode(row.bytes);
    EXPECT_EQ(got.status, Decoded::kKey);
    EXPECT_EQ(got.consumed, row.bytes.size());
    EXPECT_EQ(got.key, row.key);
    EXPECT_EQ(got.shiftFlags, row.shiftFlags);
    EXPECT_EQ(got.event, row.event);
  }
}

// A release is no keystroke, but it names its key as its press did, so that
// the two can be matched whichever shift keys were let go first.
TEST(KeyDecoder, DropsAReleaseButNamesItsKey) {
  struct Row {
    std::string_view press;
    std::string_view release;
  };
  const Row rows[] = {
      {"\x1b[112;3u", "\x1b[112;3:3u"},   {"\x1b[112;3u", "\x1b[112;1:3u"},
      {"\x1b[80;4u", "\x1b[112:80;1:3u"}, {"\x1bp", "\x1b[112;1:3u"},
      {"\x1b[1;3P", "\x1b[1;1:3P"},       {"\x1b[1;5A", "\x1b[1;5:3A"},
      {"\x1b[24;3~", "\x1b[24;1:3~"},     {"\x1b[13u", "\x1b[13;1:3u"},
      {"\x1b[57399u", "\x1b[57399;1:3u"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.release));
    const DecodeResult press = Decode(row.press);
    const DecodeResult release = Decode(row.release);
    EXPECT_EQ(release.status, Decoded::kDropped);
    EXPECT_EQ(release.consumed, row.release.size());
    EXPECT_EQ(release.event, KeyEvent::kRelease);
    EXPECT_NE(release.keyScan, 0);
    EXPECT_EQ(release.keyScan, press.keyScan);
  }
  EXPECT_NE(Decode("\x1b[113;1:3u").keyScan, Decode("\x1bp").keyScan);
}

// The terminal's answers to the application's queries are the
// application's; each is told from a key by its form, and a position report
// from F3 with modifiers by whether one is awaited.
TEST(KeyDecoder, TellsAnswersAndPastesFromKeys) {
  constexpr std::size_t kWhole = SIZE_MAX;
  struct Row {
    std::string_view bytes;
    Decoded status;
    std::size_t consumed = kWhole;
    bool positionAwaited = false;
  };
  const Row rows[] = {
      {"\x1b[?1;2c", Decoded::kReply},  // device attributes
      {"\x1b[?65;1;2;6;9;15;16;17;18;21;22;28;29c", Decoded::kReply},
      {"\x1b[>41;390;0c", Decoded::kReply},
      {"\x1b[?2004;1$yx", Decoded::kReply, 11},  // DECRPM
      {"\x1b[4;2$y", Decoded::kReply},           // ... of an ANSI mode
      {"\x1b[0n", Decoded::kReply},              // status
      {"\x1b[?997;1n", Decoded::kReply},
      {"\x1b[?15u", Decoded::kReply},   // kitty's keyboard flags
      {"\x1b[>4;2m", Decoded::kReply},  // XTQMODKEYS
      {"\x1b[8;50;132t", Decoded::kReply},
      {"\x1b[2;1;1;112;112;1;0x", Decoded::kReply},
      {"\x1b[12;40R", Decoded::kReply},  // a position no key sends
      {"\x1b[?12;40;1R", Decoded::kReply},
      {"\x1b[1;2R", Decoded::kReply, kWhole, true},
      {"\x1b[1;2R", Decoded::kKey},                      // Shift+F3
      {"\x1b[1;2:3R", Decoded::kDropped, kWhole, true},  // a release, not a position
      {"\x1b[5$y", Decoded::kKey, 4},                    // rxvt's Shift+PgUp, not DECRPM
      {"\x1b\x1b[?1;2c", Decoded::kKey, 1},              // Escape, pressed just before
      {"\x1b[200~", Decoded::kPasteStart},
      {"\x1b\x1b[200~", Decoded::kKey, 1},
      {"\x1b[201~", Decoded::kDropped},  // a paste's end, without its start
      // Control strings: their introducer; the rest is read by its end.
      {"\x1bP1$r0m\x1b\\", Decoded::kStringStart, 2},
      {"\x1bP>|xterm(390)\x1b\\", Decoded::kStringStart, 2},
      {"\x1bP!|00000000\x1b\\", Decoded::kStringStart, 2},
      {"\x1b]11;rgb:0000/0000/0000\x07", Decoded::kStringStart, 2},
      {"\x1b]lwindow title\x1b\\", Decoded::kStringStart, 2},
      {"\x1b_Gi=31;OK\x1b\\", Decoded::kStringStart, 2},
      {"\x1b\x1bP1$r0m\x1b\\", Decoded::kKey, 1},
      // ... and the same introducers as the Alt keys they are alone.
      {"\x1bP", Decoded::kKey},
      {"\x1bPq", Decoded::kKey, 2},
      {"\x1b]", Decoded::kKey},
      {"\x1b_", Decoded::kKey},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.bytes) + (row.positionAwaited ? " awaited" : ""));
    const DecodeResult got =
        DecodeKey(row.bytes, false, DecoderSettings{.positionReportAwaited = row.positionAwaited});
    EXPECT_EQ(got.status, row.status);
    EXPECT_EQ(got.consumed, row.consumed == kWhole ? row.bytes.size() : row.consumed);
  }
}

// With ?1005 the values past 95 take two bytes each; without, every value
// is one raw byte, whatever it looks like.
TEST(KeyDecoder, FramesAnX10MouseReportByItsEncoding) {
  struct Row {
    std::string_view bytes;
    bool utf8;
    std::size_t consumed;
  };
  const Row rows[] = {
      {"\x1b[M !!x", true, 6},
      {"\x1b[M \xc3\x80!x", true, 7},
      {"\x1b[M\xc2\x80\xc3\x80\xc4\x80x", true, 9},
      {"\x1b[M \xc3\x80!x", false, 6},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.bytes) + (row.utf8 ? " utf8" : ""));
    const DecoderSettings settings{.mouseUtf8 = row.utf8};
    for (std::size_t split = 1; split < row.consumed; ++split)
      EXPECT_EQ(DecodeKey(row.bytes.substr(0, split), false, settings).status, Decoded::kNeedMore);
    const DecodeResult got = DecodeKey(row.bytes, false, settings);
    EXPECT_EQ(got.status, Decoded::kDropped);
    EXPECT_EQ(got.consumed, row.consumed);
  }
}

TEST(KeyDecoder, GivesUpOnASequenceWithoutEnd) {
  const std::string endless = "\x1b[" + std::string(100, '1');
  const DecodeResult got = Decode(endless);
  EXPECT_EQ(got.status, Decoded::kDropped);
  EXPECT_GT(got.consumed, 2u);
}

}  // namespace
}  // namespace zcg::terminal
