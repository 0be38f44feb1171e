/*
 * Holds the wording the program prints and the tail of its swap file's name, as compile-time
 * views; start-up turns them into Text where it prints or joins them.
 */
#pragma once
#include <string_view>

namespace zcg::texts {

inline constexpr std::string_view kTitle = "ZCG - Zentrix Coder's Pocket Guide v1.0";
inline constexpr std::string_view kCopyright = "ZCG Copyright (C) 2026 Zentrix Software.";
inline constexpr std::string_view kHotKeyHint = "<ALT>+<P> activates ZCG";
// The hint for a hot key the user chose: its name, then this.
inline constexpr std::string_view kActivates = " activates ZCG";
inline constexpr std::string_view kFarewell =
    "ZCG - Zentrix Coder's Pocket Guide v1.0, Copyright (C) 2026 Zentrix Software.";
inline constexpr std::string_view kDeactivated = "Deactivated";
inline constexpr std::string_view kAlreadyResident = "ZCG is already resident";
// Starts with a backslash because start-up puts just a drive in front: "C:" gives C:\ZNX~~SWP.TMP.
inline constexpr std::string_view kSwapFileInRoot = "\\ZNX~~SWP.TMP";

inline constexpr std::string_view kNoDos2 = "No DOS 2.0+";
inline constexpr std::string_view kTooBig = "Program too big";
inline constexpr std::string_view kNo8087 = "No 8087";
inline constexpr std::string_view kNo80386 = "No 80386+";

// Sizes leave out the literal's closing null, so a changed length stops the build here.
static_assert(kTitle.size() == 39);
static_assert(kCopyright.size() == 40);
static_assert(kHotKeyHint.size() == 23);
static_assert(kFarewell.size() == 77);

}  // namespace zcg::texts
