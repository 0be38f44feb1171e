#include "machine/terminal/keys/key_input.h"

#include <algorithm>
#include <utility>

#include "machine/terminal/keys/input_runs.h"

namespace zcg::terminal {
namespace {

bool IsControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// ESC P, ESC ] and ESC _ alone are Alt keys, but a read may also have cut
// an answer's control string just after them; an answer matters more than
// the escape delay on three Alt keys.
bool MayBeginControlString(std::string_view bytes) {
  return bytes.size() == 2 && bytes[0] == '\x1b' &&
         (bytes[1] == 'P' || bytes[1] == ']' || bytes[1] == '_');
}

}  // namespace

void KeyInput::Add(std::string_view bytes, Clock::time_point now) {
  pending_ += bytes;
  lastAdded_ = now;
  idle_ = false;
  Decode(false);
}

// A run waits for its end, anything else for the escape delay; a key
// decoded ahead waits for nothing.
std::optional<Clock::time_point> KeyInput::Deadline() const {
  if (!lastAdded_) return std::nullopt;
  if (run_ != Run::kNone) return *lastAdded_ + kRunGiveUp;
  if (pending_.empty() || !keys_.empty()) return std::nullopt;
  return *lastAdded_ + kEscapeDelay;
}

void KeyInput::Expire() {
  if (run_ != Run::kNone) {
    // What a run that lost its end holds back is its own.
    EndRun();
  } else {
    Decode(true);
  }
  // Idle, the decoder settles everything up to the next key; whatever it
  // could not is no key. What waits behind that key is read as idle too,
  // as the program comes to it: nothing more came.
  if (keys_.empty()) pending_.clear();
  idle_ = true;
  lastAdded_.reset();
}

// One pass over what waits, erased once at the end, and only as far as the
// next key: what follows it may be the application's (the key may end the
// wake), so it stays as it came. A paste or a control string under way is
// read on, since its bytes are its own.
void KeyInput::Decode(bool inputIdle) {
  const std::string_view bytes = pending_;
  std::size_t at = 0;
  while (at < bytes.size() && (keys_.empty() || run_ != Run::kNone)) {
    const std::string_view rest = bytes.substr(at);
    std::optional<std::size_t> taken;
    switch (run_) {
      case Run::kNone:
        taken = ReadKey(rest, inputIdle);
        break;
      case Run::kPaste:
        taken = ReadPaste(rest);
        break;
      case Run::kString:
        taken = ReadString(rest);
        break;
    }
    if (!taken) break;
    at += *taken;
  }
  pending_.erase(0, at);
}

std::optional<std::size_t> KeyInput::ReadKey(std::string_view bytes, bool inputIdle) {
  if (!inputIdle && MayBeginControlString(bytes)) return std::nullopt;
  DecoderSettings settings = settings_;
  settings.positionReportAwaited = positionReports_ > 0;
  const DecodeResult result = DecodeKey(bytes, inputIdle, settings);
  const std::size_t length = std::clamp<std::size_t>(result.consumed, 1, bytes.size());
  switch (result.status) {
    case Decoded::kNeedMore:
      return std::nullopt;
    case Decoded::kKey:
      keys_.push_back({result.key, std::string(bytes.substr(0, length)), result.keyScan});
      break;
    case Decoded::kDropped:
      if (result.event == KeyEvent::kRelease) LetGo(result.keyScan);
      break;
    case Decoded::kReply: {
      const std::string_view reply = bytes.substr(0, length);
      if (positionReports_ > 0 && IsPositionAnswer(reply)) --positionReports_;
      replies_ += reply;
      break;
    }
    case Decoded::kPasteStart:
      run_ = Run::kPaste;
      pasteTyping_ = typePastes_;
      droppedPaste_ = droppedPaste_ || !typePastes_;
      pasteTyped_ = 0;
      break;
    case Decoded::kStringStart:
      run_ = Run::kString;
      reply_.assign(bytes.substr(0, length));
      break;
  }
  return length;
}

// Past its first characters a paste is only searched for its end marker:
// its bytes are neither kept nor decoded.
std::optional<std::size_t> KeyInput::ReadPaste(std::string_view bytes) {
  std::size_t typed = 0;
  if (pasteTyping_) {
    const std::optional<std::size_t> taken = TypePasted(bytes);
    if (!taken) return std::nullopt;
    if (run_ == Run::kNone || pasteTyping_) return taken;
    typed = *taken;
  }
  const RunEnd end = FindPasteEnd(bytes.substr(typed));
  if (end.ended) {
    EndRun();
  } else if (typed + end.taken == 0) {
    return std::nullopt;  // the marker, cut in two by the read
  }
  return typed + end.taken;
}

// Types the paste's characters until its first control character or the
// last one to type; the end marker may come before either.
std::optional<std::size_t> KeyInput::TypePasted(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size() && pasteTyping_) {
    const std::string_view rest = bytes.substr(at);
    if (rest.starts_with(kPasteEnd)) {
      EndRun();
      return at + kPasteEnd.size();
    }
    if (kPasteEnd.starts_with(rest)) break;
    if (IsControl(static_cast<unsigned char>(rest[0]))) {
      pasteTyping_ = false;
      break;
    }
    // Printable bytes only reach the decoder, so its settings do not
    // matter: an erase character is a control character.
    const DecodeResult character = DecodeKey(rest, false, DecoderSettings{});
    if (character.status == Decoded::kNeedMore) break;  // a character the read cut in two
    if (character.status == Decoded::kKey) {
      keys_.push_back({character.key,
                       std::string(rest.substr(0, std::max<std::size_t>(character.consumed, 1)))});
      if (++pasteTyped_ == kPasteKeysTyped) pasteTyping_ = false;
    }
    at += std::max<std::size_t>(character.consumed, 1);
  }
  if (at == 0 && pasteTyping_) return std::nullopt;
  return at;
}

