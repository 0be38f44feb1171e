#pragma once
#include <string>
#include <string_view>

// How a Linux directory reads as a DOS path: the file system is drive C:,
// each '/' a '\', letters upper case, every character a DOS name cannot
// hold (a blank, a second dot in a name, anything outside ASCII, ...) an
// underscore, and the whole cut to DOS's 64 characters. So /home/ann/src
// reads C:\HOME\ANN\SRC, and the swap file's root is always C:\.
namespace zcg::terminal {

inline constexpr std::size_t kLongestDosPath = 64;

std::string DosPathOf(std::string_view linuxDirectory);

}  // namespace zcg::terminal
