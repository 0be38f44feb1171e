#pragma once

// The numbers a run-error report gives for the places in the program that
// can fail. They are fixed: a report names one and tests expect it.
namespace zcg::step {
inline constexpr int kBanner = 101;
inline constexpr int kSwapFileName = 102;
inline constexpr int kSetHotKey = 103;
inline constexpr int kFirstSleep = 104;
inline constexpr int kFirstSnapshot = 105;
inline constexpr int kQuit = 106;
inline constexpr int kDeactivate = 107;
inline constexpr int kMainMenu = 108;
inline constexpr int kAsciiChart = 109;
inline constexpr int kNumberConverter = 110;
inline constexpr int kEgaColors = 111;
}  // namespace zcg::step
