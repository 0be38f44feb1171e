#include "machine/terminal/terminal_machine.h"

#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "console/ports/code_page_437.h"
#include "machine/terminal/drawing/drawing_state.h"
#include "machine/terminal/left_text.h"
#include "machine/terminal/relay/resident_set.h"
#include "machine/terminal/shadow/shadow_server.h"
#include "machine/terminal/system/deadline.h"

namespace zcg::terminal {
namespace {

// The PC's timer, for hooks that ask for it.
constexpr std::chrono::microseconds kTimerTick{54925};
// How long an application's unfinished sequence may hold the pop-up back,
// and how much of its output is passed on at a time meanwhile: sequences
// end within a few bytes, and each step asks the shadow where it stands.
constexpr std::chrono::seconds kOpenSequencePatience{1};
constexpr std::size_t kBoundaryStep = 16;
// More position requests than this unanswered at once is no application's
// doing: past it, row-1 reports read as keys.
constexpr std::uint64_t kMostAnswersDue = 64;
// How long a shell has to redraw its line after the size changed.
constexpr std::chrono::milliseconds kRedrawWait{250};

CursorShape DosShapeOf(const ScreenState& state) {
  const bool block = state.cursorStyle && state.cursorStyle->shape != CursorShapeKind::kUnderline;
  return {static_cast<std::uint8_t>(block ? 0 : 6), 7, state.cursorVisible};
}

bool HoldsTheProgram(ScreenSize size) { return size.rows >= kRows && size.columns >= kColumns; }

// The shell's output, on to the real terminal unchanged, and then to the
// shadow, which catches up behind: the user sees it a step sooner.
class PassThrough final : public OutputReader {
 public:
  PassThrough(RealTerminal& terminal, ShadowClient* shadow)
      : terminal_(terminal), shadow_(shadow) {}
  void Feed(std::string_view output) override {
    terminal_.Write(output);
    if (shadow_) shadow_->Feed(output);
  }

