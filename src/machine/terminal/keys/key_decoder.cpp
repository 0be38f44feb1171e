#include "machine/terminal/keys/key_decoder.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "console/ports/code_page_437.h"
#include "machine/terminal/keys/pc_keys.h"

// Terminal keys arrive as single bytes, UTF-8 characters, or control
// sequences (ECMA-48 5.4: an introducer, parameter bytes, a final byte).
// A sequence is reduced to its bare form, with the modifier parameter taken
// out ("CSI 1;5A" is "CSI A" with Ctrl), which one table maps to a key of
// the PC keyboard; the keyboard's own table then gives the BIOS keystroke.
// Byte forms follow xterm's ctlseqs ("PC-Style Function Keys"), with the
// rxvt and linux console forms and the CSI u / modifyOtherKeys forms that
// xterm, kitty, foot and tmux send for modified characters.
//
// The real terminal stays in whatever key modes the application left while
// the program is awake, so every mode's form is read, and so are the
// reports those modes bring (mouse, focus) and the answers to queries the
// application sent just before the wake, which are told apart from keys by
// their form and kept for it.
namespace zcg::terminal {
namespace {

constexpr char kEsc = '\x1b';
constexpr std::string_view kCsi = "\x1b[";
constexpr std::string_view kSs3 = "\x1bO";
constexpr std::string_view kLinuxFunctionKey = "\x1b[[";

// No key sends more than a few dozen bytes, nor does any answer but a
// control string (which is read apart): the longest, the device attributes,
// list a dozen or two numbers. A longer unfinished sequence is garbage, and
// the bound keeps a caller that holds NeedMore bytes from holding without end.
constexpr std::size_t kLongestSequence = 96;

constexpr std::uint8_t kShift = shift::kLeftShift;
constexpr std::uint8_t kCtrl = shift::kCtrl;
constexpr std::uint8_t kAlt = shift::kAlt;

struct Sequence {
  std::string_view bytes;  // single bytes, or a sequence without its modifier parameter
  PcKey key;
  std::uint8_t shiftFlags = 0;
};

constexpr Sequence kSequences[] = {
    {"\r", PcKey::kEnter},
    {"\t", PcKey::kTab},
    {"\x7f", PcKey::kBackspace, kCtrl},  // when the erase character is ^H
    {"\x1b[Z", PcKey::kTab, kShift},     // ECMA-48 CBT, back-tab
    // Cursor keys: CSI in normal cursor-key mode, SS3 in application mode.
    {"\x1b[A", PcKey::kUp},
    {"\x1b[B", PcKey::kDown},
    {"\x1b[C", PcKey::kRight},
    {"\x1b[D", PcKey::kLeft},
    {"\x1b[H", PcKey::kHome},
    {"\x1b[F", PcKey::kEnd},
    {"\x1b[E", PcKey::kKeypadCenter},
    {"\x1bOA", PcKey::kUp},
    {"\x1bOB", PcKey::kDown},
    {"\x1bOC", PcKey::kRight},
    {"\x1bOD", PcKey::kLeft},
    {"\x1bOH", PcKey::kHome},
    {"\x1bOF", PcKey::kEnd},
    {"\x1bOE", PcKey::kKeypadCenter},
    // The editing keypad, VT220 style; 7 and 8 are rxvt's Home and End.
    {"\x1b[1~", PcKey::kHome},
    {"\x1b[2~", PcKey::kInsert},
    {"\x1b[3~", PcKey::kDelete},
    {"\x1b[4~", PcKey::kEnd},
    {"\x1b[5~", PcKey::kPageUp},
    {"\x1b[6~", PcKey::kPageDown},
    {"\x1b[7~", PcKey::kHome},
    {"\x1b[8~", PcKey::kEnd},
    // F1-F4 are SS3 alone and CSI once modified (CSI 1;2P); 11~-15~ are the
    // VT220 / rxvt forms, which kitty also sends for F3.
    {"\x1bOP", PcKey::kF1},
    {"\x1bOQ", PcKey::kF2},
    {"\x1bOR", PcKey::kF3},
    {"\x1bOS", PcKey::kF4},
    {"\x1b[P", PcKey::kF1},
    {"\x1b[Q", PcKey::kF2},
    {"\x1b[R", PcKey::kF3},
    {"\x1b[S", PcKey::kF4},
    {"\x1b[11~", PcKey::kF1},
    {"\x1b[12~", PcKey::kF2},
    {"\x1b[13~", PcKey::kF3},
    {"\x1b[14~", PcKey::kF4},
    {"\x1b[15~", PcKey::kF5},
    {"\x1b[17~", PcKey::kF6},
    {"\x1b[18~", PcKey::kF7},
    {"\x1b[19~", PcKey::kF8},
    {"\x1b[20~", PcKey::kF9},
    {"\x1b[21~", PcKey::kF10},
    {"\x1b[23~", PcKey::kF11},
    {"\x1b[24~", PcKey::kF12},
    // The linux console: F1-F5, and the numeric pad's 5.
    {"\x1b[[A", PcKey::kF1},
    {"\x1b[[B", PcKey::kF2},
    {"\x1b[[C", PcKey::kF3},
    {"\x1b[[D", PcKey::kF4},
    {"\x1b[[E", PcKey::kF5},
    {"\x1b[G", PcKey::kKeypadCenter},
    // rxvt's modified arrows: Shift as CSI a-d, Ctrl as SS3 a-d.
    {"\x1b[a", PcKey::kUp, kShift},
    {"\x1b[b", PcKey::kDown, kShift},
    {"\x1b[c", PcKey::kRight, kShift},
    {"\x1b[d", PcKey::kLeft, kShift},
    {"\x1bOa", PcKey::kUp, kCtrl},
    {"\x1bOb", PcKey::kDown, kCtrl},
    {"\x1bOc", PcKey::kRight, kCtrl},
    {"\x1bOd", PcKey::kLeft, kCtrl},
    // The numeric pad in keypad application mode (DECKPAM).
    {"\x1bOM", PcKey::kKeypadEnter},
    {"\x1bOj", PcKey::kKeypadStar},
    {"\x1bOk", PcKey::kKeypadPlus},
    {"\x1bOl", PcKey::kKeypadPlus},  // the VT220's comma: the linux console's plus
    {"\x1bOm", PcKey::kKeypadMinus},
    {"\x1bOn", PcKey::kKeypadPeriod},
    {"\x1bOo", PcKey::kKeypadSlash},
    {"\x1bOp", PcKey::kKeypad0},
    {"\x1bOq", PcKey::kKeypad1},
    {"\x1bOr", PcKey::kKeypad2},
    {"\x1bOs", PcKey::kKeypad3},
    {"\x1bOt", PcKey::kKeypad4},
    {"\x1bOu", PcKey::kKeypad5},
    {"\x1bOv", PcKey::kKeypad6},
    {"\x1bOw", PcKey::kKeypad7},
    {"\x1bOx", PcKey::kKeypad8},
    {"\x1bOy", PcKey::kKeypad9},
};

// The keys CSI u and modifyOtherKeys report by a control code.
struct ControlCodeKey {
  unsigned codePoint;
  PcKey key;
};

constexpr ControlCodeKey kControlCodeKeys[] = {
    {0x08, PcKey::kBackspace}, {0x09, PcKey::kTab},       {0x0D, PcKey::kEnter},
    {0x1B, PcKey::kEscape},    {0x7F, PcKey::kBackspace},
};

// Kitty reports the numeric pad apart from the keys it shares codes with,
// by numbers of the private use area (its "functional key definitions").
// KP_EQUAL and KP_SEPARATOR have no key on the PC's pad, nor have the lock,
// media and modifier keys (whose own presses come with "report all keys"):
// those fall through to dropped characters.
struct FunctionalKey {
  unsigned code;
  PcKey key;
};

constexpr FunctionalKey kKittyKeypad[] = {
    {57399, PcKey::kKeypad0},     {57400, PcKey::kKeypad1},      {57401, PcKey::kKeypad2},
    {57402, PcKey::kKeypad3},     {57403, PcKey::kKeypad4},      {57404, PcKey::kKeypad5},
    {57405, PcKey::kKeypad6},     {57406, PcKey::kKeypad7},      {57407, PcKey::kKeypad8},
    {57408, PcKey::kKeypad9},     {57409, PcKey::kKeypadPeriod}, {57410, PcKey::kKeypadSlash},
    {57411, PcKey::kKeypadStar},  {57412, PcKey::kKeypadMinus},  {57413, PcKey::kKeypadPlus},
    {57414, PcKey::kKeypadEnter}, {57417, PcKey::kLeft},         {57418, PcKey::kRight},
    {57419, PcKey::kUp},          {57420, PcKey::kDown},         {57421, PcKey::kPageUp},
    {57422, PcKey::kPageDown},    {57423, PcKey::kHome},         {57424, PcKey::kEnd},
    {57425, PcKey::kInsert},      {57426, PcKey::kDelete},       {57427, PcKey::kKeypadCenter},
};

// A key on its way to the BIOS keystroke.
struct Decoding {
  Decoded status = Decoded::kNeedMore;
  std::size_t consumed = 0;
  KeyPress press{};  // for a release too, which names its key
  KeyEvent event = KeyEvent::kPress;
};

Decoding NeedMore() { return {}; }
Decoding Dropped(std::size_t length) { return {Decoded::kDropped, length, {}}; }
Decoding Key(std::size_t length, KeyPress press) { return {Decoded::kKey, length, press}; }
Decoding Other(Decoded status, std::size_t length) { return {status, length, {}}; }

// An ESC in front of what `decoding` read: the meta prefix.
Decoding WithAlt(Decoding decoding) {
  if (decoding.status == Decoded::kNeedMore) return decoding;
  ++decoding.consumed;
  decoding.press.shiftFlags |= kAlt;
  return decoding;
}

// Kitty's event type, from the modifier field's sub-parameter: a repeat is
// a keystroke, as the BIOS's typematic repeat is one, so holding a key in
// the program does what it does on the PC; a release is no keystroke.
Decoding WithEvent(Decoding decoding, unsigned eventType) {
  if (decoding.status != Decoded::kKey) return decoding;
  if (eventType == 2) decoding.event = KeyEvent::kRepeat;
  if (eventType == 3) {
    decoding.status = Decoded::kDropped;
    decoding.event = KeyEvent::kRelease;
  }
  return decoding;
}

const Sequence* FindSequence(std::string_view bytes) {
  const auto* found = std::find_if(std::begin(kSequences), std::end(kSequences),
                                   [bytes](const Sequence& row) { return row.bytes == bytes; });
  return found == std::end(kSequences) ? nullptr : found;
}

// A character that no key of the US layout types, as the numeric pad with
// Alt would enter it.
KeyPress Unkeyed(std::uint8_t character, std::uint8_t shiftFlags) {
  return {nullptr, character, shiftFlags};
}

// --- UTF-8 characters ---

enum class Scan { kComplete, kUnfinished, kMalformed };

struct Utf8Character {
  Scan status = Scan::kMalformed;
  char32_t codePoint = 0;
  std::size_t length = 1;
};

// RFC 3629: the lead byte gives the length; overlong forms, surrogates and
// code points past U+10FFFF are malformed at their first wrong byte.
Utf8Character ReadUtf8(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  if (lead >= 0xE0 && lead <= 0xEF) length = 3;
  if (lead >= 0xF0 && lead <= 0xF4) length = 4;
  if (lead == 0xE0) low = 0xA0;
  if (lead == 0xED) high = 0x9F;
  if (lead == 0xF0) low = 0x90;
  if (lead == 0xF4) high = 0x8F;
  if (length == 0) return {};
  char32_t codePoint = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if (i == bytes.size()) return {Scan::kUnfinished, 0, i};
    const auto next = static_cast<unsigned char>(bytes[i]);
    if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF))
      return {Scan::kMalformed, 0, i};
    codePoint = (codePoint << 6) | (next & 0x3F);
  }
  return {Scan::kComplete, codePoint, length};
}

