/*
 * Maps key presses to the character and scan code the BIOS would report, through two constant
 * tables of key forms. NamedKeyPress indexes one table by PcKey, while CharacterPress searches the
 * other for a byte and adds the Shift or Ctrl needed to type it. When there is a key, the KeyPress
 * they return points into these tables, which last for the whole run. BiosKeystroke then picks one
 * of the key's forms by the shift flags.
 */
#include "machine/terminal/keys/pc_keys.h"

#include <array>
#include <cstddef>

#include "console/ports/scan_codes.h"

namespace zcg::terminal {
namespace {

// Marks a form the key lacks. BiosKeystroke passes over it to the next form, and CharacterPress
// must rule it out, as its character 0 is also the byte that Ctrl+2 types.
constexpr Keystroke kNone{};

// The key is here only so that InPcKeyOrder can check the row's place; lookups go by index and
// read the forms alone.
struct NamedKeyRow {
  PcKey key;
  KeyForms forms;
};

// Esc, Backspace and Enter keep their scan code under every shift key.
constexpr KeyForms SameScan(std::uint8_t scanCode, std::uint8_t plain, std::uint8_t ctrl) {
  // Alt differs in the character alone: Alt+Enter gives 0 with Enter's own scan code.
  return {{plain, scanCode}, {plain, scanCode}, {ctrl, scanCode}, {0, scanCode}};
}

constexpr KeyForms FunctionKey(std::uint8_t plain, std::uint8_t shifted, std::uint8_t ctrl,
                               std::uint8_t alt) {
  return {{0, plain}, {0, shifted}, {0, ctrl}, {0, alt}};
}

constexpr KeyForms CursorBlockKey(std::uint8_t plain, std::uint8_t ctrl, std::uint8_t alt) {
  // Shift changes nothing for these keys, and Alt's form has character 0 in place of kCursorBlock.
  return {{kCursorBlock, plain}, {kCursorBlock, plain}, {kCursorBlock, ctrl}, {0, alt}};
}

// The numeric pad with Num Lock on, as a terminal in keypad application
// mode reports it; a code of 0 is a form the BIOS lacks.
constexpr KeyForms KeypadKey(char plain, std::uint8_t scanCode, std::uint8_t ctrl = 0,
                             std::uint8_t alt = 0) {
  const Keystroke key{static_cast<std::uint8_t>(plain), scanCode};
  // Without a Ctrl code that form is kNone, so Ctrl with the pad's 7 falls through to the plain
  // '7', while Ctrl with its star gives character 0 and kCtrlKeypadStar.
  return {key, key, ctrl == 0 ? kNone : Keystroke{0, ctrl}, alt == 0 ? kNone : Keystroke{0, alt}};
}

// Enter and slash, which the enhanced keyboard added to the pad, report
// E0h as their scan code.
constexpr KeyForms NewKeypadKey(char plain, Keystroke ctrl, std::uint8_t alt) {
  const Keystroke key{static_cast<std::uint8_t>(plain), scan::kKeypadEnhanced};
  return {key, key, ctrl, {0, alt}};
}

using enum PcKey;

// In the order of PcKey, which indexes this table.
constexpr NamedKeyRow kNamedKeys[] = {
    {kEscape, SameScan(scan::kEscape, 0x1B, 0x1B)},
    {kBackspace, SameScan(scan::kBackspace, 0x08, 0x7F)},
    {kTab, {{0x09, scan::kTab}, {0, scan::kTab}, {0, scan::kCtrlTab}, {0, scan::kAltTab}}},
    {kEnter, SameScan(scan::kEnter, 0x0D, 0x0A)},
    {kF1, FunctionKey(scan::kF1, scan::kShiftF1, scan::kCtrlF1, scan::kAltF1)},
    {kF2, FunctionKey(scan::kF2, scan::kShiftF2, scan::kCtrlF2, scan::kAltF2)},
    {kF3, FunctionKey(scan::kF3, scan::kShiftF3, scan::kCtrlF3, scan::kAltF3)},
    {kF4, FunctionKey(scan::kF4, scan::kShiftF4, scan::kCtrlF4, scan::kAltF4)},
    {kF5, FunctionKey(scan::kF5, scan::kShiftF5, scan::kCtrlF5, scan::kAltF5)},
    {kF6, FunctionKey(scan::kF6, scan::kShiftF6, scan::kCtrlF6, scan::kAltF6)},
    {kF7, FunctionKey(scan::kF7, scan::kShiftF7, scan::kCtrlF7, scan::kAltF7)},
    {kF8, FunctionKey(scan::kF8, scan::kShiftF8, scan::kCtrlF8, scan::kAltF8)},
    {kF9, FunctionKey(scan::kF9, scan::kShiftF9, scan::kCtrlF9, scan::kAltF9)},
    {kF10, FunctionKey(scan::kF10, scan::kShiftF10, scan::kCtrlF10, scan::kAltF10)},
    {kF11, FunctionKey(scan::kF11, scan::kShiftF11, scan::kCtrlF11, scan::kAltF11)},
    {kF12, FunctionKey(scan::kF12, scan::kShiftF12, scan::kCtrlF12, scan::kAltF12)},
    {kInsert, CursorBlockKey(scan::kInsert, scan::kCtrlInsert, scan::kAltInsert)},
    {kDelete, CursorBlockKey(scan::kDelete, scan::kCtrlDelete, scan::kAltDelete)},
    {kHome, CursorBlockKey(scan::kHome, scan::kCtrlHome, scan::kAltHome)},
    {kEnd, CursorBlockKey(scan::kEnd, scan::kCtrlEnd, scan::kAltEnd)},
    {kPageUp, CursorBlockKey(scan::kPageUp, scan::kCtrlPageUp, scan::kAltPageUp)},
    {kPageDown, CursorBlockKey(scan::kPageDown, scan::kCtrlPageDown, scan::kAltPageDown)},
    {kUp, CursorBlockKey(scan::kUp, scan::kCtrlUp, scan::kAltUp)},
    {kDown, CursorBlockKey(scan::kDown, scan::kCtrlDown, scan::kAltDown)},
    {kLeft, CursorBlockKey(scan::kLeft, scan::kCtrlLeft, scan::kAltLeft)},
    {kRight, CursorBlockKey(scan::kRight, scan::kCtrlRight, scan::kAltRight)},
    {kKeypad0, KeypadKey('0', scan::kKeypad0)},
    {kKeypad1, KeypadKey('1', scan::kKeypad1)},
    {kKeypad2, KeypadKey('2', scan::kKeypad2)},
    {kKeypad3, KeypadKey('3', scan::kKeypad3)},
    {kKeypad4, KeypadKey('4', scan::kKeypad4)},
    {kKeypad5, KeypadKey('5', scan::kKeypad5)},
    {kKeypad6, KeypadKey('6', scan::kKeypad6)},
    {kKeypad7, KeypadKey('7', scan::kKeypad7)},
    {kKeypad8, KeypadKey('8', scan::kKeypad8)},
    {kKeypad9, KeypadKey('9', scan::kKeypad9)},
    {kKeypadPeriod, KeypadKey('.', scan::kKeypadPeriod)},
    {kKeypadCenter, {{0, scan::kKeypad5}, {'5', scan::kKeypad5}, {0, scan::kCtrlKeypad5}, kNone}},
    {kKeypadEnter, NewKeypadKey('\r', {'\n', scan::kKeypadEnhanced}, scan::kAltKeypadEnter)},
    {kKeypadSlash, NewKeypadKey('/', {0, scan::kCtrlKeypadSlash}, scan::kAltKeypadSlash)},
    {kKeypadStar, KeypadKey('*', scan::kKeypadStar, scan::kCtrlKeypadStar, scan::kKeypadStar)},
    {kKeypadMinus, KeypadKey('-', scan::kKeypadMinus, scan::kCtrlKeypadMinus, scan::kKeypadMinus)},
    {kKeypadPlus, KeypadKey('+', scan::kKeypadPlus, scan::kCtrlKeypadPlus, scan::kKeypadPlus)},
};

constexpr bool InPcKeyOrder() {
  for (std::size_t i = 0; i < std::size(kNamedKeys); ++i) {
    if (static_cast<std::size_t>(kNamedKeys[i].key) != i) return false;
  }
  return true;
}
// A row out of step would make NamedKeyPress return another key's forms; this stops the build
// instead.
static_assert(InPcKeyOrder());

// The keys of the US layout that type characters.
constexpr KeyForms Letter(char lower, std::uint8_t scanCode) {
  // ASCII has the capitals 20h and the control codes 60h below the small letters: 'a' is 61h, so
  // Shift gives 41h and Ctrl 01h. This holds for 'a' to 'z' only.
  const auto code = static_cast<std::uint8_t>(lower);
  return {{code, scanCode},
          {static_cast<std::uint8_t>(code - 0x20), scanCode},
          {static_cast<std::uint8_t>(code - 0x60), scanCode},
          {0, scanCode}};
}

constexpr KeyForms Symbol(char plain, char shifted, Keystroke ctrl, std::uint8_t altScan,
                          std::uint8_t scanCode) {
  return {{static_cast<std::uint8_t>(plain), scanCode},
          {static_cast<std::uint8_t>(shifted), scanCode},
          ctrl,
          {0, altScan}};
}

constexpr KeyForms kCharacterKeys[] = {
    Letter('a', scan::kA),
    Letter('b', scan::kB),
    Letter('c', scan::kC),
    Letter('d', scan::kD),
    Letter('e', scan::kE),
    Letter('f', scan::kF),
    Letter('g', scan::kG),
    Letter('h', scan::kH),
    Letter('i', scan::kI),
    Letter('j', scan::kJ),
    Letter('k', scan::kK),
    Letter('l', scan::kL),
    Letter('m', scan::kM),
    Letter('n', scan::kN),
    Letter('o', scan::kO),
    Letter('p', scan::kP),
    Letter('q', scan::kQ),
    Letter('r', scan::kR),
    Letter('s', scan::kS),
    Letter('t', scan::kT),
    Letter('u', scan::kU),
    Letter('v', scan::kV),
    Letter('w', scan::kW),
    Letter('x', scan::kX),
    Letter('y', scan::kY),
    Letter('z', scan::kZ),
    Symbol('1', '!', kNone, scan::kAlt1, scan::k1),
    Symbol('2', '@', {0x00, scan::k2}, scan::kAlt2, scan::k2),
    Symbol('3', '#', kNone, scan::kAlt3, scan::k3),
    Symbol('4', '$', kNone, scan::kAlt4, scan::k4),
    Symbol('5', '%', kNone, scan::kAlt5, scan::k5),
    Symbol('6', '^', {0x1E, scan::k6}, scan::kAlt6, scan::k6),
    Symbol('7', '&', kNone, scan::kAlt7, scan::k7),
    Symbol('8', '*', kNone, scan::kAlt8, scan::k8),
    Symbol('9', '(', kNone, scan::kAlt9, scan::k9),
    Symbol('0', ')', kNone, scan::kAlt0, scan::k0),
    Symbol('-', '_', {0x1F, scan::kMinus}, scan::kAltMinus, scan::kMinus),
    Symbol('=', '+', kNone, scan::kAltEquals, scan::kEquals),
    Symbol('[', '{', {0x1B, scan::kLeftBracket}, scan::kLeftBracket, scan::kLeftBracket),
    Symbol(']', '}', {0x1D, scan::kRightBracket}, scan::kRightBracket, scan::kRightBracket),
    Symbol(';', ':', kNone, scan::kSemicolon, scan::kSemicolon),
    Symbol('\'', '"', kNone, scan::kApostrophe, scan::kApostrophe),
    Symbol('`', '~', kNone, scan::kBackquote, scan::kBackquote),
    Symbol('\\', '|', {0x1C, scan::kBackslash}, scan::kBackslash, scan::kBackslash),
    Symbol(',', '<', kNone, scan::kComma, scan::kComma),
    Symbol('.', '>', kNone, scan::kPeriod, scan::kPeriod),
    Symbol('/', '?', kNone, scan::kSlash, scan::kSlash),
    {{' ', scan::kSpace}, {' ', scan::kSpace}, {' ', scan::kSpace}, {' ', scan::kSpace}},
};

}  // namespace

// The cast is the whole lookup, so `key` must be one of the values PcKey lists. The character
// stays 0, as BiosKeystroke reads it only for a press without a key.
KeyPress NamedKeyPress(PcKey key, std::uint8_t shiftFlags) {
  return {&kNamedKeys[static_cast<std::size_t>(key)].forms, 0, shiftFlags};
}

// Works back from a byte to its key: 'A' (41h) matches the shifted form of the 'a' row, so Left
// Shift joins the flags passed in. Those flags are kept, so 'A' with Alt held still resolves to
// the Alt form. Control codes become Ctrl with a letter or symbol: 0Dh is Ctrl+M with the scan
// code of M, so a caller that means the Enter key needs NamedKeyPress.
KeyPress CharacterPress(std::uint8_t character, std::uint8_t shiftFlags) {
  for (const KeyForms& key : kCharacterKeys) {
    // Plain is tried first, which matters for space: its forms all hold the same character, and it
    // must not gain a Shift.
    if (key.plain.character == character) return {&key, 0, shiftFlags};
    if (key.shifted.character == character)
      return {&key, 0, static_cast<std::uint8_t>(shiftFlags | shift::kLeftShift)};
    // Without the kNone test, byte 00h would stop at the '1' row, whose missing Ctrl form also has
    // character 0, and never reach '2'.
    if (key.ctrl != kNone && key.ctrl.character == character)
      return {&key, 0, static_cast<std::uint8_t>(shiftFlags | shift::kCtrl)};
  }
  return {nullptr, character, shiftFlags};
}

Keystroke BiosKeystroke(const KeyPress& press) {
  // With no key there is no scan code to report, so it is 0 whatever shift flags are held.
  if (press.key == nullptr) return {press.character, 0};
  const KeyForms& forms = *press.key;
  // Each test needs both the flag and the form, so a missing form falls to the next one:
  // Ctrl+Shift+1 has no Ctrl form and gives '!', and Alt with the pad's 7 gives '7'.
  if ((press.shiftFlags & shift::kAlt) && forms.alt != kNone) return forms.alt;
  if ((press.shiftFlags & shift::kCtrl) && forms.ctrl != kNone) return forms.ctrl;
  if ((press.shiftFlags & (shift::kLeftShift | shift::kRightShift)) && forms.shifted != kNone)
    return forms.shifted;
  return forms.plain;
}

}  // namespace zcg::terminal
