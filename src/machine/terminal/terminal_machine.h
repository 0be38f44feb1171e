#pragma once
#include <optional>
#include <string>

#include "console/ports/machine.h"
#include "machine/terminal/dos/expanded_memory.h"
#include "machine/terminal/dos/linux_dos.h"
#include "machine/terminal/dos/resident_marker.h"
#include "machine/terminal/drawing/pop_up_session.h"
#include "machine/terminal/keys/key_input.h"
#include "machine/terminal/relay/relay.h"

// The PC as a Linux terminal provides it: the ports over a relay and a
// pop-up session. Asleep, the relay (relay/relay.h) passes bytes between the
// user's terminal and the shell, and a copy of the output to the shadow,
// which keeps what the real screen shows. At a wake the program draws over
// the real screen through the pop-up session (drawing/pop_up_session.h),
// in a window onto the shadow's picture, and its keys come from what is
// typed, decoded in the modes the application set. This class joins them:
// it says when a wake begins and ends, and what a stop or a resize means
// while the pop-up is up.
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
  ApplicationRun Sleep(ServiceHooks* hooks);
  void Wake();
  void CheckTheCopy(ScreenPicture& picture, int answersDue, bool paintsEveryCell = false);
  void FollowAResizeAwake();
  void StepAside(ScreenPicture picture);
  void ComeBack();
  void KeepGiveBackReady();
  void HandBack();
  void TakeTheScreenAtItsNewSize();
  void FollowSignals(const Relay::Signals& seen);
  void Suspend();
  void ContinuedFromOutside(bool resized);
  void DrawAfresh(bool resized);
  void ShowWhatProgramLeft();

  Relay relay_;
  PopUpSession session_;
  KeyInput keys_;

  LinuxDos dos_;
  InProcessExpandedMemory expandedMemory_;
  NoMouse mouse_;
  IntegratedCoprocessor coprocessor_;
  ResidentMarker marker_;
  bool everResident_ = false;
  // The wake found the shadow out of step with the terminal: the hand-back
  // asks the application to draw again.
  bool outOfStep_ = false;
  bool steppedAside_ = false;  // since the last wait for a key
  ScreenSize sizeAtWake_;
};

}  // namespace zcg::terminal
