#pragma once
#include "console/ports/machine.h"
#include "console/program_image.h"
#include "console/resident_service.h"
#include "console/run_error.h"
#include "console/text.h"
#include "console/text_console.h"

// The operations the program is written against. They act on the console
// and the service of the run that is bound at the time; the program itself
// never sees a machine.
namespace zcg {

// The console and the service over one machine, for one run of the program.
// While it lives, the operations below act on it. Runs do not nest.
class ProgramRuntime {
 public:
  ProgramRuntime(const Machine& machine, ProgramImage& image);
  ~ProgramRuntime();
  ProgramRuntime(const ProgramRuntime&) = delete;
  ProgramRuntime& operator=(const ProgramRuntime&) = delete;

  TextConsole& Console() { return console_; }
  ResidentService& Service() { return service_; }
  const Machine& Hardware() const { return machine_; }

 private:
  Machine machine_;
  TextConsole console_;
  ResidentService service_;
};

ProgramRuntime& CurrentRuntime();

void Locate(int row, int column);
void SetColor(int foreground, int background);
void PrintText(const Text& text);
void PrintNumber(long value);
void NewLine();
void ClearScreen();
int CursorRow();
int CursorColumn();
Text InKey();
int KeyWaiting();
Text ReadKeys(int count);
Text LineInput();
Text ReadScreenBuffer(int offset, int count);
void WriteScreenBuffer(int offset, const Text& bytes);
void ResetConsole();

void SetHotKey(const Text& spec);
void Sleep(unsigned choice, const Text& swapFileName);
bool CanUnload();

}  // namespace zcg
