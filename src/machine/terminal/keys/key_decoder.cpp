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
namespace zcg::terminal {
namespace {

constexpr char kEsc = '\x1b';
constexpr std::string_view kCsi = "\x1b[";
constexpr std::string_view kSs3 = "\x1bO";
constexpr std::string_view kLinuxFunctionKey = "\x1b[[";

// No key sends more; a longer unfinished sequence is garbage, and the bound
// keeps a caller that holds NeedMore bytes from holding without end.
constexpr std::size_t kLongestSequence = 32;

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

// A key on its way to the BIOS keystroke.
struct Decoding {
  Decoded status = Decoded::kNeedMore;
  std::size_t consumed = 0;
  KeyPress press{};
};

Decoding NeedMore() { return {}; }
Decoding Dropped(std::size_t length) { return {Decoded::kDropped, length, {}}; }
Decoding Key(std::size_t length, KeyPress press) { return {Decoded::kKey, length, press}; }

// An ESC in front of what `decoding` read: the meta prefix.
Decoding WithAlt(Decoding decoding) {
  if (decoding.status == Decoded::kNeedMore) return decoding;
  ++decoding.consumed;
  decoding.press.shiftFlags |= kAlt;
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
// rxvt ends the Shift forms of the editing keys with '$' (CSI 5$), an
// intermediate byte to ECMA-48; no key sends a true intermediate.
bool IsIntermediateByte(char c) { return c >= 0x20 && c <= 0x2F && c != '$'; }

struct ControlSequence {
  Scan status = Scan::kUnfinished;
  std::size_t length = 0;  // complete: the whole; malformed: the bytes before the wrong one
  std::string_view introducer{};
  std::string_view parameters{};
  bool intermediates = false;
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
  sequence.intermediates = finalAt > parametersEnd;
  sequence.final = bytes[finalAt];
  return sequence;
}

// The linux console's F1-F5: CSI [ and one letter.
ControlSequence ScanLinuxFunctionKey(std::string_view bytes) {
  if (bytes.size() < 4) return {};
  if (!IsFinalByte(bytes[3])) return Malformed(3);
  return Complete(bytes, kLinuxFunctionKey.size(), 3, 3);
}

// xterm's X10 mouse report: CSI M and three raw bytes.
ControlSequence ScanX10Mouse(std::string_view bytes) {
  constexpr std::size_t kLength = 6;
  if (bytes.size() < kLength) return {};
  ControlSequence sequence = Complete(bytes, kCsi.size(), 2, 2);
  sequence.length = kLength;
  sequence.mouse = true;
  return sequence;
}

// Precondition: `bytes` begins with CSI or SS3.
ControlSequence ScanControlSequence(std::string_view bytes) {
  if (bytes.starts_with(kLinuxFunctionKey)) return ScanLinuxFunctionKey(bytes);
  if (bytes.starts_with("\x1b[M")) return ScanX10Mouse(bytes);
  std::size_t end = kCsi.size();  // as long as SS3
  while (end < bytes.size() && IsParameterByte(bytes[end])) ++end;
  const std::size_t parametersEnd = end;
  while (end < bytes.size() && IsIntermediateByte(bytes[end])) ++end;
  if (end == bytes.size()) {
    if (bytes.size() >= kLongestSequence) return Malformed(bytes.size());
    return {};
  }
  if (!IsFinalByte(bytes[end]) && bytes[end] != '$') return Malformed(end);
  return Complete(bytes, kCsi.size(), parametersEnd, end);
}

// The numbers of a parameter string: the first sub-parameter of each
// ';'-field, 0 when empty; kitty puts the event type after the modifiers.
struct Parameters {
  std::array<unsigned, 3> values{};
  std::size_t count = 0;
  unsigned eventType = 1;  // 1 press, 2 repeat, 3 release
  bool isPrivate = false;  // '<', '=', '>' or '?': a report, never a key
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

Decoding InterpretControlSequence(const ControlSequence& sequence) {
  const Parameters parameters = ReadParameters(sequence.parameters);
  const bool csi = sequence.introducer == kCsi;
  if (sequence.mouse || parameters.isPrivate || sequence.intermediates || parameters.count > 3)
    return Dropped(sequence.length);  // mouse reports (also CSI <), replies to queries
  if (parameters.eventType == 3) return Dropped(sequence.length);  // a key's release
  if (csi && sequence.final == 'u' && parameters.values[0] != 0)   // CSI code ; modifiers u
    return CodePointKey(sequence.length, parameters.values[0], ShiftFlagsOf(parameters.values[1]));
  if (csi && sequence.final == '~' && parameters.values[0] == 27 && parameters.count == 3)
    // xterm's modifyOtherKeys: CSI 27 ; modifiers ; code ~
    return CodePointKey(sequence.length, parameters.values[2], ShiftFlagsOf(parameters.values[1]));
  return SequenceKey(sequence, parameters);
}

// ESC [ or ESC O with nothing sequence-like after it: Alt with that key.
Decoding MetaIntroducer(std::string_view pending) {
  return Key(2, CharacterPress(static_cast<std::uint8_t>(pending[1]), kAlt));
}

Decoding DecodeControlSequence(std::string_view pending, bool inputIdle) {
  const ControlSequence sequence = ScanControlSequence(pending);
  switch (sequence.status) {
    case Scan::kComplete:
      return InterpretControlSequence(sequence);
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

// Meta-sends-escape puts an ESC before a key's whole sequence, so ESC ESC [A
// is Alt+Up; ESC ESC before anything else is Alt+Esc.
Decoding DecodeDoubleEscape(std::string_view pending, bool inputIdle) {
  const std::string_view rest = pending.substr(1);
  if (rest.size() == 1 && !inputIdle) return NeedMore();
  if (BeginsControlSequence(rest)) return WithAlt(DecodeControlSequence(rest, inputIdle));
  return Key(2, NamedKeyPress(PcKey::kEscape, kAlt));
}

Decoding DecodeEscape(std::string_view pending, bool inputIdle, const DecoderSettings& settings) {
  if (pending.size() == 1) return inputIdle ? Key(1, NamedKeyPress(PcKey::kEscape, 0)) : NeedMore();
  if (BeginsControlSequence(pending)) return DecodeControlSequence(pending, inputIdle);
  if (pending[1] == kEsc) return DecodeDoubleEscape(pending, inputIdle);
  return WithAlt(DecodeCharacter(pending.substr(1), inputIdle, settings));
}

}  // namespace

DecodeResult DecodeKey(std::string_view pending, bool inputIdle, const DecoderSettings& settings) {
  if (pending.empty()) return {};
  const Decoding decoding = pending[0] == kEsc ? DecodeEscape(pending, inputIdle, settings)
                                               : DecodeCharacter(pending, inputIdle, settings);
  if (decoding.status != Decoded::kKey) return {decoding.status, decoding.consumed};
  return {Decoded::kKey, decoding.consumed, BiosKeystroke(decoding.press),
          decoding.press.shiftFlags};
}

}  // namespace zcg::terminal
