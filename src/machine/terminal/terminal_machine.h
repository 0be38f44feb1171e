#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/ports/machine.h"
#include "machine/terminal/cells/cell_grid.h"
#include "machine/terminal/dos/expanded_memory.h"
#include "machine/terminal/dos/linux_dos.h"
#include "machine/terminal/dos/resident_marker.h"
#include "machine/terminal/drawing/program_screen.h"
#include "machine/terminal/drawing/renderer.h"
#include "machine/terminal/keys/hot_key_scanner.h"
#include "machine/terminal/keys/key_input.h"
#include "machine/terminal/relay/real_terminal.h"
#include "machine/terminal/relay/shadow_client.h"
#include "machine/terminal/relay/shell_link.h"
#include "machine/terminal/relay/signal_watch.h"

// The PC as a Linux terminal provides it. The user's shell runs on a
// pseudo-terminal of the real terminal's size, and the machine passes bytes
// through both ways: every byte the shell writes reaches the real terminal
// unchanged, and every byte typed reaches the shell, the hot key alone
// excepted. A copy of the output goes to the shadow (shadow_client.h), which
// keeps what the real screen shows.
//
// At a wake the program's 80 x 25 screen is a window onto the shadow: the
// block that holds the cursor, as near the middle of the terminal as it can
// stand. The program draws over the real screen there; when it sleeps, the
// cells it changed are painted back from the shadow, and every piece of the
// terminal's state its drawing touched is put back, so that what the
// application writes next lands as it would have without it.
namespace zcg::terminal {

class NoMouse final : public MousePort {
 public:
  std::optional<std::size_t> SavedStateSize() const override { return std::nullopt; }
};

class IntegratedCoprocessor final : public CoprocessorPort {
 public:
  Coprocessor Installed() const override { return Coprocessor::kIntegrated; }
};

class TerminalMachine final : public VideoPort, public KeyboardPort, public ResidencyPort {
 public:
  // Takes the terminal on standard input and output; throws std::system_error
  // when it cannot.
  TerminalMachine();
  ~TerminalMachine() override;
  TerminalMachine(const TerminalMachine&) = delete;
  TerminalMachine& operator=(const TerminalMachine&) = delete;

  Machine Ports();
  // Hangs up the shell if it still runs, gives the terminal back and puts
  // there what must outlive the screen: what the program wrote, if it never
  // went resident, and what it wrote to standard error.
  void Finish();

  // VideoPort
  std::span<std::uint8_t, kScreenBytes> CellMemory() override;
  ScreenSize Size() const override;
  CursorPosition CursorAt() const override;
  void MoveCursor(CursorPosition position) override;
  CursorShape Shape() const override;
  void SetShape(CursorShape shape) override;
  void ScrollUp(std::uint8_t attribute) override;
  void CellsDrawn(std::size_t firstCell, std::size_t count) override;
  void CellsCopied(std::size_t firstCell, std::size_t count) override;

  // KeyboardPort
  std::optional<Keystroke> ReadKey() override;
  bool KeyWaiting() override;
  void Idle() override;

  // ResidencyPort
  bool CopyAlreadyResident() const override;
  void WatchHotKey(std::optional<HotKey> key) override;
  void GoResident(std::size_t residentBytes) override;
  ApplicationRun RunApplication(ServiceHooks& hooks) override;
  bool InterruptedProgramBelow() const override;
  bool VectorsTakenOver() const override;
  void Unload() override;
  void StayInert() override;

 private:
  struct RelayEvents {
    bool terminal = false;
    bool shellReadable = false;
    bool shellWritable = false;
    bool marker = false;
    bool shadowReadable = false;
    bool shadowWritable = false;
  };
  ApplicationRun Relay(ServiceHooks* hooks);
  RelayEvents WaitWhileAsleep(ServiceHooks* hooks);
  bool TakeShellOutput(const RelayEvents& events);
  std::vector<ScannedInput> TakeTerminalInput(const RelayEvents& events, ServiceHooks* hooks);
  bool TimerWakes(ServiceHooks* hooks);
  ApplicationRun ShellEnded();
  bool PassOn(std::vector<ScannedInput>& pieces, ServiceHooks* hooks);
  std::optional<Clock::time_point> RelayDeadline(ServiceHooks* hooks);
  void GiveSizeBack();
  void TendShadow(const RelayEvents& events);
  void AskForARepaint();
  void Resized();
  void ResizedAwake();
  void TakeTheScreenAtItsNewSize();

  void StartScreen();
  void ClearToAKnownScreen();
  bool KnowTheScreenAgain();
  void Wake();
  void ReachABoundary();
  bool ForwardSome(Clock::time_point until);
  void PlaceWindow();
  void KeepGiveBackReady();
  std::string ScreenGivenBack(Renderer& renderer, bool styleChanged = false) const;
  void HandBack();
  void PaintAwake();
  void HandleSignals();
  void Suspend();
  [[noreturn]] void TerminalGone();
  void ShowWhatProgramLeft();
  void ExpectTheAnswersDue();

  SignalWatch signals_;
  RealTerminal terminal_;
  ScreenSize size_;
  // None once the program has ended for good: then bytes are only passed.
  std::unique_ptr<ShadowClient> shadow_;

  // The wake's picture of the real screen and the window onto it.
  ScreenPicture atWake_;
  DisplayCells window_ = DisplayCells(kCells);
  int top_ = 0;
  int left_ = 0;
  CursorPosition wakeCursor_{};
  bool drawn_ = false;         // the program has drawn over the real screen
  bool resizedAwake_ = false;  // the pseudo-terminal learns of it at the hand-back

  Renderer renderer_;
  ProgramScreen program_;
  Frame frame_;
  CursorPosition cursor_{};
  CursorShape shape_{};
  KeyInput keys_;
  HotKeyScanner scanner_;
  // Of the application's cursor position requests the shadow counted
  // (ScreenState::positionRequests), those answered, as far as is known.
  std::uint64_t positionsAnswered_ = 0;
  std::optional<Clock::time_point> holdDeadline_;
  std::optional<Clock::time_point> nextTick_;
  std::optional<Clock::time_point> sizeBackAt_;

  LinuxDos dos_;
  InProcessExpandedMemory expandedMemory_;
  NoMouse mouse_;
  IntegratedCoprocessor coprocessor_;
  ResidentMarker marker_;
  std::unique_ptr<ShellLink> shell_;
  bool everResident_ = false;
};

}  // namespace zcg::terminal