 private:
  RealTerminal& terminal_;
  ShadowClient* shadow_;
};

// Of the window's possible places (80 x 25 within the terminal, holding the
// cursor), the one nearest the terminal's middle.
int WindowStart(int size, int window, int cursor) {
  const int middle = std::max(0, (size - window) / 2);
  const int lowest = std::max(0, cursor - window + 1);
  const int highest = std::max(0, std::min(cursor, size - window));
  return std::clamp(middle, lowest, std::max(lowest, highest));
}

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
    : terminal_(STDIN_FILENO, STDOUT_FILENO), keys_(DecoderSettings{}) {
  terminal_.Take();
  keys_ = KeyInput(DecoderSettings{terminal_.OriginalSettings().c_cc[VERASE]});
  size_ = terminal_.Size();
  shadow_ = std::make_unique<ShadowClient>(&ServeHostedScreen, size_.rows, size_.columns);
}

TerminalMachine::~TerminalMachine() { Finish(); }

Machine TerminalMachine::Ports() {
  return Machine{*this, *this, dos_, expandedMemory_, mouse_, coprocessor_, *this};
}

// --- VideoPort ---

std::span<std::uint8_t, kScreenBytes> TerminalMachine::CellMemory() { return program_.Memory(); }
ScreenSize TerminalMachine::Size() const { return {}; }
CursorPosition TerminalMachine::CursorAt() const { return cursor_; }
void TerminalMachine::MoveCursor(CursorPosition position) { cursor_ = position; }
CursorShape TerminalMachine::Shape() const { return shape_; }
void TerminalMachine::SetShape(CursorShape shape) { shape_ = shape; }
void TerminalMachine::ScrollUp(std::uint8_t attribute) { program_.ScrollUp(attribute); }
void TerminalMachine::CellsDrawn(std::size_t firstCell, std::size_t count) {
  program_.MarkDrawn(firstCell, count);
}
void TerminalMachine::CellsCopied(std::size_t firstCell, std::size_t count) {
  program_.MarkCopied(firstCell, count);
}

// --- KeyboardPort ---

std::optional<Keystroke> TerminalMachine::ReadKey() { return keys_.Pop(); }
bool TerminalMachine::KeyWaiting() { return keys_.Waiting(); }

// Shows the frame, then blocks until a key, a signal or the escape delay.
// The shell is not watched: its output is to wait.
void TerminalMachine::Idle() {
  if (keys_.Waiting()) return;
  PaintAwake();
  pollfd fds[] = {{terminal_.InputFd(), POLLIN, 0}, {signals_.Fd(), POLLIN, 0}};
  const std::optional<Clock::time_point> deadline = keys_.Deadline();
  if (poll(fds, 2, MillisecondsUntil(deadline)) < 0 && errno != EINTR) TerminalGone();
  HandleSignals();
  if (fds[0].revents != 0) {
    const std::optional<std::string_view> typed = terminal_.Read();
    if (!typed) TerminalGone();
    if (!typed->empty()) keys_.Add(*typed, Clock::now());
  } else if (Due(deadline)) {
    keys_.Expire();
  }
}

// --- ResidencyPort ---

bool TerminalMachine::CopyAlreadyResident() const {
  return CopyAnswers(std::getenv(kResidentVariable));
}

void TerminalMachine::WatchHotKey(std::optional<HotKey> key) { scanner_.Watch(key); }

void TerminalMachine::GoResident(std::size_t) {
  everResident_ = true;
  StartScreen();
  ShellStart start;
  start.path = ShellToHost();
  start.settings = terminal_.OriginalSettings();
  start.rows = size_.rows;
  start.columns = size_.columns;
  start.environment = {{kResidentVariable, marker_.Raise()}};
  shell_ = std::make_unique<ShellLink>(start);
}

ApplicationRun TerminalMachine::RunApplication(ServiceHooks& hooks) {
  HandBack();
  ShedCleanPages();
  return Relay(&hooks);
}

bool TerminalMachine::InterruptedProgramBelow() const {
  return shell_ && shell_->Process().InForeground();
}

bool TerminalMachine::VectorsTakenOver() const { return false; }

// Readline and zle redraw their line on SIGWINCH, which brings the prompt
// back below the farewell; nothing is typed into the shell. Readline 8
// redraws only when the size really changed, so the pseudo-terminal loses a
// row until the shell has answered (or a moment has passed) and then gets it
// back: two signals, two redraws of the same line. The shadow is no longer
// needed: nothing will wake.
void TerminalMachine::Unload() {
  HandBack();
  shadow_.reset();
  marker_.Lower();
  AskForARepaint();
  Relay(nullptr);
}

void TerminalMachine::StayInert() {
  HandBack();
  shadow_.reset();
  marker_.Lower();
  Relay(nullptr);
}

// --- Waking and sleeping ---

// Neither the real screen's cells nor its modes are known at the start. A
// soft reset brings the modes to a known state on the terminal and the
// shadow alike, and line feeds from the last row scroll the old rows into
// the terminal's scrollback, leaving a blank screen with the cursor at its
// top left: the screen a fresh shadow holds. The program's banner is then
// written from there.
void TerminalMachine::StartScreen() {
  ClearToAKnownScreen();
  wakeCursor_ = {1, 1};
}

void TerminalMachine::ClearToAKnownScreen() {
  std::string bytes = "\x1b[!p\x1b[?7h\x1b[" + std::to_string(size_.rows) + ";1H";
  bytes.append(static_cast<std::size_t>(size_.rows), '\n');
  bytes += "\x1b[H";
  terminal_.Write(bytes);
  if (shadow_) shadow_->Feed(bytes);
}

// A shadow started afresh knows nothing of the screen, and what the
// terminal shows can no longer be told: both are brought to a known blank
// screen, as at the start, and the application is asked to draw again. True
// when that was needed.
bool TerminalMachine::KnowTheScreenAgain() {
  if (!shadow_ || !shadow_->StartedAfresh()) return false;
  ClearToAKnownScreen();
  AskForARepaint();
  return true;
}

void TerminalMachine::Wake() {
  if (!shadow_) return;
  ReachABoundary();
  atWake_ = shadow_->Picture();
  // A shadow that did not answer was started afresh, and the screen it
  // knows is the blank one both sides are brought to.
  if (KnowTheScreenAgain()) atWake_ = BlankPicture(size_.rows, size_.columns);
  keys_.FollowModes(atWake_.modes);
  ExpectTheAnswersDue();
  PlaceWindow();
  CopyWindow(atWake_.grid, top_, left_, window_);
  program_.TakeFrom(window_);
  const ScreenState& state = atWake_.state;
  cursor_ = wakeCursor_ = {state.cursorRow - top_ + 1, state.cursorColumn - left_ + 1};
  shape_ = DosShapeOf(state);
  renderer_.Begin(window_, top_, left_, state);
  KeepGiveBackReady();
  terminal_.Write(EnterDrawing(state));
  drawn_ = true;
}

// A position report on row 1 reads as F3 with modifiers: it is taken for an
// answer only while the application has requests unanswered. Answers that
// came asleep went to the shell; a modified F3 among them was counted too,
// which errs towards reading the next report as a key, as was done before
// anything was counted. The count starts again with each shadow, so it is
// put right at every hand-back.
void TerminalMachine::ExpectTheAnswersDue() {
  positionsAnswered_ += scanner_.TakePositionAnswers();
  const std::uint64_t asked = atWake_.state.positionRequests;
  const std::uint64_t due = asked > positionsAnswered_ ? asked - positionsAnswered_ : 0;
  keys_.ExpectPositionReports(static_cast<int>(std::min<std::uint64_t>(due, kMostAnswersDue)));
}

// The program's bytes may go to the terminal only where the application's
// output stands between sequences and characters, or they would be read as
// part of what it left unfinished. Until then the application's output is
// passed on a little at a time; a sequence or string still open after
// about a second is ended with CAN, on the terminal and the shadow alike.
void TerminalMachine::ReachABoundary() {
  // Most wakes find the output between sequences: the picture they need
  // anyway says so, and nothing more is asked.
  if (shadow_->Picture().state.betweenSequences) return;
  const Clock::time_point until = Clock::now() + kOpenSequencePatience;
  while (!shadow_->State().betweenSequences) {
    if (Clock::now() < until && ForwardSome(until)) continue;
    shadow_->Feed("\x18");
    terminal_.Write("\x18");
    return;
  }
}

// False when the shell wrote nothing more before `until`.
bool TerminalMachine::ForwardSome(Clock::time_point until) {
  if (!shell_) return false;
  PassThrough reader(terminal_, shadow_.get());
  return shell_->ReadFewInto(reader, kBoundaryStep, until) == ShellLink::Output::kSome;
}

void TerminalMachine::PlaceWindow() {
  const ScreenState& state = atWake_.state;
  top_ = WindowStart(state.rows, kRows, state.cursorRow);
  left_ = WindowStart(state.columns, kColumns, state.cursorColumn);
}

// Before the pop-up's first byte, what gives the screen back is made ready
// for a signal that ends the machine: every cell of the window as the wake
// found it, and the state.
void TerminalMachine::KeepGiveBackReady() {
  Renderer repaint;
  repaint.Begin(window_, top_, left_, atWake_.state);
  repaint.Forget(top_, left_, size_.rows, size_.columns);
  terminal_.KeepScreenGiveBack(ScreenGivenBack(repaint, /*styleChanged=*/true));
}

// What `renderer` drew over, painted back from the wake's picture, and the
// state the application left; the cursor's style only if it was changed.
std::string TerminalMachine::ScreenGivenBack(Renderer& renderer, bool styleChanged) const {
  return renderer.GiveBack(atWake_.grid) +
         LeaveDrawing(atWake_.state, atWake_.grid, styleChanged || renderer.CursorStyleChanged());
}

// The cells the program drew over are painted back from the shadow and the
// state is put back; then what the program left (its banner, its farewell)
// is written as text from the cursor, and the shell learns of a resize that
// came meanwhile.
void TerminalMachine::HandBack() {
  std::string bytes;
  if (drawn_) {
    positionsAnswered_ = atWake_.state.positionRequests -
                         static_cast<std::uint64_t>(keys_.PositionReportsExpected());
    keys_.ExpectPositionReports(0);
    if (resizedAwake_) TakeTheScreenAtItsNewSize();
    bytes = ScreenGivenBack(renderer_);
  }
  const std::string text = TextLeftBy(program_, window_, wakeCursor_, cursor_);
  if (shadow_) shadow_->Feed(text);
  terminal_.Write(Synchronized(bytes + text));
  terminal_.KeepScreenGiveBack({});
  drawn_ = false;
  if (shell_) {
    if (const std::string replies = keys_.TakeReplies(); !replies.empty()) shell_->Send(replies);
  }
  keys_.Clear();
  if (resizedAwake_) {
    resizedAwake_ = false;
    Resized();
  }
  program_.TakeFrom(window_);  // so that a second hand-back finds nothing new
  cursor_ = wakeCursor_;
}

ApplicationRun TerminalMachine::Relay(ServiceHooks* hooks) {
  if (!shell_) return ApplicationRun::kEnded;
  nextTick_.reset();
  for (;;) {
    if (shell_->Process().Ended()) return ShellEnded();
    const RelayEvents events = WaitWhileAsleep(hooks);
    const bool ended = TakeShellOutput(events);
    TendShadow(events);
    if (events.marker) marker_.DropCallers();
    std::vector<ScannedInput> pieces = TakeTerminalInput(events, hooks);
    if (PassOn(pieces, hooks) || TimerWakes(hooks)) {
      Wake();
      return ApplicationRun::kWoken;
    }
    if (ended) return ShellEnded();
  }
}

// Blocks until the terminal, the shell, the shadow, a signal or a deadline
// (the escape delay, the shell's size, the timer) has something.
TerminalMachine::RelayEvents TerminalMachine::WaitWhileAsleep(ServiceHooks* hooks) {
  const std::optional<Clock::time_point> deadline = RelayDeadline(hooks);
  const bool terminalWaits = !shell_->Backlogged();
  ShadowClient* shadow = shadow_.get();
  // The shell's output waits in its pseudo-terminal while the shadow is far
  // behind, so that what is queued for it stays bounded.
  const bool shadowBehind = shadow && shadow->Backlogged();
  const short shellEvents =
      static_cast<short>((shadowBehind ? 0 : POLLIN) | (shell_->Sending() ? POLLOUT : 0));
  pollfd fds[] = {{terminal_.InputFd(), static_cast<short>(terminalWaits ? POLLIN : 0), 0},
                  {shell_->Fd(), shellEvents, 0},
                  {signals_.Fd(), POLLIN, 0},
                  {marker_.Fd(), POLLIN, 0},
                  {shadow ? shadow->ReadFd() : -1, POLLIN, 0},
                  {shadow ? shadow->WriteFd() : -1,
                   static_cast<short>(shadow && shadow->Sending() ? POLLOUT : 0), 0}};
  if (poll(fds, 6, MillisecondsUntil(deadline)) < 0 && errno != EINTR) TerminalGone();
  HandleSignals();
  return {fds[0].revents != 0,
          (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0,
          (fds[1].revents & POLLOUT) != 0,
          fds[3].revents != 0,
          fds[4].revents != 0,
          fds[5].revents != 0};
}

// True when the shell has ended.
bool TerminalMachine::TakeShellOutput(const RelayEvents& events) {
  bool ended = shell_->Process().Ended();
  if (events.shellWritable) shell_->Flush();
  if (events.shellReadable) {
    PassThrough reader(terminal_, shadow_.get());
    const ShellLink::Output output = shell_->ReadInto(reader);
    ended = ended || output == ShellLink::Output::kEnded;
    if (output == ShellLink::Output::kSome) GiveSizeBack();
  }
  if (Due(sizeBackAt_)) GiveSizeBack();
  return ended;
}

// With hooks, input goes through the hot-key scanner; without, straight on.
std::vector<ScannedInput> TerminalMachine::TakeTerminalInput(const RelayEvents& events,
                                                             ServiceHooks* hooks) {
  std::vector<ScannedInput> pieces;
  if (events.terminal) {
    const std::optional<std::string_view> typed = terminal_.Read();
    if (!typed) TerminalGone();
    const std::string_view input = *typed;
    if (!hooks) {
      shell_->Send(input);
      return pieces;
    }
    scanner_.Feed(input, pieces);
    holdDeadline_ = Clock::now() + kEscapeDelay;
  } else if (hooks && scanner_.Holding() && Due(holdDeadline_)) {
    scanner_.Timeout(pieces);
  }
  return pieces;
}

bool TerminalMachine::TimerWakes(ServiceHooks* hooks) {
  if (!hooks || !Due(nextTick_)) return false;
  nextTick_ = *nextTick_ + kTimerTick;
  hooks->OnTimerTick();
  return hooks->WakeNow();
}

// What the shell wrote last reaches the terminal before the end.
ApplicationRun TerminalMachine::ShellEnded() {
  PassThrough reader(terminal_, shadow_.get());
  while (shell_->ReadInto(reader) == ShellLink::Output::kSome) {
  }
  return ApplicationRun::kEnded;
}

std::optional<Clock::time_point> TerminalMachine::RelayDeadline(ServiceHooks* hooks) {
  std::optional<Clock::time_point> deadline;
  if (hooks && scanner_.Holding()) deadline = holdDeadline_;
  deadline = Earliest(deadline, sizeBackAt_);
  // A shadow that stops taking its input, or one due to start.
  if (shadow_) deadline = Earliest(deadline, shadow_->NextCheck());
  if (hooks && hooks->WantsTimer()) {
    if (!nextTick_) nextTick_ = Clock::now() + kTimerTick;
    deadline = Earliest(deadline, nextTick_);
  } else {
    nextTick_.reset();
  }
  return deadline;
}

void TerminalMachine::TendShadow(const RelayEvents& events) {
  if (!shadow_) return;
  shadow_->Tend(events.shadowReadable, events.shadowWritable);
  KnowTheScreenAgain();
}

void TerminalMachine::AskForARepaint() {
  if (!shell_ || shell_->Process().Ended() || sizeBackAt_) return;
  // A pseudo-terminal that kept its size sent no signal, and there is
  // nothing to give back.
  if (shell_->Process().Resize(std::max(1, size_.rows - 1), size_.columns))
    sizeBackAt_ = Clock::now() + kRedrawWait;
}

void TerminalMachine::GiveSizeBack() {
  if (!sizeBackAt_) return;
  sizeBackAt_.reset();
  // The size was just changed on the same pseudo-terminal, so this takes
  // too; were it refused, the shell would only be a row short.
  shell_->Process().Resize(size_.rows, size_.columns);
}

// The shell and the shadow take the real terminal's new size.
void TerminalMachine::Resized() {
  if (shadow_) shadow_->Resize(size_.rows, size_.columns);
  if (shell_ && !shell_->Process().Ended() && !sizeBackAt_)
    shell_->Process().Resize(size_.rows, size_.columns);
}

// Awake, the pop-up is drawn again in full over whatever the terminal made
// of the screen; the shadow and the application hear of the size at the
// hand-back.
void TerminalMachine::ResizedAwake() {
  resizedAwake_ = true;
  renderer_.Forget(top_, left_, size_.rows, size_.columns);
  KeepGiveBackReady();
}

// A terminal that ends the wake at another size than it began with holds
// the screen as the shadow at that size does, cut and moved as the
// terminal's own resize may have moved it; one back at its size holds what
// the wake found.
void TerminalMachine::TakeTheScreenAtItsNewSize() {
  const ScreenState& state = atWake_.state;
  if (!shadow_ || (state.rows == size_.rows && state.columns == size_.columns)) return;
  shadow_->Resize(size_.rows, size_.columns);
  atWake_ = shadow_->Picture();
  renderer_.Forget(top_, left_, size_.rows, size_.columns);
}

// Sends each piece of input on, offering the hot key to the hooks first.
// What follows a wake, and what the scanner still holds then, was typed for
// the program. On a terminal too small for the program's screen the hot key
// only rings the bell.
bool TerminalMachine::PassOn(std::vector<ScannedInput>& pieces, ServiceHooks* hooks) {
  bool woken = false;
  for (const ScannedInput& piece : pieces) {
    if (woken) {
      keys_.Add(piece.bytes, Clock::now());
    } else if (piece.kind == ScannedInput::kHotKey && hooks && !HoldsTheProgram(size_)) {
      // Inside the application's string a BEL would end it.
      if (!shadow_ || shadow_->State().betweenSequences) terminal_.Write("\a");
    } else if (piece.kind == ScannedInput::kHotKey && hooks) {
      if (!hooks->OnKeystroke(piece.key, piece.shiftFlags)) shell_->Send(piece.bytes);
      woken = hooks->WakeNow();
    } else {
      shell_->Send(piece.bytes);
    }
  }
  pieces.clear();
  if (woken) {
    scanner_.Timeout(pieces);
    for (const ScannedInput& piece : pieces) keys_.Add(piece.bytes, Clock::now());
  }
  return woken;
}

// --- Painting ---

void TerminalMachine::PaintAwake() {
  if (!drawn_) return;
  program_.Compose(frame_.cells);
  const bool onScreen =
      cursor_.row >= 1 && cursor_.row <= kRows && cursor_.column >= 1 && cursor_.column <= kColumns;
  frame_.cursor = {cursor_.row - 1, cursor_.column - 1, shape_.visible && onScreen,
                   atWake_.state.cursorStyle};
  terminal_.Write(Synchronized(renderer_.Render(frame_)));
}

// --- Signals and the terminal ---

void TerminalMachine::HandleSignals() {
  for (const int signal : signals_.Take()) {
    if (signal == SIGCHLD && shell_) shell_->Process().Reap();
    if (signal == SIGTSTP) Suspend();
    if (signal == SIGCONT) terminal_.ReassertRawMode();
    if (signal == SIGWINCH || signal == SIGCONT) {
      const ScreenSize size = terminal_.Size();
      if (size.rows == size_.rows && size.columns == size_.columns) continue;
      size_ = size;
      if (drawn_) {
        ResizedAwake();
      } else {
        Resized();
      }
    }
  }
}

// Gives the terminal back for the stop, the screen under the pop-up too, and
// takes it again after it. Meanwhile whatever started ZCG wrote to the
// screen, which the shadow never saw: both are brought to a known screen
// again, and the pop-up, if it is up, is drawn afresh over it.
void TerminalMachine::Suspend() {
  if (drawn_) terminal_.Write(ScreenGivenBack(renderer_));
  terminal_.GiveBack();
  signals_.StopProcess();
  terminal_.Take();
  signals_.Take();  // the continue itself, and a resize meanwhile, are seen to here
  if (shell_) shell_->Process().Reap();
  const ScreenSize size = terminal_.Size();
  const bool resized = size.rows != size_.rows || size.columns != size_.columns;
  size_ = size;
  if (resized) Resized();
  ClearToAKnownScreen();
  AskForARepaint();
  if (!drawn_) return;
  resizedAwake_ = resizedAwake_ || resized;
  if (shadow_) atWake_ = shadow_->Picture();
  terminal_.Write(EnterDrawing(atWake_.state));
  renderer_.Begin(window_, top_, left_, atWake_.state);
  renderer_.Forget(top_, left_, size_.rows, size_.columns);
  KeepGiveBackReady();
}

// The user's terminal has hung up: end as a hang-up ends a program.
void TerminalMachine::TerminalGone() {
  kill(getpid(), SIGHUP);  // our own pid and a real signal: it cannot fail
  _exit(128 + SIGHUP);
}

void TerminalMachine::Finish() {
  shell_.reset();
  if (!terminal_.Taken()) return;
  if (drawn_) HandBack();
  if (!everResident_) ShowWhatProgramLeft();
  terminal_.GiveBack();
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
  std::string text = TextLeftBy(program_, window_, wakeCursor_, cursor_);
  if (!text.empty() && cursor_.column != 1) text += "\r\n";
  terminal_.Write(text);
}

}  // namespace zcg::terminal
