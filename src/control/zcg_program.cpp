/*
 * Takes the resident program from its start-up checks through the banner and first sleep into a
 * menu loop that goes on across wakes. Sleep returns at the next wake, so one call of RunZcg spans
 * the whole stay in memory, and the code after a Sleep is what runs on waking. The steps share
 * globals such as menuChoice, swapFileName and doneFlag, and a run error in any of them unwinds to
 * RunZcg, which reports it.
 */
#include "control/zcg_program.h"

#include <algorithm>
#include <optional>

#include "console/runtime.h"
#include "control/program_steps.h"
#include "control/program_texts.h"
#include "menu/main_menu.h"
#include "pages/ascii_chart.h"
#include "pages/ega_colors.h"
#include "pages/number_converter.h"
#include "state/globals.h"
#include "state/screen_snapshot.h"

namespace zcg {
namespace {

constexpr DosVersion kOldestDos{2, 0};

// The first check that fails decides the message, so their order matters: old DOS without a
// coprocessor gives the DOS message. Free memory equal to the program size passes.
std::optional<std::string_view> Refusal(const Machine& machine) {
  if (machine.dos.Version() < kOldestDos) return texts::kNoDos2;
  if (machine.dos.FreeMemory() < machine.dos.ProgramSize()) return texts::kTooBig;
  const Coprocessor coprocessor = machine.coprocessor.Installed();
  if (coprocessor == Coprocessor::kNone) return texts::kNo8087;
  // Relies on the enumerators rising with the model: an 8087 or an 80287 ranks below k80387 and is
  // refused.
  if (coprocessor < Coprocessor::k80387) return texts::kNo80386;
  return std::nullopt;
}

void PrintLine(std::string_view text) {
  PrintText(Text(text));
  NewLine();
}

void StartUp(const HotKeyChoice& hotKey) {
  menuChoice = 1;
  {
    StepMarker at(step::kBanner);
    PrintLine(texts::kTitle);
    PrintLine(texts::kCopyright);
    PrintLine(Join(Text(hotKey.name), Text(texts::kActivates)));
    NewLine();
  }
  {
    StepMarker at(step::kSwapFileName);
    const Text directory = Text(CurrentRuntime().Hardware().dos.CurrentDirectory());
    swapFileName = Join(Left(directory, 2), Text(texts::kSwapFileInRoot));
  }
  {
    StepMarker at(step::kSetHotKey);
    SetHotKey(Text(hotKey.spec));
  }
  {
    StepMarker at(step::kFirstSleep);
    Sleep(kExpandedMemory | kSwapFile, swapFileName);
  }
  StepMarker at(step::kFirstSnapshot);
  SaveScreen();
}

// The application may park its cursor off the screen; it comes back to the
// nearest cell.
void LocateSavedCursor() {
  Locate(std::clamp<int>(savedRow, 1, kRows), std::clamp<int>(savedColumn, 1, kColumns));
}

void QuitToApplication() {
  StepMarker at(step::kQuit);
  RestoreScreen();
  LocateSavedCursor();
  Sleep(kSwapFile, Text());
  // Runs at the next wake, when the application's screen is still up; it must be saved before the
  // menu draws over it.
  menuChoice = 1;
  SaveScreen();
}

void Deactivate() {
  StepMarker at(step::kDeactivate);
  // Tested before the screen changes: on refusal doneFlag stays false and MainLoop shows the menu
  // again.
  if (!CanUnload()) return;
  RestoreScreen();
  LocateSavedCursor();
  SetColor(7, 0);
  NewLine();
  PrintLine(texts::kFarewell);
  PrintLine(texts::kDeactivated);
  doneFlag = true;
}

void RunStep(int step, void (*procedure)()) {
  StepMarker at(step);
  procedure();
}

void MainLoop() {
  do {
    {
      StepMarker at(step::kMainMenu);
      MainMenu(menuChoice);
    }
    switch (menuChoice) {
      case 1:
        RunStep(step::kAsciiChart, AsciiChart);
        break;
      case 2:
        RunStep(step::kNumberConverter, NumberConverter);
        break;
      case 3:
        RunStep(step::kEgaColors, EgaColors);
        break;
      case 4:
        QuitToApplication();
        break;
      case 5:
        Deactivate();
        break;
      default:
        break;
    }
  } while (!doneFlag);
}

void ReportRunError(const RunError& failure) {
  SetColor(7, 0);
  NewLine();
  PrintText(RunErrorReport(failure));
}

}  // namespace

int RunZcg(const Machine& machine, const HotKeyChoice& hotKey) {
  // Globals outlive a run: a doneFlag left true would end the next run's loop after one menu
  // choice.
  ClearGlobals();
  GlobalsImage image;
  ProgramRuntime runtime(machine, image);
  ResetConsole();
  if (const auto refusal = Refusal(machine)) {
    PrintText(Text(*refusal));
    runtime.Service().EndProgram();
    return 0;
  }
  if (machine.residency.CopyAlreadyResident()) {
    PrintText(Text(texts::kAlreadyResident));
    runtime.Service().EndProgram();
    return 0;
  }
  try {
    StartUp(hotKey);
    MainLoop();
  } catch (const RunError& failure) {
    ReportRunError(failure);
  } catch (const ProgramEnded&) {
    return 0;
  }
  runtime.Service().EndProgram();
  return 0;
}

}  // namespace zcg
