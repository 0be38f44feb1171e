// Arbitrary keys typed into the number converter over a known screen: every
// way out must hand the application's screen back byte for byte, and no
// entry may stop the program.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include "console/runtime.h"
#include "machine/virtual/virtual_pc.h"
#include "pages/number_converter.h"
#include "state/globals.h"
#include "state/screen_snapshot.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zcg::vpc::VirtualPc pc;
  for (std::size_t i = 0; i < zcg::kScreenBytes; ++i)
    pc.cells[i] = static_cast<std::uint8_t>(i * 7 + 3);
  const auto application = pc.cells;
  // Two bytes a key: the character and the scan code, as the keyboard gives them.
  for (std::size_t i = 0; i + 1 < size; i += 2) pc.Press({data[i], data[i + 1]});
  pc.Press({0x0D, 0x1C});  // Enter ends the entry
  pc.Press({'x', 0x2D});   // and a key closes the result

  zcg::ClearGlobals();
  zcg::GlobalsImage image;
  zcg::ProgramRuntime runtime(pc.Ports(), image);
  zcg::ResetConsole();
  zcg::SaveScreen();
  try {
    zcg::NumberConverter();
  } catch (const zcg::RunError&) {
    std::abort();  // no entry may stop the program
  } catch (const std::logic_error&) {
    return 0;  // the keys ran out with the page still waiting: nothing to check
  }
  if (pc.cells != application) std::abort();
  return 0;
}
