/*
 * Forwards the program's free functions to the console and the service of the one bound runtime.
 * Constructing a ProgramRuntime binds it and destroying it unbinds it, so these functions may be
 * called only in between. Each call looks the runtime up afresh and keeps no state of its own.
 */
#include "console/runtime.h"

#include <cassert>

namespace zcg {
namespace {
ProgramRuntime* bound = nullptr;
TextConsole& Con() { return CurrentRuntime().Console(); }
ResidentService& Tsr() { return CurrentRuntime().Service(); }
}  // namespace

// The members are built in declaration order, and the service needs that order because it holds a
// reference to console_. Binding comes last, once all three exist.
ProgramRuntime::ProgramRuntime(const Machine& machine, ProgramImage& image)
    : machine_(machine),
      console_(machine.video, machine.keyboard),
      service_(machine_, console_, image) {
  assert(bound == nullptr);
  bound = this;
}

ProgramRuntime::~ProgramRuntime() { bound = nullptr; }

// The reference is valid only while that runtime lives, so callers must not keep it for a later
// run.
ProgramRuntime& CurrentRuntime() {
  assert(bound != nullptr);
  return *bound;
}

void Locate(int row, int column) { Con().Locate(row, column); }
void SetColor(int foreground, int background) { Con().SetColor(foreground, background); }
void PrintText(const Text& text) { Con().PrintText(text); }
void PrintNumber(long value) { Con().PrintNumber(value); }
void NewLine() { Con().NewLine(); }
void ClearScreen() { Con().ClearScreen(); }
int CursorRow() { return Con().CursorRow(); }
int CursorColumn() { return Con().CursorColumn(); }
Text InKey() { return Con().InKey(); }
int KeyWaiting() { return Con().KeyWaiting(); }
Text ReadKeys(int count) { return Con().ReadKeys(count); }
Text LineInput() { return Con().LineInput(); }
Text ReadScreenBuffer(int offset, int count) { return Con().ReadScreenBuffer(offset, count); }
void WriteScreenBuffer(int offset, const Text& bytes) { Con().WriteScreenBuffer(offset, bytes); }
void ResetConsole() { Con().ResetConsole(); }

void SetHotKey(const Text& spec) { Tsr().SetHotKey(spec); }
void Sleep(unsigned choice, const Text& swapFileName) { Tsr().Sleep(choice, swapFileName); }
bool CanUnload() { return Tsr().CanUnload(); }

}  // namespace zcg
