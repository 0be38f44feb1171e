#include "machine/terminal/terminal_machine.h"

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <utility>

#include "machine/terminal/left_text.h"
#include "machine/terminal/shadow/shadow_server.h"

namespace zcg::terminal {
namespace {

// Plain system calls rather than std::filesystem, which would bring the
// streams library and its locale machinery into the program.
std::string ProgramPath() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  if (length <= 0 || static_cast<std::size_t>(length) == sizeof path) return {};  // cut short
  return std::string(path, static_cast<std::size_t>(length));
}

std::string CanonicalPath(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return {};
  std::string canonical(resolved);
  std::free(resolved);
  return canonical;
}

std::string ShellToHost() {
  const passwd* user = getpwuid(getuid());
  return ChooseShell(
      std::getenv("SHELL"), user ? user->pw_shell : nullptr, ProgramPath(),
      [](const std::string& path) { return access(path.c_str(), X_OK) == 0; }, CanonicalPath);
}

}  // namespace

TerminalMachine::TerminalMachine()
    : relay_(&ServeHostedScreen),
      keys_(DecoderSettings{relay_.Terminal().OriginalSettings().c_cc[VERASE]}) {}

TerminalMachine::~TerminalMachine() { Finish(); }

Machine TerminalMachine::Ports() {
  return Machine{*this, *this, dos_, expandedMemory_, mouse_, coprocessor_, *this};
}

// --- VideoPort ---

std::span<std::uint8_t, kScreenBytes> TerminalMachine::CellMemory() {
  return session_.Program().Memory();
}
// The program's own 80 x 25, whatever the real terminal's size.
ScreenSize TerminalMachine::Size() const { return {}; }
CursorPosition TerminalMachine::CursorAt() const { return session_.Cursor(); }
void TerminalMachine::MoveCursor(CursorPosition position) { session_.MoveCursor(position); }
CursorShape TerminalMachine::Shape() const { return session_.Shape(); }
void TerminalMachine::SetShape(CursorShape shape) { session_.SetShape(shape); }
void TerminalMachine::ScrollUp(std::uint8_t attribute) { session_.Program().ScrollUp(attribute); }
void TerminalMachine::CellsDrawn(std::size_t firstCell, std::size_t count) {
  session_.Program().MarkDrawn(firstCell, count);
}
void TerminalMachine::CellsCopied(std::size_t firstCell, std::size_t count) {
  session_.Program().MarkCopied(firstCell, count);
}

// --- KeyboardPort ---

// Keys are decoded as the program asks for them, so a paste is read where
// the program stands when it comes to it: it types only where the program
// shows its cursor, which it does only while it takes a line of text.
std::optional<Keystroke> TerminalMachine::ReadKey() {
  keys_.TypePastes(session_.Shape().visible);
  return keys_.Pop();
}

bool TerminalMachine::KeyWaiting() {
  keys_.TypePastes(session_.Shape().visible);
  return keys_.Waiting();
}

// Shows the frame, then blocks until a key, a signal or the escape delay.
// The shell is not watched: its output is to wait. A paste dropped rings
// the bell.
void TerminalMachine::Idle() {
  if (KeyWaiting()) return;
  if (keys_.TakeDroppedPaste()) relay_.Terminal().Write("\a");
  relay_.Terminal().Write(session_.Paint());
  const std::optional<Clock::time_point> deadline = keys_.Deadline();
  const Relay::Awake awake = relay_.WaitAwake(deadline);
  FollowSignals(awake.signals);
  // What was typed went to the application while the pop-up stood aside.
  if (std::exchange(steppedAside_, false)) return;
  if (awake.typing) {
    if (const std::string_view typed = relay_.ReadTyped(); !typed.empty())
      keys_.Add(typed, Clock::now());
  } else if (Due(deadline)) {
    keys_.Expire();
  }
  if (keys_.TakeDroppedPaste()) relay_.Terminal().Write("\a");
}

// --- ResidencyPort ---

bool TerminalMachine::CopyAlreadyResident() const {
  return CopyAnswers(std::getenv(kResidentVariable));
}

