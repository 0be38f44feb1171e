#include "machine/terminal/dos/dos_path.h"

#include <cctype>
#include <string_view>

namespace zcg::terminal {
namespace {

// Besides letters and digits, what a DOS file name may hold.
constexpr std::string_view kNamePunctuation = "!#$%&'()-@^_`{}~";

char DosNameCharacter(unsigned char c) {
  if (std::isalnum(c) && c < 0x80) return static_cast<char>(std::toupper(c));
  if (kNamePunctuation.find(static_cast<char>(c)) != std::string_view::npos)
    return static_cast<char>(c);
  return '_';
}

// One name, with at most one dot: the one that starts its extension.
std::string DosName(std::string_view name) {
  const auto lastDot = name.rfind('.');
  std::string dos;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if ((c & 0xC0) == 0x80) continue;  // the rest of a UTF-8 character
    dos += (c == '.' && i == lastDot && i > 0) ? '.' : DosNameCharacter(c);
  }
  return dos;
}

}  // namespace

std::string DosPathOf(std::string_view linuxDirectory) {
  std::string path = "C:\\";
  bool first = true;
  while (!linuxDirectory.empty()) {
    const auto slash = linuxDirectory.find('/');
    const std::string_view name = linuxDirectory.substr(0, slash);
    linuxDirectory.remove_prefix(slash == std::string_view::npos ? linuxDirectory.size()
                                                                 : slash + 1);
    if (name.empty()) continue;
    if (!first) path += '\\';
    path += DosName(name);
    first = false;
  }
  if (path.size() > kLongestDosPath) path.resize(kLongestDosPath);
  return path;
}

}  // namespace zcg::terminal
