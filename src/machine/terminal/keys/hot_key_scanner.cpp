#include "machine/terminal/keys/hot_key_scanner.h"

#include <algorithm>

#include "machine/terminal/keys/input_runs.h"

// Only an ESC can begin an Alt combination, so the scan jumps from ESC to
// ESC and lets the key decoder read the key each one begins; everything
// between is forwarded as it stands. Inside a bracketed paste only the end
// marker is looked for.
namespace zcg::terminal {
namespace {

constexpr char kEsc = '\x1b';

void Forward(std::string_view bytes, std::vector<ScannedInput>& out) {
  if (bytes.empty()) return;
  if (!out.empty() && out.back().kind == ScannedInput::kForward) {
    out.back().bytes.append(bytes);
  } else {
    out.push_back({ScannedInput::kForward, std::string(bytes)});
  }
}

bool Watchable(const HotKey& key) { return key.scan != 0 && (key.wanted & shift::kAlt) != 0; }

}  // namespace

void HotKeyScanner::Watch(std::optional<HotKey> key) {
  key_ = key && Watchable(*key) ? key : std::nullopt;
  takenKey_.reset();
}

// The BIOS reports every Alt combination with character 0, and the watched
// key wants Alt, so its shift state rules out the function keys' plain forms.
bool HotKeyScanner::IsHotKey(const DecodeResult& key) const {
  return key_ && key.status == Decoded::kKey && key.key.character == 0 &&
         key.key.scan == key_->scan && key_->StateMatches(key.shiftFlags);
}

void HotKeyScanner::Feed(std::string_view input, std::vector<ScannedInput>& out) {
  if (held_.empty()) {
    Scan(input, out, /*hotKeys=*/true);
    return;
  }
  std::string bytes = std::move(held_);
  held_.clear();
  bytes.append(input);
  Scan(bytes, out, /*hotKeys=*/true);
}

void HotKeyScanner::TakenAwake(const std::vector<std::uint8_t>& keys) {
  for (const std::uint8_t key : keys)
    if (key != 0 && std::find(takenAwake_.begin(), takenAwake_.end(), key) == takenAwake_.end())
      takenAwake_.push_back(key);
}

void HotKeyScanner::Pass(std::string_view input, std::vector<ScannedInput>& out) {
  std::string bytes = std::move(held_);
  held_.clear();
  bytes.append(input);
  Scan(bytes, out, /*hotKeys=*/false);
}

// A key pressed again was let go in between, whether or not its release
// was seen.
bool HotKeyScanner::TakenWith(const DecodeResult& key) {
  const auto found = std::find(takenAwake_.begin(), takenAwake_.end(), key.keyScan);
  if (found == takenAwake_.end() || key.keyScan == 0) return false;
  if (key.event != KeyEvent::kRepeat) takenAwake_.erase(found);
  return key.event != KeyEvent::kPress;
}

void HotKeyScanner::Timeout(std::vector<ScannedInput>& out) {
  Forward(held_, out);
  held_.clear();
}

void HotKeyScanner::Scan(std::string_view bytes, std::vector<ScannedInput>& out, bool hotKeys) {
  std::size_t forwardFrom = 0;
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (inPaste_) {
      at = PasteEnd(bytes, at);
      continue;
    }
    const std::size_t escape = bytes.find(kEsc, at);
    // Characters typed between: whatever was held is let go.
    if (escape != at) takenKey_.reset();
    if (escape == std::string_view::npos) break;
    const std::string_view rest = bytes.substr(escape);
    if (rest.starts_with(kPasteStart)) {
      inPaste_ = true;
      at = escape + kPasteStart.size();
      continue;
    }
    // Only the erase character decodes by the settings, and only a hot key
    // on Backspace would notice, so the decoder's defaults do.
    const DecodeResult key = DecodeKey(rest, /*inputIdle=*/false, DecoderSettings{});
    if (key.status == Decoded::kNeedMore) {
      Forward(bytes.substr(forwardFrom, escape - forwardFrom), out);
      held_ = rest;
      return;
    }
    std::size_t next = escape + std::max<std::size_t>(key.consumed, 1);
    if (IsPositionAnswer(rest.substr(0, key.consumed))) ++positionAnswers_;
    if (takenKey_ && key.event != KeyEvent::kPress && key.keyScan == *takenKey_) {
      Forward(bytes.substr(forwardFrom, escape - forwardFrom), out);
      forwardFrom = next;
      if (key.event == KeyEvent::kRelease) takenKey_.reset();
    } else if (TakenWith(key)) {
      Forward(bytes.substr(forwardFrom, escape - forwardFrom), out);
      forwardFrom = next;
    } else if (hotKeys && IsHotKey(key)) {
      Forward(bytes.substr(forwardFrom, escape - forwardFrom), out);
      out.push_back({ScannedInput::kHotKey, std::string(rest.substr(0, key.consumed)), key.key,
                     key.shiftFlags});
      forwardFrom = next;
      takenKey_ = key.keyScan;
    } else if (key.status == Decoded::kKey && key.event == KeyEvent::kPress) {
      takenKey_.reset();
    } else if (key.status == Decoded::kStringStart) {
      // Its body holds no ESC; its end, ESC \, is no Alt+\ to take.
      next += FindStringEnd(bytes.substr(next)).taken;
    }
    at = next;
  }
  Forward(bytes.substr(forwardFrom), out);
}

std::size_t HotKeyScanner::PasteEnd(std::string_view bytes, std::size_t from) {
  if (endMarkerSeen_ > 0) {
    const std::string_view wanted = kPasteEnd.substr(endMarkerSeen_);
    const std::string_view next = bytes.substr(from, wanted.size());
    if (wanted.starts_with(next)) {
      if (next.size() < wanted.size()) {
        endMarkerSeen_ += next.size();
        return bytes.size();
      }
      endMarkerSeen_ = 0;
      inPaste_ = false;
      return from + next.size();
    }
    endMarkerSeen_ = 0;
  }
  const RunEnd end = FindPasteEnd(bytes.substr(from));
  if (end.ended) {
    inPaste_ = false;
    return from + end.taken;
  }
  endMarkerSeen_ = bytes.size() - from - end.taken;
  return bytes.size();
}

}  // namespace zcg::terminal
