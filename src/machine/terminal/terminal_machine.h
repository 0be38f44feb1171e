#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "console/ports/machine.h"
#include "machine/terminal/dos/expanded_memory.h"
#include "machine/terminal/dos/linux_dos.h"
#include "machine/terminal/dos/resident_marker.h"
#include "machine/terminal/drawing/program_screen.h"
#include "machine/terminal/drawing/renderer.h"
#include "machine/terminal/keys/hot_key_scanner.h"
#include "machine/terminal/keys/key_input.h"
#include "machine/terminal/relay/real_terminal.h"
#include "machine/terminal/relay/shell_link.h"
#include "machine/terminal/relay/signal_watch.h"
#include "machine/terminal/shadow_screen.h"

// The PC as a Linux terminal provides it. The user's shell runs on a
// pseudo-terminal of 80 x 25 whose screen libvterm keeps (the hosted
// screen); the real terminal shows that screen at its top left corner.
//
// Asleep, the machine relays: terminal input to the shell, except the hot
// key the service watches, which goes to the service's hooks; the shell's
// output into the hosted screen, painted at most about sixty times a second
// and at once when the output pauses. Awake, it reads nothing of the shell, whose output waits in
// the pseudo-terminal, and shows the program's cell memory, which the wake
// filled from the hosted screen; what the program leaves there when it
// sleeps or ends is written into the hosted screen.
//
// Real-terminal key modes are mirrored from the hosted application while it
// runs (see key_mode_tracker.h) and are the plain ones while the program is awake.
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

  void HandToHostedScreen();
  void Wake();
  void PaintAwake();
  void PaintAsleep();
  void WriteFrame(const KeyModes& modes, bool bell);
  void HandleSignals();
  void Suspend();
  [[noreturn]] void TerminalGone();
  void ShowWhatProgramLeft();

  SignalWatch signals_;
  RealTerminal terminal_;
  Renderer renderer_;
  ShadowScreen hosted_;
  int shadowRestarts_ = 0;
  ProgramScreen program_;
  Frame frame_;
  CursorPosition cursor_{};
  CursorShape shape_{};
  HostedCursor atWake_;
  KeyInput keys_;
  HotKeyScanner scanner_;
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
  bool dirty_ = false;
  Clock::time_point lastPaint_{};
};

}  // namespace zcg::terminal
