#pragma once
#include <cstdint>
#include <memory>

#include "console/hot_key.h"
#include "console/ports/machine.h"
#include "console/program_image.h"
#include "console/swap_medium.h"
#include "console/text_console.h"

namespace zcg {

// Media a first Sleep may choose from, expanded memory first.
enum SwapChoice : unsigned {
  kNoSwap = 0,
  kExpandedMemory = 1,
  kSwapFile = 2,
};

inline constexpr std::size_t kServiceResidentBytes = 4624;
inline constexpr std::size_t kLargestMouseState = 768;
// A hot-key press while DOS is busy waits this many timer ticks (about a
// second) for a safe moment, then lapses.
inline constexpr int kWakeGraceTicks = 18;
inline constexpr char kHaltMessage[] = "TSR Error: HALT";

// Keeps the program resident and asleep, wakes it on the hot key at a moment
// when DOS may be called, and removes it at its end.
//
// When the medium fails to take or give back the image, the program can no
// longer be resumed, but the interrupted application can: the service
// reports the halt, drops its hot key and medium, stays inert and lets the
// application run on, and the program ends without another word.
class ResidentService final : private ServiceHooks {
 public:
  ResidentService(const Machine& machine, TextConsole& console, ProgramImage& image);
  ~ResidentService() override;

  void SetHotKey(const Text& spec);
  // Returns at the next wake. Throws ProgramEnded when the program is not to
  // resume; raises a run error when the first call cannot go resident.
  void Sleep(unsigned choice, const Text& swapFileName);
  bool CanUnload() const;
  // The end of the program, normal or by a run error.
  void EndProgram();

 private:
  void GoResident(unsigned choice, const Text& swapFileName);
  std::unique_ptr<SwapMedium> ChooseMedium(unsigned choice, const Text& swapFileName);
  void SwapOut();
  void SwapIn();
  void WaitForWake();
  [[noreturn]] void Halt();
  void ReleaseMedium();
  void DropHotKey();

  bool OnKeystroke(Keystroke key, std::uint8_t shiftFlags) override;
  void OnShiftChange(std::uint8_t shiftFlags) override;
  void OnTimerTick() override;
  bool WantsTimer() const override;
  bool WakeNow() const override;
  void RequestWake();

  Machine machine_;
  TextConsole& console_;
  ProgramImage& image_;
  std::unique_ptr<SwapMedium> medium_;
  HotKey hotKey_{};
  bool hotKeyEnabled_ = false;
  bool resident_ = false;
  bool swapped_ = false;
  bool wakeNow_ = false;
  bool wakePending_ = false;
  int ticksWaited_ = 0;
};

}  // namespace zcg
