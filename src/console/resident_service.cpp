/*
 * Swaps the program's image out, lets the application run until a wake is granted and brings the
 * image back, all within one call of Sleep. The first Sleep picks the medium and goes resident;
 * later ones reuse that medium and ignore their arguments. RunApplication is handed the service as
 * its hooks, which turn a matching key into wakeNow_, or into wakePending_ while DOS is busy. Once
 * resident, a failed swap ends in Halt instead of a run error.
 */
#include "console/resident_service.h"

#include <cctype>

#include "console/run_error.h"

namespace zcg {
namespace {

bool WellFormedSwapFileName(const Text& name) {
  // The length test comes first so that the three indexed characters exist. It also rejects a bare
  // "C:\", while "C:\X" is the shortest name that passes.
  return name.size() > 3 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':' &&
         name[2] == '\\';
}

}  // namespace

ResidentService::ResidentService(const Machine& machine, TextConsole& console, ProgramImage& image)
    : machine_(machine), console_(console), image_(image) {}

ResidentService::~ResidentService() = default;

void ResidentService::SetHotKey(const Text& spec) {
  hotKey_ = HotKeyFromSpec(spec);
  hotKeyEnabled_ = true;
  machine_.residency.WatchHotKey(hotKey_);
}

// Once the hooks decline every key, the machine has none to pick out of the
// application's input.
void ResidentService::DropHotKey() {
  hotKeyEnabled_ = false;
  machine_.residency.WatchHotKey(std::nullopt);
}

void ResidentService::Sleep(unsigned choice, const Text& swapFileName) {
  console_.HandBackCursor();
  if (resident_) {
    SwapOut();
  } else {
    GoResident(choice, swapFileName);
  }
  WaitForWake();
  SwapIn();
  console_.ResetConsole();
}

void ResidentService::GoResident(unsigned choice, const Text& swapFileName) {
  // These checks run before a medium is taken, so a run error raised here leaves nothing to give
  // back.
  if (!machine_.dos.BusyFlagsFound()) RaiseRunError(error::kIllegalCall);
  if (machine_.dos.OpenFileCount() > 0) RaiseRunError(error::kFilesOpen);
  const auto mouseState = machine_.mouse.SavedStateSize();
  if (mouseState && *mouseState > kLargestMouseState) RaiseRunError(error::kMouseStateTooLarge);
  medium_ = ChooseMedium(choice, swapFileName);
  // Nothing is resident yet, so a medium that cannot take the first image
  // is a reason not to go resident at all, whichever medium it is.
  if (medium_) {
    if (!medium_->Store(image_.Save())) {
      ReleaseMedium();
      RaiseRunError(error::kIllegalCall);
    }
    image_.Release();
    swapped_ = true;
  }
  resident_ = true;
  machine_.residency.GoResident(medium_ ? kServiceResidentBytes : machine_.dos.ProgramSize());
}

// With both bits set (choice 3), a failed allocation falls through to the file, and an empty file
// name then raises error 5. The file bit alone with an empty name returns null, and the program
// stays resident whole.
std::unique_ptr<SwapMedium> ResidentService::ChooseMedium(unsigned choice,
                                                          const Text& swapFileName) {
  if (choice & kExpandedMemory) {
    if (auto pages = AllocateExpandedMemory(machine_.expandedMemory, machine_.dos.ProgramSize()))
      return pages;
  }
  if ((choice & kSwapFile) && !swapFileName.empty()) {
    if (!WellFormedSwapFileName(swapFileName)) RaiseRunError(error::kBadFileName);
    if (auto file = CreateSwapFile(machine_.dos, swapFileName)) return file;
    RaiseRunError(error::kIllegalCall);
  }
  if (choice & kExpandedMemory) RaiseRunError(error::kIllegalCall);
  return nullptr;
}

void ResidentService::SwapOut() {
  if (!medium_) return;
  if (!medium_->Store(image_.Save())) Halt();
  image_.Release();
  swapped_ = true;
}

void ResidentService::SwapIn() {
  // Without a medium swapped_ stays false, so the wake finds the image still live and skips the
  // fetch.
  if (!swapped_) return;
  const auto image = medium_->Fetch();
  if (!image || !image_.Load(*image)) Halt();
  swapped_ = false;
}

void ResidentService::WaitForWake() {
  // Clearing both flags keeps a request left from an earlier sleep from waking the program at
  // once.
  wakeNow_ = false;
  wakePending_ = false;
  if (machine_.residency.RunApplication(*this) == ApplicationRun::kWoken) return;
  DropHotKey();
  ReleaseMedium();
  throw ProgramEnded{};
}

void ResidentService::Halt() {
  machine_.dos.WriteStandardError(kHaltMessage);
  DropHotKey();
  ReleaseMedium();
  machine_.residency.StayInert();
  throw ProgramEnded{};
}

void ResidentService::ReleaseMedium() {
  if (medium_) medium_->Release();
  medium_.reset();
}

bool ResidentService::CanUnload() const {
  if (!resident_) return true;
  return machine_.residency.InterruptedProgramBelow() && !machine_.residency.VectorsTakenOver();
}

// Safe to call before going resident: only the cursor is handed back then. Otherwise the medium is
// released whether or not the program can be unloaded.
void ResidentService::EndProgram() {
  console_.HandBackCursor();
  if (!resident_) return;
  DropHotKey();
  ReleaseMedium();
  if (CanUnload()) {
    machine_.residency.Unload();
  } else {
    machine_.residency.StayInert();
  }
}

bool ResidentService::OnKeystroke(Keystroke key, std::uint8_t shiftFlags) {
  if (!hotKeyEnabled_) return false;
  if (hotKey_.scan == 0) {
    OnShiftChange(shiftFlags);
    return false;
  }
  if (key.scan != hotKey_.scan || !hotKey_.StateMatches(shiftFlags)) return false;
  RequestWake();
  // The key is consumed even if DOS is busy and the request later lapses.
  return true;
}

void ResidentService::OnShiftChange(std::uint8_t shiftFlags) {
  if (hotKeyEnabled_ && hotKey_.scan == 0 && hotKey_.StateMatches(shiftFlags)) RequestWake();
}

void ResidentService::RequestWake() {
  // A repeated press while a request is pending does not restart its tick count.
  if (wakeNow_ || wakePending_) return;
  if (machine_.dos.Busy()) {
    wakePending_ = true;
    ticksWaited_ = 0;
  } else {
    wakeNow_ = true;
  }
}

void ResidentService::OnTimerTick() {
  if (!wakePending_) return;
  if (!machine_.dos.Busy()) {
    wakePending_ = false;
    // Busy is tested before the count, so DOS falling idle on tick 18 still wakes the program; a
    // busy tick 18 drops the request.
    wakeNow_ = true;
  } else if (++ticksWaited_ >= kWakeGraceTicks) {
    wakePending_ = false;
  }
}

bool ResidentService::WantsTimer() const { return wakePending_; }
bool ResidentService::WakeNow() const { return wakeNow_; }

}  // namespace zcg
