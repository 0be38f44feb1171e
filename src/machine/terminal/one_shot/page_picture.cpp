#include "machine/terminal/one_shot/page_picture.h"

#include <algorithm>
#include <stdexcept>

#include "console/ports/scan_codes.h"

namespace zcg::terminal {
namespace {

constexpr std::uint8_t kLightGreyOnBlack = 0x07;
// The space bar: a key every page takes as "any key" and none reads as a
// command.
constexpr Keystroke kSpace{' ', scan::kSpace};

void Blank(std::span<std::uint8_t> cells, std::uint8_t attribute) {
  for (std::size_t i = 0; i < cells.size(); i += 2) {
    cells[i] = ' ';
    cells[i + 1] = attribute;
  }
}

}  // namespace

PagePicture::PagePicture() { Blank(cells_, kLightGreyOnBlack); }

Machine PagePicture::Ports() { return {*this, *this, rest_, rest_, rest_, rest_, rest_}; }

void PagePicture::ScrollUp(std::uint8_t attribute) {
  const std::size_t row = 2 * kColumns;
  std::copy(cells_.begin() + row, cells_.end(), cells_.begin());
  Blank(std::span(cells_).last(row), attribute);
}

void PagePicture::TakePicture() {
  if (!picture_) picture_ = cells_;
}

std::optional<Keystroke> PagePicture::ReadKey() {
  TakePicture();
  if (keyGiven_) return std::nullopt;
  keyGiven_ = true;
  return kSpace;
}

bool PagePicture::KeyWaiting() {
  TakePicture();
  return !keyGiven_;
}

// Every page waits for one key; a second wait could never end.
void PagePicture::Idle() {
  TakePicture();
  if (keyGiven_) throw std::logic_error("the page waited for a second key");
}

}  // namespace zcg::terminal