std::optional<std::size_t> KeyInput::ReadString(std::string_view bytes) {
  const RunEnd end = FindStringEnd(bytes);
  if (!end.ended && end.taken == 0) return std::nullopt;
  if (!replyTooLong_ && reply_.size() + end.taken > kLongestReply) {
    replyTooLong_ = true;
    std::string().swap(reply_);
  }
  if (!replyTooLong_) reply_.append(bytes.substr(0, end.taken));
  if (end.ended) {
    // Cut short or cancelled, it is no answer the application could read.
    if (end.terminated && !replyTooLong_) replies_ += reply_;
    EndRun();
  }
  return end.taken;
}

void KeyInput::EndRun() {
  run_ = Run::kNone;
  pasteTyping_ = false;
  pasteTyped_ = 0;
  std::string().swap(reply_);
  replyTooLong_ = false;
}

std::optional<Keystroke> KeyInput::Pop() {
  if (!Waiting()) return std::nullopt;
  const Typed taken = std::move(keys_.front());
  keys_.pop_front();
  if (taken.keyScan != 0 && std::find(held_.begin(), held_.end(), taken.keyScan) == held_.end())
    held_.push_back(taken.keyScan);
  return taken.key;
}

void KeyInput::LetGo(std::uint8_t keyScan) { std::erase(held_, keyScan); }

bool KeyInput::Waiting() {
  if (keys_.empty()) Decode(idle_);
  return !keys_.empty();
}

void KeyInput::Clear() {
  pending_.clear();
  keys_.clear();
  lastAdded_.reset();
  idle_ = false;
  EndRun();
}

std::string KeyInput::TakeWhatFollows() {
  std::string follows;
  for (const Typed& typed : keys_) follows += typed.bytes;
  follows += pending_;
  keys_.clear();
  pending_.clear();
  return follows;
}

std::string KeyInput::TakeReplies() { return std::exchange(replies_, {}); }

}  // namespace zcg::terminal
