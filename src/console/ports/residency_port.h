#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

#include "console/ports/hot_key.h"
#include "console/ports/keyboard_port.h"

namespace zcg {

// What the resident service hooks: the keyboard interrupt and the timer.
// The machine calls these while the interrupted application runs.
class ServiceHooks {
 public:
  virtual ~ServiceHooks() = default;
  // A keystroke arrived with `shiftFlags` held; true when the service takes
  // it, so that the application never sees it.
  virtual bool OnKeystroke(Keystroke key, std::uint8_t shiftFlags) = 0;
  // The shift or lock state changed without a keystroke.
  virtual void OnShiftChange(std::uint8_t shiftFlags) = 0;
  // About 18.2 times a second, but only while WantsTimer holds, so that a
  // machine with nothing pending needs no timer at all.
  virtual void OnTimerTick() = 0;
  virtual bool WantsTimer() const = 0;
  // Asked after every call above: the program is to wake now.
  virtual bool WakeNow() const = 0;
};

enum class ApplicationRun {
  kWoken,  // the hooks asked for the program
  kEnded,  // the machine stopped: nothing more will run
};

// Memory residency: the program ends to DOS but stays, and the interrupted
// application runs until the service wakes the program.
class ResidencyPort {
 public:
  virtual ~ResidencyPort() = default;
  virtual bool CopyAlreadyResident() const = 0;
  // The key the hooks take while the application runs, or none once the
  // service has dropped it. A PC hands the hooks every keystroke anyway; a
  // machine that must tell keys apart in a byte stream before it knows
  // whether they are the application's offers only this one.
  virtual void WatchHotKey(std::optional<HotKey> key) = 0;
  // DOS regains control with exit code 0; `residentBytes` stay in memory.
  virtual void GoResident(std::size_t residentBytes) = 0;
  // Runs the application with the hooks installed until they ask for a wake
  // or the machine stops.
  virtual ApplicationRun RunApplication(ServiceHooks& hooks) = 0;
  // The program that was interrupted was loaded before this one.
  virtual bool InterruptedProgramBelow() const = 0;
  // Another program has since hooked a vector the service hooked.
  virtual bool VectorsTakenOver() const = 0;
  // The end of a resident program: either every hook and all memory goes,
  // or the service stays behind, inert. Either way the application then runs
  // on, unhooked, until the machine stops, and only then does the call return.
  virtual void Unload() = 0;
  virtual void StayInert() = 0;
};

}  // namespace zcg
