/*
 * Separates a terminal's replies about itself from keystrokes that arrived in the same input, then
 * decides whether that terminal reflows its lines when its width changes. The extracted identity
 * goes to one overload, which answers nullopt when neither name nor kind is recognised. The other
 * overload works from environment variables alone and settles on false when nothing matches. No
 * state is kept between calls.
 */
#include "machine/terminal/relay/terminal_kind.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>

namespace zcg::terminal {
namespace {

bool Set(const Variable& variable, const char* name) {
  const char* value = variable(name);
  return value && *value;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// CSI > Pp ; Pv ; Pc c, or CSI ? ... c: where it ends, or npos.
std::size_t AttributesEnd(std::string_view input, std::size_t at) {
  if (input.substr(at, 3) != "\x1b[>" && input.substr(at, 3) != "\x1b[?") return std::string::npos;
  std::size_t end = at + 3;
  while (end < input.size() &&
         (std::isdigit(static_cast<unsigned char>(input[end])) || input[end] == ';'))
    ++end;
  // Without the final c the result is npos, so a partial sequence stays in the input as typed
  // bytes.
  return end < input.size() && input[end] == 'c' ? end + 1 : std::string::npos;
}

// For ESC [ > 65 ; 7000 ; 1 c the first pass reads 65 and steps over the semicolon, the second
// reads 7000, and the third parameter is ignored.
void ReadAttributes(std::string_view answer, TerminalIdentity& identity) {
  if (answer[2] != '>') return;
  int values[2] = {0, 0};
  std::size_t at = 3;
  for (int& value : values) {
    const auto [end, error] =
        std::from_chars(answer.data() + at, answer.data() + answer.size(), value);
    if (error != std::errc()) return;
    at = static_cast<std::size_t>(end - answer.data()) + 1;
    // Stored before the second number is parsed, so ESC [ > 84 c still yields kind 84, with
    // version 0.
    if (&value == &values[0]) identity.da2Kind = value;
  }
  identity.da2Version = values[1];
}

}  // namespace

TerminalIdentity TakeIdentityAnswers(std::string& input) {
  TerminalIdentity identity;
  std::string typed;
  for (std::size_t at = 0; at < input.size();) {
    if (input.compare(at, 4, "\x1bP>|") == 0) {
      const std::size_t end = input.find("\x1b\\", at + 4);
      if (end != std::string::npos) {
        identity.name = input.substr(at + 4, end - at - 4);
        at = end + 2;
        continue;
      }
    }
    if (const std::size_t end = AttributesEnd(input, at); end != std::string::npos) {
      ReadAttributes(std::string_view(input).substr(at, end - at), identity);
      at = end;
      continue;
    }
    typed += input[at++];
  }
  input = std::move(typed);
  return identity;
}

// tmux, kitty, konsole, WezTerm, foot, VTE and rxvt-unicode reflow; xterm,
// GNU screen and mlterm do not.
std::optional<bool> ReflowsOnWidthChange(const TerminalIdentity& identity) {
  // Names arrive in mixed case and with a version, as in XTerm(379), hence lower case and a
  // substring search.
  const std::string name = Lower(identity.name);
  for (const char* reflows : {"tmux", "kitty", "konsole", "wezterm", "foot"})
    if (name.find(reflows) != std::string::npos) return true;
  if (name.find("xterm") != std::string::npos) return false;
  // -1 stands for a missing DA2 answer and falls to the default.
  switch (identity.da2Kind.value_or(-1)) {
    case 84:  // tmux
    case 65:  // VTE
    case 85:  // rxvt-unicode
      return true;
    case 41:  // xterm
    case 83:  // GNU screen
    case 24:  // mlterm
      return false;
    default:
      return std::nullopt;
  }
}

// tmux, kitty, VTE, rxvt-unicode and konsole reflow; GNU screen, xterm, st
// and mlterm do not.
bool ReflowsOnWidthChange(const Variable& variable) {
  // Order matters: a multiplexer's variable outranks those inherited from the window around it.
  if (Set(variable, "TMUX")) return true;
  if (Set(variable, "STY")) return false;
  const char* term = variable("TERM");
  const std::string_view name = term ? term : "";
  if (name == "xterm-kitty" || name.starts_with("rxvt-unicode") || name.starts_with("konsole"))
    return true;
  if (name.starts_with("st-") || name == "st" || name.starts_with("mlterm")) return false;
  if (Set(variable, "XTERM_VERSION")) return false;
  return Set(variable, "KITTY_WINDOW_ID") || Set(variable, "KONSOLE_VERSION") ||
         Set(variable, "VTE_VERSION");
}

}  // namespace zcg::terminal
