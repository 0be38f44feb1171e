#include "machine/terminal/wire/message_pipe.h"

namespace zcg::terminal::wire {

void Frame(std::uint8_t type, std::string_view payload, std::string& out) {
  out += FrameHead(type, payload.size());
  out.append(payload);
}

std::string FrameHead(std::uint8_t type, std::size_t length) {
  std::string head(1, static_cast<char>(type));
  Put(head, static_cast<std::uint32_t>(length));
  return head;
}

std::optional<Message> MessageReader::Next() {
  constexpr std::size_t kHeader = 1 + sizeof(std::uint32_t);
  if (broken_ || buffer_.size() - at_ < kHeader) return std::nullopt;
  std::string_view header(buffer_.data() + at_ + 1, sizeof(std::uint32_t));
  std::uint32_t length = 0;
  Get(header, length);
  if (length > kLongest) {
    broken_ = true;
    return std::nullopt;
  }
  if (buffer_.size() - at_ < kHeader + length) return std::nullopt;
  Message message{static_cast<std::uint8_t>(buffer_[at_]), buffer_.substr(at_ + kHeader, length)};
  at_ += kHeader + length;
  // Drop what was read once it is most of the buffer, so that a long run of
  // messages costs no quadratic copying.
  if (at_ == buffer_.size() || at_ > buffer_.size() / 2) {
    buffer_.erase(0, at_);
    at_ = 0;
  }
  return message;
}

}  // namespace zcg::terminal::wire
