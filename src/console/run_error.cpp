/*
 * Formats run errors and keeps the current step in one variable, which a StepMarker sets and its
 * destructor restores, so nested markers work like a stack.
 */
#include "console/run_error.h"

namespace zcg {
namespace {
int currentStep = 0;
}

std::string RunErrorReport(const RunError& failure) {
  std::string report = "Error " + std::to_string(failure.number);
  if (failure.step != 0) report += " at pgm-ctr: " + std::to_string(failure.step);
  return report;
}

StepMarker::StepMarker(int step) : previous_(currentStep) { currentStep = step; }
StepMarker::~StepMarker() { currentStep = previous_; }
int StepMarker::Current() { return currentStep; }

// The step is copied into the error before unwinding destroys the markers.
void RaiseRunError(int number) { throw RunError{number, StepMarker::Current()}; }

}  // namespace zcg