Decoding DecodeUtf8(std::string_view pending, bool inputIdle) {
  const Utf8Character read = ReadUtf8(pending);
  if (read.status == Scan::kUnfinished) return inputIdle ? Dropped(read.length) : NeedMore();
  if (read.status == Scan::kMalformed) return Dropped(read.length);
  const std::optional<std::uint8_t> cp437 = Cp437FromUnicode(read.codePoint);
  if (!cp437) return Dropped(read.length);
  return Key(read.length, Unkeyed(*cp437, 0));
}

// A key that sends no sequence: one byte, or one UTF-8 character.
Decoding DecodeCharacter(std::string_view pending, bool inputIdle,
                         const DecoderSettings& settings) {
  const auto first = static_cast<std::uint8_t>(pending[0]);
  if (first == settings.eraseCharacter) return Key(1, NamedKeyPress(PcKey::kBackspace, 0));
  if (const Sequence* row = FindSequence(pending.substr(0, 1)))
    return Key(1, NamedKeyPress(row->key, row->shiftFlags));
  if (first < 0x80) return Key(1, CharacterPress(first, 0));
  return DecodeUtf8(pending, inputIdle);
}

// --- Control sequences ---

bool IsParameterByte(char c) { return c >= 0x30 && c <= 0x3F; }
bool IsFinalByte(char c) { return c >= 0x40 && c <= 0x7E; }
bool IsIntermediateByte(char c) { return c >= 0x20 && c <= 0x2F; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

struct ControlSequence {
  Scan status = Scan::kUnfinished;
  std::size_t length = 0;  // complete: the whole; malformed: the bytes before the wrong one
  std::string_view introducer{};
  std::string_view parameters{};
  std::string_view intermediates{};
  char final = 0;
  bool mouse = false;  // xterm's X10 mouse report
};

ControlSequence Malformed(std::size_t validLength) {
  ControlSequence sequence;
  sequence.status = Scan::kMalformed;
  sequence.length = validLength;
  return sequence;
}

ControlSequence Complete(std::string_view bytes, std::size_t introducerLength,
                         std::size_t parametersEnd, std::size_t finalAt) {
  ControlSequence sequence;
  sequence.status = Scan::kComplete;
  sequence.length = finalAt + 1;
  sequence.introducer = bytes.substr(0, introducerLength);
  sequence.parameters = bytes.substr(introducerLength, parametersEnd - introducerLength);
  sequence.intermediates = bytes.substr(parametersEnd, finalAt - parametersEnd);
  sequence.final = bytes[finalAt];
  return sequence;
}

// The linux console's F1-F5: CSI [ and one letter.
ControlSequence ScanLinuxFunctionKey(std::string_view bytes) {
  if (bytes.size() < 4) return {};
  if (!IsFinalByte(bytes[3])) return Malformed(3);
  return Complete(bytes, kLinuxFunctionKey.size(), 3, 3);
}

// xterm's X10 mouse report: CSI M and three raw bytes, or with ?1005 three
// UTF-8 characters, of which only two-byte ones stand for values past 95.
ControlSequence ScanX10Mouse(std::string_view bytes, bool utf8) {
  std::size_t length = 3;
  for (int value = 0; value < 3; ++value) {
    if (length >= bytes.size()) return {};
    const auto lead = static_cast<unsigned char>(bytes[length]);
    length += utf8 && lead >= 0xC2 && lead <= 0xDF ? 2 : 1;
  }
  if (length > bytes.size()) return {};
  ControlSequence sequence = Complete(bytes, kCsi.size(), 2, 2);
  sequence.length = length;
  sequence.mouse = true;
  return sequence;
}

// Precondition: `bytes` begins with CSI or SS3.
ControlSequence ScanControlSequence(std::string_view bytes, const DecoderSettings& settings) {
  if (bytes.starts_with(kLinuxFunctionKey)) return ScanLinuxFunctionKey(bytes);
  if (bytes.starts_with("\x1b[M")) return ScanX10Mouse(bytes, settings.mouseUtf8);
  std::size_t end = kCsi.size();  // as long as SS3
  bool oneNumber = true;
  while (end < bytes.size() && IsParameterByte(bytes[end])) oneNumber &= IsDigit(bytes[end++]);
  const std::size_t parametersEnd = end;
  // rxvt ends the Shift forms of the editing keys with '$' after their one
  // number (CSI 5$); after more, '$' is the intermediate of DECRPM's answer
  // (CSI 2004;1$y), which the key's form never has.
  const auto rxvtShift = [&] { return bytes[end] == '$' && oneNumber && end == parametersEnd; };
  while (end < bytes.size() && IsIntermediateByte(bytes[end]) && !rxvtShift()) ++end;
  if (end == bytes.size()) {
    if (bytes.size() >= kLongestSequence) return Malformed(bytes.size());
    return {};
  }
  if (!IsFinalByte(bytes[end]) && !rxvtShift()) return Malformed(end);
  return Complete(bytes, kCsi.size(), parametersEnd, end);
}

// The numbers of a parameter string: the first sub-parameter of each
// ';'-field, 0 when empty; kitty puts the event type after the modifiers.
struct Parameters {
  std::array<unsigned, 3> values{};
  std::size_t count = 0;
  unsigned eventType = 1;  // 1 press, 2 repeat, 3 release
  bool isPrivate = false;  // '<', '=', '>' or '?': a report, never a key
  bool subParameters = false;
};

Parameters ReadParameters(std::string_view text) {
  constexpr unsigned kCap = 0x110000;  // past every code point and modifier
  Parameters read;
  if (text.empty()) return read;
  read.count = 1;
  std::size_t subParameter = 0;
  for (const char c : text) {
    if (c == ';') {
      ++read.count;
      subParameter = 0;
    } else if (c == ':') {
      read.subParameters = true;
      ++subParameter;
      if (read.count == 2 && subParameter == 1) read.eventType = 0;
    } else if (c >= '0' && c <= '9') {
      const unsigned digit = static_cast<unsigned>(c - '0');
      if (read.count <= read.values.size() && subParameter == 0) {
        unsigned& value = read.values[read.count - 1];
        value = std::min(value * 10 + digit, kCap);
      } else if (read.count == 2 && subParameter == 1) {
        read.eventType = std::min(read.eventType * 10 + digit, kCap);
      }
    } else {
      read.isPrivate = true;
    }
  }
  return read;
}

// xterm's modifier parameter: 1 + a bit set of Shift 1, Alt 2, Ctrl 4 and
// Meta 8; kitty adds Meta 32, Caps Lock 64 and Num Lock 128. Meta counts as
// Alt, as meta-sends-escape makes it.
std::uint8_t ShiftFlagsOf(unsigned modifierParameter) {
  if (modifierParameter <= 1) return 0;
  const unsigned bits = modifierParameter - 1;
  std::uint8_t flags = 0;
  if (bits & 1) flags |= kShift;
  if (bits & (2 | 8 | 32)) flags |= kAlt;
  if (bits & 4) flags |= kCtrl;
  if (bits & 64) flags |= shift::kCapsLock;
  if (bits & 128) flags |= shift::kNumLock;
  return flags;
}

// A character key reported by its Unicode code point (CSI u, modifyOtherKeys).
Decoding CodePointKey(std::size_t length, unsigned codePoint, std::uint8_t shiftFlags) {
  for (const FunctionalKey& row : kKittyKeypad) {
    if (row.code == codePoint) return Key(length, NamedKeyPress(row.key, shiftFlags));
  }
  for (const ControlCodeKey& row : kControlCodeKeys) {
    if (row.codePoint == codePoint) return Key(length, NamedKeyPress(row.key, shiftFlags));
  }
  if (codePoint < 0x80)
    return Key(length, CharacterPress(static_cast<std::uint8_t>(codePoint), shiftFlags));
  const std::optional<std::uint8_t> cp437 = Cp437FromUnicode(static_cast<char32_t>(codePoint));
  if (!cp437) return Dropped(length);
  return Key(length, Unkeyed(*cp437, shiftFlags));
}

// rxvt marks modified editing and function keys by the final byte.
std::uint8_t RxvtShiftFlags(char final) {
  if (final == '$') return kShift;
  if (final == '^') return kCtrl;
  if (final == '@') return kCtrl | kShift;
  return 0;
}

// A key sequence without its modifier: CSI 5;3~ is CSI 5~, CSI 1;5A is
// CSI A, SS3 5P is SS3 P, rxvt's CSI 5^ is CSI 5~.
Decoding SequenceKey(const ControlSequence& sequence, const Parameters& parameters) {
  const bool numbered = sequence.final == '~' || RxvtShiftFlags(sequence.final) != 0;
  std::string bare(sequence.introducer);
  std::uint8_t shiftFlags = RxvtShiftFlags(sequence.final);
  if (numbered) {
    bare += std::to_string(parameters.values[0]);
    bare += '~';
    shiftFlags |= ShiftFlagsOf(parameters.values[1]);
  } else {
    bare += sequence.final;
    if (parameters.count > 0) shiftFlags |= ShiftFlagsOf(parameters.values[parameters.count - 1]);
  }
  const Sequence* row = FindSequence(bare);
  if (row == nullptr) return Dropped(sequence.length);
  return Key(sequence.length, NamedKeyPress(row->key, row->shiftFlags | shiftFlags));
}

// The answers to an application's queries, by their form: every private
// CSI but the SGR mouse report (CSI < ... M) -- device attributes
// (CSI ? ... c, CSI > ... c), DECRPM (CSI ? ... $ y), DSR (CSI ? ... n),
// kitty's flags (CSI ? ... u), XTQMODKEYS (CSI > 4 ; ... m) -- and DECRPM
// of an ANSI mode (CSI ... $ y), DSR (CSI 0 n), window reports (CSI ... t),
// DECREQTPARM (CSI ... x) and the cursor position report, CSI row ; col R.
// Only that one looks like a key, F3 with modifiers (CSI 1 ; 2 R): it is
// the answer while one is awaited, and whenever its row is not the first.
bool IsReply(const ControlSequence& sequence, const Parameters& parameters,
             const DecoderSettings& settings) {
  if (parameters.isPrivate) return !sequence.parameters.starts_with('<');
  if (!sequence.intermediates.empty())
    return sequence.intermediates == "$" && sequence.final == 'y';
  if (parameters.count == 0) return false;
  switch (sequence.final) {
    case 'n':
    case 't':
    case 'x':
      return true;
    case 'R':
      return parameters.count == 2 && !parameters.subParameters &&
             (settings.positionReportAwaited || parameters.values[0] != 1);
    default:
      return false;
  }
}

Decoding InterpretControlSequence(const ControlSequence& sequence,
                                  const DecoderSettings& settings) {
  const Parameters parameters = ReadParameters(sequence.parameters);
  const bool csi = sequence.introducer == kCsi;
  if (sequence.mouse) return Dropped(sequence.length);
  if (csi && IsReply(sequence, parameters, settings))
    return Other(Decoded::kReply, sequence.length);
  if (parameters.isPrivate || !sequence.intermediates.empty() || parameters.count > 3)
    return Dropped(sequence.length);  // SGR mouse reports, and what no key sends
  if (csi && sequence.final == '~' && parameters.count == 1 && parameters.values[0] == 200)
    return Other(Decoded::kPasteStart, sequence.length);
  if (csi && sequence.final == 'u' && parameters.values[0] != 0)  // CSI code ; modifiers u
    return WithEvent(
        CodePointKey(sequence.length, parameters.values[0], ShiftFlagsOf(parameters.values[1])),
        parameters.eventType);
  if (csi && sequence.final == '~' && parameters.values[0] == 27 && parameters.count == 3)
    // xterm's modifyOtherKeys: CSI 27 ; modifiers ; code ~
    return CodePointKey(sequence.length, parameters.values[2], ShiftFlagsOf(parameters.values[1]));
  return WithEvent(SequenceKey(sequence, parameters), parameters.eventType);
}

// ESC [ or ESC O with nothing sequence-like after it: Alt with that key.
Decoding MetaIntroducer(std::string_view pending) {
  return Key(2, CharacterPress(static_cast<std::uint8_t>(pending[1]), kAlt));
}

Decoding DecodeControlSequence(std::string_view pending, bool inputIdle,
                               const DecoderSettings& settings) {
  const ControlSequence sequence = ScanControlSequence(pending, settings);
  switch (sequence.status) {
    case Scan::kComplete:
      return InterpretControlSequence(sequence, settings);
    case Scan::kMalformed:
      return sequence.length == 2 ? MetaIntroducer(pending) : Dropped(sequence.length);
    case Scan::kUnfinished:
      break;
  }
  if (!inputIdle) return NeedMore();
  return pending.size() == 2 ? MetaIntroducer(pending) : Dropped(pending.size());
}

// --- The escape byte ---

bool BeginsControlSequence(std::string_view bytes) {
  return bytes.starts_with(kCsi) || bytes.starts_with(kSs3);
}

// A control string a terminal answers with: DCS (ESC P) before a parameter
// or intermediate byte (DECRQSS's 1$r, XTGETTCAP's 1+r, XTVERSION's >|,
// DA3's !|), OSC (ESC ]) before its number or dtterm's l and L, APC (ESC _)
// before kitty's graphics G. Each introducer alone is an Alt key too
// (Alt+Shift+P, Alt+], Alt+_), which comes by itself, as a terminal sends
// one key per write, and an answer comes whole.
bool BeginsControlString(std::string_view bytes) {
  if (bytes.size() < 3 || bytes[0] != kEsc) return false;
  const char next = bytes[2];
  switch (bytes[1]) {
    case 'P':
      return next >= 0x21 && next <= 0x3F;
    case ']':
      return IsDigit(next) || next == 'l' || next == 'L';
    case '_':
      return next == 'G';
    default:
      return false;
  }
}

Decoding EscapeKey() { return Key(1, NamedKeyPress(PcKey::kEscape, 0)); }

// Meta-sends-escape puts an ESC before a key's whole sequence, so ESC ESC [A
// is Alt+Up; ESC ESC before anything else is Alt+Esc. Before an answer or a
// paste the first ESC is the Escape key, pressed just before it came.
Decoding DecodeDoubleEscape(std::string_view pending, bool inputIdle,
                            const DecoderSettings& settings) {
  const std::string_view rest = pending.substr(1);
  if (rest.size() == 1 && !inputIdle) return NeedMore();
  if (BeginsControlString(rest)) return EscapeKey();
  if (!BeginsControlSequence(rest)) return Key(2, NamedKeyPress(PcKey::kEscape, kAlt));
  const Decoding sequence = DecodeControlSequence(rest, inputIdle, settings);
  if (sequence.status == Decoded::kReply || sequence.status == Decoded::kPasteStart)
    return EscapeKey();
  return WithAlt(sequence);
}

Decoding DecodeEscape(std::string_view pending, bool inputIdle, const DecoderSettings& settings) {
  if (pending.size() == 1) return inputIdle ? EscapeKey() : NeedMore();
  if (BeginsControlSequence(pending)) return DecodeControlSequence(pending, inputIdle, settings);
  if (BeginsControlString(pending)) return Other(Decoded::kStringStart, 2);
  if (pending[1] == kEsc) return DecodeDoubleEscape(pending, inputIdle, settings);
  return WithAlt(DecodeCharacter(pending.substr(1), inputIdle, settings));
}

}  // namespace

bool IsPositionAnswer(std::string_view bytes) {
  if (!bytes.starts_with(kCsi) || !bytes.ends_with('R')) return false;
  std::string_view parameters = bytes.substr(kCsi.size(), bytes.size() - kCsi.size() - 1);
  if (parameters.starts_with('?')) parameters.remove_prefix(1);
  return !parameters.empty() && IsDigit(parameters.front()) &&
         parameters.find_first_not_of("0123456789;") == std::string_view::npos;
}

DecodeResult DecodeKey(std::string_view pending, bool inputIdle, const DecoderSettings& settings) {
  if (pending.empty()) return {};
  const Decoding decoding = pending[0] == kEsc ? DecodeEscape(pending, inputIdle, settings)
                                               : DecodeCharacter(pending, inputIdle, settings);
  DecodeResult result{decoding.status, decoding.consumed};
  result.event = decoding.event;
  if (decoding.press.key != nullptr) result.keyScan = decoding.press.key->plain.scan;
  if (decoding.status == Decoded::kKey) {
    result.key = BiosKeystroke(decoding.press);
    result.shiftFlags = decoding.press.shiftFlags;
  }
  return result;
}

}  // namespace zcg::terminal
