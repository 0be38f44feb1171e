#include "machine/terminal/one_shot/page_picture.h"

#include <stdexcept>

#include "console/ports/cell_memory.h"
#include "console/ports/scan_codes.h"

namespace zcg::terminal {
namespace {

// The space bar: a key every page takes as "any key" and none reads as a
// command.
constexpr Keystroke kSpace{' ', scan::kSpace};

}  // namespace

PagePicture::PagePicture() { BlankCellMemory(cells_, kLightGreyOnBlack); }

Machine PagePicture::Ports() { return {*this, *this, rest_, rest_, rest_, rest_, rest_}; }

void PagePicture::ScrollUp(std::uint8_t attribute) { ScrollCellMemoryUp(cells_, attribute); }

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