void TerminalMachine::WatchHotKey(std::optional<HotKey> key) { relay_.WatchHotKey(key); }

// Neither the real screen's cells nor its modes are known at the start. A
// soft reset brings the modes to a known state on the terminal and the
// shadow alike, and line feeds from the last row scroll the old rows into
// the terminal's scrollback, leaving a blank screen with the cursor at its
// top left: the screen a fresh shadow holds. The program's banner is then
// written from there.
void TerminalMachine::GoResident(std::size_t) {
  everResident_ = true;
  relay_.AskWhoTheTerminalIs();
  relay_.ClearToAKnownScreen();
  session_.StartOnABlankScreen();
  ShellStart start;
  start.path = ShellToHost();
  start.environment = {{kResidentVariable, marker_.Raise()}};
  relay_.WatchAlso(marker_.Fd(), [this] { marker_.DropCallers(); });
  relay_.StartShell(std::move(start));
}

ApplicationRun TerminalMachine::RunApplication(ServiceHooks& hooks) {
  HandBack();
  relay_.Rest();
  return Sleep(&hooks);
}

bool TerminalMachine::InterruptedProgramBelow() const { return relay_.ShellInForeground(); }

bool TerminalMachine::VectorsTakenOver() const { return false; }

// Readline and zle redraw their line on SIGWINCH, which brings the prompt
// back below the farewell; nothing is typed into the shell. Readline 8
// redraws only when the size really changed, so the pseudo-terminal loses a
// row until the shell has answered (or a moment has passed) and then gets it
// back: two signals, two redraws of the same line. The shadow is no longer
// needed: nothing will wake.
void TerminalMachine::Unload() {
  HandBack();
  relay_.DropShadow();
  marker_.Lower();
  relay_.WatchAlso(-1, nullptr);
  relay_.AskForARepaint();
  relay_.Rest();
  Sleep(nullptr);
}

void TerminalMachine::StayInert() {
  HandBack();
  relay_.DropShadow();
  marker_.Lower();
  relay_.WatchAlso(-1, nullptr);
  relay_.Rest();
  Sleep(nullptr);
}

// --- Waking and sleeping ---

// What was typed after the key that woke the program is its first input.
ApplicationRun TerminalMachine::Sleep(ServiceHooks* hooks) {
  std::string typed;
  const ApplicationRun run = relay_.Run(hooks, typed);
  if (run != ApplicationRun::kWoken) return run;
  if (!typed.empty()) keys_.Add(typed, Clock::now());
  Wake();
  return run;
}

// The keys are read in the modes the application left, and the pop-up's
// give-back is kept ready before its first byte.
void TerminalMachine::Wake() {
  if (!relay_.Shadow()) return;
  sizeAtWake_ = relay_.Size();
  ScreenPicture picture = relay_.PictureAtWake();
  const int due = relay_.AnswersDue(picture.state.positionRequests);
  CheckTheCopy(picture, due);
  const std::string enter = session_.Begin(std::move(picture));
  keys_.FollowModes(session_.Picture().modes);
  keys_.ExpectPositionReports(due);
  KeepGiveBackReady();
  relay_.Terminal().Write(enter);
}

// What the terminal sent while it was asked is typed for the program, the
// application's answers among it.
void TerminalMachine::CheckTheCopy(ScreenPicture& picture, int answersDue, bool paintsEveryCell) {
  std::string typed;
  const std::optional<CursorPosition> shown = relay_.AskTheCursor(answersDue, typed);
  if (!typed.empty()) keys_.Add(typed, Clock::now());
  outOfStep_ = shown && !relay_.CheckTheCopy(picture, *shown, paintsEveryCell);
}

// For a signal that ends the machine: every cell of the window as the wake
// found it, and the state.
void TerminalMachine::KeepGiveBackReady() {
  relay_.Terminal().KeepScreenGiveBack(session_.GiveBackInFull());
}

