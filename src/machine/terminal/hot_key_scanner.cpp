/*
 * Forwards each read whole as one piece, even an empty one, and holds nothing back.
 */
#include "machine/terminal/hot_key_scanner.h"

namespace zcg::terminal {

void HotKeyScanner::Feed(std::string_view input, std::vector<ScannedInput>& out) {
  out.push_back({ScannedInput::kForward, std::string(input)});
}

void HotKeyScanner::Timeout(std::vector<ScannedInput>&) {}

}  // namespace zcg::terminal
