#pragma once
#include <string>

namespace zcg {

// The numbered stop of the program: raised by an operation given an argument
// out of its range, caught in one place, which reports it and ends the
// program as its normal end does.
namespace error {
inline constexpr int kIllegalCall = 5;
inline constexpr int kStringTooLong = 15;
inline constexpr int kFilesOpen = 55;
inline constexpr int kBadFileName = 64;
inline constexpr int kMouseStateTooLarge = 209;
}  // namespace error

struct RunError {
  int number = 0;
  int step = 0;  // 0: the failing step is not known
};

// "Error 5 at pgm-ctr: 1204", or "Error 5" when the step is not known.
std::string RunErrorReport(const RunError& failure);

// The step that a failure is blamed on. Each place in the program that can
// fail marks itself with a fixed number for as long as it runs, so that the
// report names it and an unrelated edit does not renumber it.
class StepMarker {
 public:
  explicit StepMarker(int step);
  ~StepMarker();
  StepMarker(const StepMarker&) = delete;
  StepMarker& operator=(const StepMarker&) = delete;
  static int Current();

 private:
  int previous_;
};

[[noreturn]] void RaiseRunError(int number);

// The program itself ends: the machine stopped while it slept, or the
// service could no longer keep it. Nothing more of the program runs and
// nothing is reported; the service has already tidied up.
struct ProgramEnded {};

}  // namespace zcg
