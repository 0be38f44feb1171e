/*
 * Gives names to the scan code bytes that arrive in a keystroke, so that code handling keys can
 * compare against them. A scan code alone does not always identify a key: several names share a
 * value, and the character byte has to settle which key it was. The nested namespace keeps these
 * names apart from the shift flags, where kInsert is a bit (0x80) and not a key (0x52). The values
 * are fixed by the BIOS, so they can't be renumbered to close gaps or remove duplicates.
 */
#pragma once
#include <cstdint>

// The scan codes the enhanced keyboard services report for the keys of the
// US 101/102-key keyboard: the key's make code for plain keys, and the codes
// the BIOS translates Shift, Ctrl and Alt combinations to (IBM PC/AT
// technical reference, INT 16h functions 10h-12h).
namespace zcg::scan {

// The main block, by the key's position.
inline constexpr std::uint8_t kEscape = 0x01;
// The digits 1 to 9 have their value plus one, so 5 is 0x06. Zero sits after 9 on the keyboard and
// takes 0x0B, as if it were ten.
inline constexpr std::uint8_t k1 = 0x02;
inline constexpr std::uint8_t k2 = 0x03;
inline constexpr std::uint8_t k3 = 0x04;
inline constexpr std::uint8_t k4 = 0x05;
inline constexpr std::uint8_t k5 = 0x06;
inline constexpr std::uint8_t k6 = 0x07;
inline constexpr std::uint8_t k7 = 0x08;
inline constexpr std::uint8_t k8 = 0x09;
inline constexpr std::uint8_t k9 = 0x0A;
inline constexpr std::uint8_t k0 = 0x0B;
inline constexpr std::uint8_t kMinus = 0x0C;
inline constexpr std::uint8_t kEquals = 0x0D;
inline constexpr std::uint8_t kBackspace = 0x0E;
inline constexpr std::uint8_t kTab = 0x0F;
// Letters are numbered along the keyboard rows (Q to P, A to L, Z to M), not by the alphabet, so a
// letter's code can't be worked out from its character.
inline constexpr std::uint8_t kQ = 0x10;
inline constexpr std::uint8_t kW = 0x11;
inline constexpr std::uint8_t kE = 0x12;
inline constexpr std::uint8_t kR = 0x13;
inline constexpr std::uint8_t kT = 0x14;
inline constexpr std::uint8_t kY = 0x15;
inline constexpr std::uint8_t kU = 0x16;
inline constexpr std::uint8_t kI = 0x17;
inline constexpr std::uint8_t kO = 0x18;
// 0x19 is the 25 in the Alt+P hot key specifications: a letter keeps its plain code under Alt, and
// the character byte becomes 0.
inline constexpr std::uint8_t kP = 0x19;
inline constexpr std::uint8_t kLeftBracket = 0x1A;
inline constexpr std::uint8_t kRightBracket = 0x1B;
inline constexpr std::uint8_t kEnter = 0x1C;
// The code skipped before this one, 0x1D, is the Ctrl key, which gives no keystroke of its own.
inline constexpr std::uint8_t kA = 0x1E;
inline constexpr std::uint8_t kS = 0x1F;
inline constexpr std::uint8_t kD = 0x20;
inline constexpr std::uint8_t kF = 0x21;
inline constexpr std::uint8_t kG = 0x22;
inline constexpr std::uint8_t kH = 0x23;
inline constexpr std::uint8_t kJ = 0x24;
inline constexpr std::uint8_t kK = 0x25;
inline constexpr std::uint8_t kL = 0x26;
inline constexpr std::uint8_t kSemicolon = 0x27;
inline constexpr std::uint8_t kApostrophe = 0x28;
inline constexpr std::uint8_t kBackquote = 0x29;
// 0x2A, skipped here, is the left Shift key.
inline constexpr std::uint8_t kBackslash = 0x2B;
inline constexpr std::uint8_t kZ = 0x2C;
inline constexpr std::uint8_t kX = 0x2D;
inline constexpr std::uint8_t kC = 0x2E;
inline constexpr std::uint8_t kV = 0x2F;
inline constexpr std::uint8_t kB = 0x30;
inline constexpr std::uint8_t kN = 0x31;
inline constexpr std::uint8_t kM = 0x32;
inline constexpr std::uint8_t kComma = 0x33;
inline constexpr std::uint8_t kPeriod = 0x34;
inline constexpr std::uint8_t kSlash = 0x35;
// The gap after the slash holds right Shift (0x36), the keypad star (0x37, named below) and Alt
// (0x38).
inline constexpr std::uint8_t kSpace = 0x39;

// Alt with the digit row.
inline constexpr std::uint8_t kAlt1 = 0x78;
// From 1 to the equals sign, the Alt code is the plain code plus 0x76: k2 is 0x03 and gives 0x79,
// kEquals is 0x0D and gives 0x83.
inline constexpr std::uint8_t kAlt2 = 0x79;
inline constexpr std::uint8_t kAlt3 = 0x7A;
inline constexpr std::uint8_t kAlt4 = 0x7B;
inline constexpr std::uint8_t kAlt5 = 0x7C;
inline constexpr std::uint8_t kAlt6 = 0x7D;
inline constexpr std::uint8_t kAlt7 = 0x7E;
inline constexpr std::uint8_t kAlt8 = 0x7F;
inline constexpr std::uint8_t kAlt9 = 0x80;
inline constexpr std::uint8_t kAlt0 = 0x81;
inline constexpr std::uint8_t kAltMinus = 0x82;
inline constexpr std::uint8_t kAltEquals = 0x83;
// Tab does not follow the digit row's rule: 0x0F plus 0x76 would be 0x85, which is F11.
inline constexpr std::uint8_t kCtrlTab = 0x94;
inline constexpr std::uint8_t kAltTab = 0xA5;

// Function keys.
inline constexpr std::uint8_t kF1 = 0x3B;
// F1 to F10 are consecutive, so key n is 0x3A + n; F10 is 0x44.
inline constexpr std::uint8_t kF2 = 0x3C;
inline constexpr std::uint8_t kF3 = 0x3D;
inline constexpr std::uint8_t kF4 = 0x3E;
inline constexpr std::uint8_t kF5 = 0x3F;
inline constexpr std::uint8_t kF6 = 0x40;
inline constexpr std::uint8_t kF7 = 0x41;
inline constexpr std::uint8_t kF8 = 0x42;
inline constexpr std::uint8_t kF9 = 0x43;
inline constexpr std::uint8_t kF10 = 0x44;
// F11 and F12 lie far from F10, so a range test from kF1 to kF12 would also take in the cursor
// keys and much else. Their eight codes run on from here in pairs, plain, Shift, Ctrl and Alt: F11
// is 0x85, 0x87, 0x89 and 0x8B.
inline constexpr std::uint8_t kF11 = 0x85;
inline constexpr std::uint8_t kF12 = 0x86;
// With Shift, Ctrl or Alt, F1 to F10 form three blocks of ten that follow one another, starting at
// 0x54, 0x5E and 0x68. F5 is therefore 0x58, 0x62 and 0x6C.
inline constexpr std::uint8_t kShiftF1 = 0x54;
inline constexpr std::uint8_t kShiftF2 = 0x55;
inline constexpr std::uint8_t kShiftF3 = 0x56;
inline constexpr std::uint8_t kShiftF4 = 0x57;
inline constexpr std::uint8_t kShiftF5 = 0x58;
inline constexpr std::uint8_t kShiftF6 = 0x59;
inline constexpr std::uint8_t kShiftF7 = 0x5A;
inline constexpr std::uint8_t kShiftF8 = 0x5B;
inline constexpr std::uint8_t kShiftF9 = 0x5C;
inline constexpr std::uint8_t kShiftF10 = 0x5D;
inline constexpr std::uint8_t kShiftF11 = 0x87;
inline constexpr std::uint8_t kShiftF12 = 0x88;
inline constexpr std::uint8_t kCtrlF1 = 0x5E;
inline constexpr std::uint8_t kCtrlF2 = 0x5F;
inline constexpr std::uint8_t kCtrlF3 = 0x60;
inline constexpr std::uint8_t kCtrlF4 = 0x61;
inline constexpr std::uint8_t kCtrlF5 = 0x62;
inline constexpr std::uint8_t kCtrlF6 = 0x63;
inline constexpr std::uint8_t kCtrlF7 = 0x64;
inline constexpr std::uint8_t kCtrlF8 = 0x65;
inline constexpr std::uint8_t kCtrlF9 = 0x66;
inline constexpr std::uint8_t kCtrlF10 = 0x67;
inline constexpr std::uint8_t kCtrlF11 = 0x89;
inline constexpr std::uint8_t kCtrlF12 = 0x8A;
inline constexpr std::uint8_t kAltF1 = 0x68;
inline constexpr std::uint8_t kAltF2 = 0x69;
inline constexpr std::uint8_t kAltF3 = 0x6A;
inline constexpr std::uint8_t kAltF4 = 0x6B;
inline constexpr std::uint8_t kAltF5 = 0x6C;
inline constexpr std::uint8_t kAltF6 = 0x6D;
inline constexpr std::uint8_t kAltF7 = 0x6E;
inline constexpr std::uint8_t kAltF8 = 0x6F;
inline constexpr std::uint8_t kAltF9 = 0x70;
inline constexpr std::uint8_t kAltF10 = 0x71;
inline constexpr std::uint8_t kAltF11 = 0x8B;
inline constexpr std::uint8_t kAltF12 = 0x8C;

// The cursor and editing keys. The separate cursor block shares its codes
// with the numeric pad; its character byte (kCursorBlock) tells them apart.
inline constexpr std::uint8_t kHome = 0x47;
inline constexpr std::uint8_t kUp = 0x48;
inline constexpr std::uint8_t kPageUp = 0x49;
// The codes missing from this group, 0x4A, 0x4C and 0x4E, are the keypad's minus, 5 and plus.
inline constexpr std::uint8_t kLeft = 0x4B;
inline constexpr std::uint8_t kRight = 0x4D;
inline constexpr std::uint8_t kEnd = 0x4F;
inline constexpr std::uint8_t kDown = 0x50;
inline constexpr std::uint8_t kPageDown = 0x51;
inline constexpr std::uint8_t kInsert = 0x52;
inline constexpr std::uint8_t kDelete = 0x53;
// The Ctrl codes have no fixed distance from the plain ones: Left goes from 0x4B to 0x73, but Home
// from 0x47 to 0x77. They have to be looked up by name.
inline constexpr std::uint8_t kCtrlLeft = 0x73;
inline constexpr std::uint8_t kCtrlRight = 0x74;
inline constexpr std::uint8_t kCtrlEnd = 0x75;
inline constexpr std::uint8_t kCtrlPageDown = 0x76;
inline constexpr std::uint8_t kCtrlHome = 0x77;
// Apart from the other Ctrl codes, because 0x78 to 0x83 are taken by Alt with the digit row.
inline constexpr std::uint8_t kCtrlPageUp = 0x84;
// Between this and kCtrlDown lie 0x8E to 0x90, the keypad's minus, 5 and plus with Ctrl.
inline constexpr std::uint8_t kCtrlUp = 0x8D;
inline constexpr std::uint8_t kCtrlDown = 0x91;
inline constexpr std::uint8_t kCtrlInsert = 0x92;
inline constexpr std::uint8_t kCtrlDelete = 0x93;
// For these ten keys the Alt code is the plain code plus 0x50: Home goes from 0x47 to 0x97, Delete
// from 0x53 to 0xA3.
inline constexpr std::uint8_t kAltHome = 0x97;
inline constexpr std::uint8_t kAltUp = 0x98;
inline constexpr std::uint8_t kAltPageUp = 0x99;
inline constexpr std::uint8_t kAltLeft = 0x9B;
inline constexpr std::uint8_t kAltRight = 0x9D;
inline constexpr std::uint8_t kAltEnd = 0x9F;
inline constexpr std::uint8_t kAltDown = 0xA0;
inline constexpr std::uint8_t kAltPageDown = 0xA1;
inline constexpr std::uint8_t kAltInsert = 0xA2;
inline constexpr std::uint8_t kAltDelete = 0xA3;

// The numeric pad. Its digits share the cursor keys' codes; its Enter and
// slash, new on the enhanced keyboard, report E0h as their scan code.
inline constexpr std::uint8_t kKeypad7 = 0x47;
// Equal to kUp, as the other digits equal their cursor keys. A switch on the scan code can't have
// both names as case labels, since duplicate values do not compile.
inline constexpr std::uint8_t kKeypad8 = 0x48;
inline constexpr std::uint8_t kKeypad9 = 0x49;
inline constexpr std::uint8_t kKeypadMinus = 0x4A;
inline constexpr std::uint8_t kKeypad4 = 0x4B;
inline constexpr std::uint8_t kKeypad5 = 0x4C;
inline constexpr std::uint8_t kKeypad6 = 0x4D;
inline constexpr std::uint8_t kKeypadPlus = 0x4E;
inline constexpr std::uint8_t kKeypad1 = 0x4F;
inline constexpr std::uint8_t kKeypad2 = 0x50;
inline constexpr std::uint8_t kKeypad3 = 0x51;
inline constexpr std::uint8_t kKeypad0 = 0x52;
inline constexpr std::uint8_t kKeypadPeriod = 0x53;
inline constexpr std::uint8_t kKeypadStar = 0x37;
// One name for two keys, Enter and slash, which the character byte must tell apart. It has the
// same value as kCursorBlock, but that one is compared with the character and this one with the
// scan code.
inline constexpr std::uint8_t kKeypadEnhanced = 0xE0;
inline constexpr std::uint8_t kCtrlKeypadMinus = 0x8E;
inline constexpr std::uint8_t kCtrlKeypad5 = 0x8F;
inline constexpr std::uint8_t kCtrlKeypadPlus = 0x90;
inline constexpr std::uint8_t kCtrlKeypadSlash = 0x95;
inline constexpr std::uint8_t kCtrlKeypadStar = 0x96;
// With Alt, slash and Enter get codes of their own, so here the scan code is enough to separate
// them; 0xA5 between them is kAltTab.
inline constexpr std::uint8_t kAltKeypadSlash = 0xA4;
inline constexpr std::uint8_t kAltKeypadEnter = 0xA6;

}  // namespace zcg::scan

namespace zcg {

// The character byte of the separate cursor block's keys, with or without
// Shift or Ctrl (Alt gives 00h as for every Alt combination).
inline constexpr std::uint8_t kCursorBlock = 0xE0;

}  // namespace zcg