// The cells the program drew over are painted back from the shadow and the
// state is put back; then what the program left (its banner, its farewell)
// is written as text from the cursor, and the shell learns of a resize that
// came meanwhile. The terminal's answers held while awake go to the shell,
// and then, as they came, the bytes typed after the key that ended the wake,
// but for the repeats and releases of keys the pop-up took.
void TerminalMachine::HandBack() {
  std::string bytes;
  const bool resized = session_.ResizedAwake();
  if (session_.Drawn()) {
    relay_.AnswersStillDue(session_.Picture().state.positionRequests,
                           keys_.PositionReportsExpected());
    keys_.ExpectPositionReports(0);
    if (session_.EndsAtAnotherSize(relay_.Size())) TakeTheScreenAtItsNewSize();
    bytes = session_.End();
  }
  const std::string text =
      TextLeftBy(session_.Program(), session_.AtWake(), session_.WakeCursor(), session_.Cursor());
  if (ShadowClient* shadow = relay_.Shadow()) shadow->Feed(text);
  relay_.Terminal().Write(Synchronized(bytes + text));
  relay_.Terminal().KeepScreenGiveBack({});
  relay_.SendToShell(keys_.TakeReplies());
  relay_.SendTypedAfterWake(keys_.TakeWhatFollows(), keys_.TakeKeysHeld());
  keys_.Clear();
  // Resized there and back, the shell's pseudo-terminal keeps its size and
  // sends no signal, though the terminal cut the application's screen: it
  // is asked to draw again.
  const bool backAtItsSize = resized && relay_.Size() == sizeAtWake_;
  if (resized) relay_.Resized();
  if (std::exchange(outOfStep_, false) || backAtItsSize) relay_.AskForARepaint();
  session_.Settle();
}

// A terminal that ends the wake at another size than it began with holds
// the screen as the shadow at that size does, cut and moved as the
// terminal's own resize may have moved it; one back at its size holds what
// the wake found.
void TerminalMachine::TakeTheScreenAtItsNewSize() {
  ShadowClient* shadow = relay_.Shadow();
  if (!shadow) return;
  const ScreenSize size = relay_.Size();
  shadow->Resize(size.rows, size.columns);
  session_.TakeScreenAt(shadow->Picture(), size);
}

// --- Signals while awake ---

// Awake, the pop-up is drawn again in full over whatever the terminal made
// of a new size; the shadow and the application hear of it at the
// hand-back.
void TerminalMachine::FollowSignals(const Relay::Signals& seen) {
  if (seen.stop) {
    Suspend();
  } else if (seen.continued) {
    ContinuedFromOutside(seen.resized);
  } else if (seen.resized && session_.Drawn()) {
    FollowAResizeAwake();
  } else if (seen.resized) {
    relay_.Resized();
  }
}

// The shadow takes the size at once and is checked against the terminal
// as at a wake: the pop-up parks the cursor where the application's stands
// (see PopUpSession::Paint), so the terminal's resize moved it with the
// application's rows. The screen is painted back from the shadow and the
// pop-up drawn again in its window at the new size. The shell hears of the
// size at the hand-back.
void TerminalMachine::FollowAResizeAwake() {
  if (!relay_.Shadow()) {
    session_.Resized(relay_.Size());
    KeepGiveBackReady();
    return;
  }
  relay_.ResizeTheCopy();
  ScreenPicture picture = relay_.PictureAtWake();
  if (session_.CursorParked()) {
    const bool outOfStep = outOfStep_;
    CheckTheCopy(picture, keys_.PositionReportsExpected(), /*paintsEveryCell=*/true);
    outOfStep_ = outOfStep_ || outOfStep;
  }
  if (!relay_.FitsTheProgram()) return StepAside(std::move(picture));
  relay_.Terminal().Write(Synchronized(session_.Reframe(std::move(picture))));
  KeepGiveBackReady();
}

namespace {

// Asleep for a while with the pop-up still up: the hot key ends the while.
class HotKeyOnly final : public ServiceHooks {
 public:
  bool OnKeystroke(Keystroke, std::uint8_t) override { return woken_ = true; }
  void OnShiftChange(std::uint8_t) override {}
  void OnTimerTick() override {}
  bool WantsTimer() const override { return false; }
  bool WakeNow() const override { return woken_; }

