#pragma once
#include <cstdint>

#include "console/program_image.h"
#include "console/text.h"

namespace zcg {

// The program's six globals. Start-up sets them; the screen snapshot is the
// only writer of the saved cursor and the snapshot, the menu changes the
// choice through its argument.
extern std::int16_t menuChoice;
extern std::int16_t savedRow;
extern std::int16_t savedColumn;
extern bool doneFlag;
extern Text swapFileName;
extern Text screenSnapshot;

// Numbers 0, texts empty, truth values false.
void ClearGlobals();

// The globals as the image the resident service swaps out while the program
// sleeps.
class GlobalsImage final : public ProgramImage {
 public:
  std::vector<std::uint8_t> Save() const override;
  void Release() override;
  bool Load(std::span<const std::uint8_t> bytes) override;
};

}  // namespace zcg
