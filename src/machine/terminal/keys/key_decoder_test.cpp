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
      "\x1b[1;5A",  "\x1b[24;3~",   "\x1b[27;3;112~", "\x1bOP",    "\x1b[[A",
      "\x1b\x1b[A", "\x1b\xc3\xa4", "\xe2\x94\x80",   "\x1b[M !!",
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
      {"\x1b[I", 3},               // focus in
      {"\x1b[Ox", 3},              // focus out
      {"\x1b[200~", 6},            // a paste marker
      {"\x1b[?1;2c", 7},           // a reply to a query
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

TEST(KeyDecoder, GivesUpOnASequenceWithoutEnd) {
  const std::string endless = "\x1b[" + std::string(100, '1');
  const DecodeResult got = Decode(endless);
  EXPECT_EQ(got.status, Decoded::kDropped);
  EXPECT_GT(got.consumed, 2u);
}

}  // namespace
}  // namespace zcg::terminal
