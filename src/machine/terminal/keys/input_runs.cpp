#include "machine/terminal/keys/input_runs.h"

#include <algorithm>

namespace zcg::terminal {
namespace {

constexpr char kEsc = '\x1b';
constexpr char kBel = '\x07';
constexpr char kCan = '\x18';
constexpr char kSub = '\x1a';

}  // namespace

RunEnd FindPasteEnd(std::string_view body) {
  if (const std::size_t found = body.find(kPasteEnd); found != std::string_view::npos)
    return {found + kPasteEnd.size(), true, true};
  // The marker's only ESC is its first byte, so a marker cut short by the
  // read begins at the last ESC.
  const std::size_t tailFrom = body.size() - std::min(body.size(), kPasteEnd.size() - 1);
  const std::size_t escape = body.rfind(kEsc);
  if (escape != std::string_view::npos && escape >= tailFrom &&
      kPasteEnd.starts_with(body.substr(escape)))
    return {escape, false, false};
  return {body.size(), false, false};
}

RunEnd FindStringEnd(std::string_view body) {
  // A loop the compiler can keep tight: OSC 52 may bring a whole clipboard.
  std::size_t at = 0;
  while (at < body.size()) {
    const char c = body[at];
    if (c == kBel || c == kCan || c == kSub) return {at + 1, true, c == kBel};
    if (c == kEsc) {
      if (at + 1 == body.size()) return {at, false, false};
      if (body[at + 1] == '\\') return {at + 2, true, true};
      return {at, true, false};
    }
    ++at;
  }
  return {body.size(), false, false};
}

}  // namespace zcg::terminal
