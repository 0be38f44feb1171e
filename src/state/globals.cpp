#include "state/globals.h"

#include <optional>

namespace zcg {

std::int16_t menuChoice = 0;
std::int16_t savedRow = 0;
std::int16_t savedColumn = 0;
bool doneFlag = false;
Text swapFileName;
Text screenSnapshot;

void ClearGlobals() {
  menuChoice = 0;
  savedRow = 0;
  savedColumn = 0;
  doneFlag = false;
  swapFileName.clear();
  screenSnapshot.clear();
}

namespace {

void PutNumber(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void PutText(std::vector<std::uint8_t>& out, const Text& text) {
  PutNumber(out, static_cast<std::uint32_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

// Reads back what PutNumber and PutText wrote, refusing to run past the end.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::optional<std::uint32_t> Number() {
    if (bytes_.size() - at_ < 4) return std::nullopt;
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(bytes_[at_++]) << (8 * i);
    return value;
  }
  std::optional<Text> String() {
    const auto size = Number();
    if (!size || bytes_.size() - at_ < *size || *size > kTextLimit) return std::nullopt;
    Text text(bytes_.begin() + static_cast<std::ptrdiff_t>(at_),
              bytes_.begin() + static_cast<std::ptrdiff_t>(at_ + *size));
    at_ += *size;
    return text;
  }
  bool AtEnd() const { return at_ == bytes_.size(); }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

std::uint32_t Word(std::int16_t value) { return static_cast<std::uint16_t>(value); }
std::int16_t Signed(std::uint32_t value) { return static_cast<std::int16_t>(value); }

}  // namespace

std::vector<std::uint8_t> GlobalsImage::Save() const {
  std::vector<std::uint8_t> out;
  PutNumber(out, Word(menuChoice));
  PutNumber(out, Word(savedRow));
  PutNumber(out, Word(savedColumn));
  PutNumber(out, doneFlag ? 1 : 0);
  PutText(out, swapFileName);
  PutText(out, screenSnapshot);
  return out;
}

void GlobalsImage::Release() { ClearGlobals(); }

bool GlobalsImage::Load(std::span<const std::uint8_t> bytes) {
  Reader in(bytes);
  const auto choice = in.Number();
  const auto row = in.Number();
  const auto column = in.Number();
  const auto done = in.Number();
  auto swapName = in.String();
  auto snapshot = in.String();
  if (!choice || !row || !column || !done || !swapName || !snapshot || !in.AtEnd()) return false;
  menuChoice = Signed(*choice);
  savedRow = Signed(*row);
  savedColumn = Signed(*column);
  doneFlag = *done != 0;
  swapFileName = std::move(*swapName);
  screenSnapshot = std::move(*snapshot);
  return true;
}

}  // namespace zcg
