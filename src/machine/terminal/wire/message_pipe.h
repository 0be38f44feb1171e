#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

// Messages over a pipe between the relay and the shadow process: a type
// byte, a 32-bit length and that many bytes. Both ends are the same
// program, forked, so a payload may hold plain structs byte for byte.
namespace zcg::terminal::wire {

struct Message {
  std::uint8_t type = 0;
  std::string payload;
};

// Appends one framed message to `out`.
void Frame(std::uint8_t type, std::string_view payload, std::string& out);
// The frame's head alone, for a payload that follows it from elsewhere.
std::string FrameHead(std::uint8_t type, std::size_t length);

// Takes framed messages out of bytes as they arrive, whatever the pieces.
class MessageReader {
 public:
  // A message longer than this is a broken peer, never a real one.
  static constexpr std::size_t kLongest = 4 * 1024 * 1024;

  void Add(std::string_view bytes) { buffer_.append(bytes); }
  // The next whole message, if one has arrived.
  std::optional<Message> Next();
  // The peer sent a length no message can have.
  bool Broken() const { return broken_; }

 private:
  std::string buffer_;
  std::size_t at_ = 0;
  bool broken_ = false;
};

// Plain structs in and out of a payload.
template <typename T>
void Put(std::string& payload, const T& value) {
  static_assert(std::is_trivially_copyable_v<T>);
  payload.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <typename T>
bool Get(std::string_view& payload, T& value) {
  static_assert(std::is_trivially_copyable_v<T>);
  if (payload.size() < sizeof value) return false;
  std::memcpy(&value, payload.data(), sizeof value);
  payload.remove_prefix(sizeof value);
  return true;
}

}  // namespace zcg::terminal::wire