 private:
  bool woken_ = false;
};

}  // namespace

// A terminal smaller than the program's screen cannot show it whole, and
// the user would type blind: the pop-up steps aside. The screen is given
// back as at Quit, the shell hears of the size, and the application runs
// and takes what is typed, until the terminal holds the program's screen
// again or the hot key comes on one that does. The pop-up then comes back
// as it was, in a window placed anew over the screen as it is then; the
// shell ending meanwhile brings it back too, for Quit to end.
void TerminalMachine::StepAside(ScreenPicture picture) {
  steppedAside_ = true;
  relay_.Terminal().Write(Synchronized(session_.StandAside(std::move(picture))));
  relay_.Terminal().KeepScreenGiveBack({});
  relay_.Resized();
  if (std::exchange(outOfStep_, false)) relay_.AskForARepaint();
  relay_.Rest();
  HotKeyOnly hooks;
  std::string typed;
  relay_.Run(&hooks, typed, /*wakeOnceItHolds=*/true);
  if (!typed.empty()) keys_.Add(typed, Clock::now());
  ComeBack();
}

void TerminalMachine::ComeBack() {
  ScreenPicture picture = relay_.PictureAtWake();
  const int due = relay_.AnswersDue(picture.state.positionRequests);
  CheckTheCopy(picture, due);
  keys_.FollowModes(picture.modes);
  keys_.ExpectPositionReports(due);
  std::string bytes = session_.Resume(picture, relay_.Size(), /*resized=*/false);
  bytes += session_.Reframe(std::move(picture));
  relay_.Terminal().Write(Synchronized(bytes));
  KeepGiveBackReady();
}

// Gives the terminal back for the stop, the screen under the pop-up too, and
// takes it again after it. Meanwhile whatever started ZCG wrote to the
// screen, which the shadow never saw: both are brought to a known screen
// again, and the pop-up, if it is up, is drawn afresh over it.
void TerminalMachine::Suspend() {
  if (session_.Drawn()) relay_.Terminal().Write(session_.GiveBack());
  DrawAfresh(relay_.Stop());
}

// A stop from outside (SIGSTOP) left the pop-up on a screen that someone
// else then wrote to and may have scrolled: where its cells stand now is
// unknown, so all of the window is painted back, at least in place, before
// both sides are brought to a known screen and the pop-up is drawn afresh.
void TerminalMachine::ContinuedFromOutside(bool resized) {
  if (session_.Drawn()) relay_.Terminal().Write(session_.GiveBackInFull());
  relay_.Continued(resized);
  DrawAfresh(resized);
}

// After a stop, a pop-up that was up is drawn again over the screen both
// sides were brought to.
void TerminalMachine::DrawAfresh(bool resized) {
  if (!session_.Drawn()) return;
  ShadowClient* shadow = relay_.Shadow();
  ScreenPicture picture = shadow ? shadow->Picture() : session_.Picture();
  relay_.Terminal().Write(session_.Resume(std::move(picture), relay_.Size(), resized));
  KeepGiveBackReady();
}

void TerminalMachine::Finish() {
  relay_.EndShell();
  if (!relay_.Terminal().Taken()) return;
  if (session_.Drawn()) HandBack();
  if (!everResident_) ShowWhatProgramLeft();
  relay_.Terminal().Release();
  std::string error = dos_.StandardError();
  if (!error.empty()) {
    if (error.back() != '\n') error += '\n';
    // The last words on the way out: a standard error that takes none
    // leaves nowhere else to say them.
    [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, error.data(), error.size());
  }
}

// A run that never went resident (a refusal, a failed start) leaves its
// words where a program's output goes: from the cursor, as text.
void TerminalMachine::ShowWhatProgramLeft() {
  std::string text =
      TextLeftBy(session_.Program(), session_.AtWake(), session_.WakeCursor(), session_.Cursor());
  if (!text.empty() && session_.Cursor().column != 1) text += "\r\n";
  relay_.Terminal().Write(text);
}

}  // namespace zcg::terminal
