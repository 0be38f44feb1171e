#pragma once
#include <memory>
#include <string_view>

#include "machine/terminal/keys/key_modes.h"

namespace zcg::terminal {

// Follows the key modes in a stream of terminal output, through a parser of
// its own, so that sequences split across reads and strings that merely
// contain such bytes are read as the hosted terminal reads them.
class KeyModeTracker {
 public:
  KeyModeTracker();
  ~KeyModeTracker();
  KeyModeTracker(const KeyModeTracker&) = delete;
  KeyModeTracker& operator=(const KeyModeTracker&) = delete;

  void Feed(std::string_view output);
  const KeyModes& Modes() const { return modes_; }

 private:
  struct Parser;
  std::unique_ptr<Parser> parser_;
  KeyModes modes_;
};

}  // namespace zcg::terminal
