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
#include "machine/terminal/relay/resident_set.h"

namespace zcg::terminal {
namespace {

// About sixty frames a second while the shell's output floods in.
constexpr std::chrono::milliseconds kFrameInterval{16};
// The PC's timer, for hooks that ask for it.
constexpr std::chrono::microseconds kTimerTick{54925};
constexpr std::size_t kTerminalReadBytes = 4096;
// How long a shell has to redraw its line after the size changed.
constexpr std::chrono::milliseconds kRedrawWait{250};

CursorShape DosShapeOf(const HostedCursor& cursor) {
  const bool block = cursor.style && cursor.style->shape != CursorShapeKind::kUnderline;
  return {static_cast<std::uint8_t>(block ? 0 : 6), 7, cursor.visible};
}

int MillisecondsUntil(std::optional<Clock::time_point> deadline) {
  if (!deadline) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
}

std::optional<Clock::time_point> Earliest(std::optional<Clock::time_point> a,
                                          std::optional<Clock::time_point> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

bool Due(std::optional<Clock::time_point> deadline) {
  return deadline && Clock::now() >= *deadline;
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
  const ScreenSize size = terminal_.Size();
  renderer_.Reset(size.rows, size.columns);
  Wake();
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
    char bytes[kTerminalReadBytes];
    const ssize_t n = read(terminal_.InputFd(), bytes, sizeof bytes);
    if (n > 0) {
      keys_.Add({bytes, static_cast<std::size_t>(n)}, Clock::now());
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      TerminalGone();
    }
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
  ShellStart start;
  start.path = ShellToHost();
  start.settings = terminal_.OriginalSettings();
  start.environment = {{"TERM", "xterm-256color"}, {kResidentVariable, marker_.Raise()}};
  shell_ = std::make_unique<ShellLink>(start);
}

ApplicationRun TerminalMachine::RunApplication(ServiceHooks& hooks) {
  HandToHostedScreen();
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
// back: two signals, two redraws of the same line.
void TerminalMachine::Unload() {
  HandToHostedScreen();
  marker_.Lower();
  AskForARepaint();
  Relay(nullptr);
}

void TerminalMachine::StayInert() {
  HandToHostedScreen();
  marker_.Lower();
  Relay(nullptr);
}

// --- Sleeping and waking ---

// What the program left on its screen becomes the hosted screen's, with the
// hosted cursor where the program's stands; a screen handed back as the
// wake found it changes nothing there, not even a pending wrap.
void TerminalMachine::HandToHostedScreen() {
  if (program_.Scrolls() > 0) hosted_.ScrollUp(std::min(program_.Scrolls(), kRows));
  hosted_.ReadCells(frame_.cells);
  const std::vector<CellChange> changes = program_.ChangesAgainst(frame_.cells);
  HostedCursor target;
  target.row = std::clamp(cursor_.row, 1, kRows) - 1;
  target.column = std::clamp(cursor_.column, 1, kColumns) - 1;
  const bool moved = target.row != atWake_.row || target.column != atWake_.column;
  hosted_.Paint(changes, !changes.empty() || program_.Scrolls() > 0 || moved ? std::optional(target)
                                                                             : std::nullopt);
  keys_.Clear();
  Wake();  // so that a second hand-over finds nothing new
}

void TerminalMachine::Wake() {
  hosted_.ReadCells(frame_.cells);
  program_.TakeFrom(frame_.cells);
  atWake_ = hosted_.Cursor();
  cursor_ = {atWake_.row + 1, atWake_.column + 1};
  shape_ = DosShapeOf(atWake_);
}

ApplicationRun TerminalMachine::Relay(ServiceHooks* hooks) {
  if (!shell_) return ApplicationRun::kEnded;
  PaintAsleep();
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
    if (dirty_ && Clock::now() >= lastPaint_ + kFrameInterval) PaintAsleep();
  }
}

// Blocks until the terminal, the shell, a signal or a deadline (a frame,
// the escape delay, the shell's size, the timer) has something.
TerminalMachine::RelayEvents TerminalMachine::WaitWhileAsleep(ServiceHooks* hooks) {
  const std::optional<Clock::time_point> deadline = RelayDeadline(hooks);
  const bool terminalWaits = !shell_->Backlogged();
  ShadowLink& shadow = hosted_.Link();
  // The shell's output waits in its pseudo-terminal while the shadow is far
  // behind, so that what is queued for it stays bounded.
  const short shellEvents =
      static_cast<short>((shadow.Backlogged() ? 0 : POLLIN) | (shell_->Sending() ? POLLOUT : 0));
  pollfd fds[] = {{terminal_.InputFd(), static_cast<short>(terminalWaits ? POLLIN : 0), 0},
                  {shell_->Fd(), shellEvents, 0},
                  {signals_.Fd(), POLLIN, 0},
                  {marker_.Fd(), POLLIN, 0},
                  {shadow.ReadFd(), POLLIN, 0},
                  {shadow.WriteFd(), static_cast<short>(shadow.Sending() ? POLLOUT : 0), 0}};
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
    const ShellLink::Output output = shell_->ReadInto(hosted_);
    dirty_ = dirty_ || output != ShellLink::Output::kNone;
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
    char bytes[kTerminalReadBytes];
    const ssize_t n = read(terminal_.InputFd(), bytes, sizeof bytes);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) TerminalGone();
    const std::string_view input(bytes, n > 0 ? static_cast<std::size_t>(n) : 0);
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

// What the shell wrote last is shown before the end.
ApplicationRun TerminalMachine::ShellEnded() {
  while (shell_->ReadInto(hosted_) == ShellLink::Output::kSome) {
  }
  PaintAsleep();
  return ApplicationRun::kEnded;
}

std::optional<Clock::time_point> TerminalMachine::RelayDeadline(ServiceHooks* hooks) {
  std::optional<Clock::time_point> deadline;
  if (dirty_) deadline = lastPaint_ + kFrameInterval;
  if (hooks && scanner_.Holding()) deadline = Earliest(deadline, holdDeadline_);
  deadline = Earliest(deadline, sizeBackAt_);
  // A shadow that stops taking its input, or one due to start.
  deadline = Earliest(deadline, hosted_.Link().NextCheck());
  if (hooks && hooks->WantsTimer()) {
    if (!nextTick_) nextTick_ = Clock::now() + kTimerTick;
    deadline = Earliest(deadline, nextTick_);
  } else {
    nextTick_.reset();
  }
  return deadline;
}

// The shadow's answers to the application's queries go to the shell as
// they come. A shadow started afresh knows nothing of the screen, so the
// application is asked to draw it again, as after deactivation.
void TerminalMachine::TendShadow(const RelayEvents& events) {
  ShadowLink& shadow = hosted_.Link();
  if (events.shadowWritable) shadow.Writable();
  if (events.shadowReadable) shadow.Readable();
  shadow.CheckAlive();
  if (const std::string replies = hosted_.TakeReplies(); !replies.empty()) shell_->Send(replies);
  if (shadow.Restarts() != shadowRestarts_) {
    shadowRestarts_ = shadow.Restarts();
    AskForARepaint();
    dirty_ = true;
  }
}

void TerminalMachine::AskForARepaint() {
  if (!shell_ || shell_->Process().Ended() || sizeBackAt_) return;
  // A pseudo-terminal that kept its size sent no signal, and there is
  // nothing to give back.
  if (shell_->Process().Resize(kRows - 1, kColumns)) sizeBackAt_ = Clock::now() + kRedrawWait;
}

void TerminalMachine::GiveSizeBack() {
  if (!sizeBackAt_) return;
  sizeBackAt_.reset();
  // The size was just changed on the same pseudo-terminal, so this takes
  // too; were it refused, the shell would only be a row short.
  shell_->Process().Resize(kRows, kColumns);
}

// Sends each piece of input on, offering the hot key to the hooks first.
// What follows a wake, and what the scanner still holds then, was typed for
// the program.
bool TerminalMachine::PassOn(std::vector<ScannedInput>& pieces, ServiceHooks* hooks) {
  bool woken = false;
  for (const ScannedInput& piece : pieces) {
    if (woken) {
      keys_.Add(piece.bytes, Clock::now());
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
  program_.Compose(frame_.cells);
  const bool onScreen =
      cursor_.row >= 1 && cursor_.row <= kRows && cursor_.column >= 1 && cursor_.column <= kColumns;
  frame_.cursor = {cursor_.row - 1, cursor_.column - 1, shape_.visible && onScreen, atWake_.style};
  WriteFrame(KeyModes{}, false);
}

void TerminalMachine::PaintAsleep() {
  hosted_.ReadCells(frame_.cells);
  const HostedCursor cursor = hosted_.Cursor();
  frame_.cursor = {cursor.row, cursor.column, cursor.visible, cursor.style};
  WriteFrame(hosted_.Modes(), hosted_.TakeBell());
  lastPaint_ = Clock::now();
  dirty_ = false;
}

// One write for the whole frame: modes, bell and cells.
void TerminalMachine::WriteFrame(const KeyModes& modes, bool bell) {
  std::string bytes = terminal_.KeyModesTo(modes);
  if (bell) bytes += '\a';
  bytes += renderer_.Render(frame_);
  if (renderer_.CursorStyleChanged()) terminal_.NoteCursorStyleChanged();
  terminal_.Write(Synchronized(bytes));
}

// --- Signals and the terminal ---

void TerminalMachine::HandleSignals() {
  for (const int signal : signals_.Take()) {
    if (signal == SIGCHLD && shell_) shell_->Process().Reap();
    if (signal == SIGTSTP) Suspend();
    if (signal == SIGCONT) terminal_.ReassertRawMode();
    if (signal == SIGWINCH || signal == SIGCONT) {
      const ScreenSize size = terminal_.Size();
      renderer_.Reset(size.rows, size.columns);
      dirty_ = true;
    }
  }
}

// Gives the terminal back for the stop and takes it again after it.
void TerminalMachine::Suspend() {
  terminal_.GiveBack();
  renderer_.TerminalGivenBack();
  signals_.StopProcess();
  terminal_.Take();
  signals_.Take();  // the continue itself, and a resize meanwhile, are seen to here
  if (shell_) shell_->Process().Reap();
  const ScreenSize size = terminal_.Size();
  renderer_.Reset(size.rows, size.columns);
  dirty_ = true;
}

// The user's terminal has hung up: end as a hang-up ends a program.
void TerminalMachine::TerminalGone() {
  kill(getpid(), SIGHUP);  // our own pid and a real signal: it cannot fail
  _exit(128 + SIGHUP);
}

void TerminalMachine::Finish() {
  shell_.reset();
  if (!terminal_.Taken()) return;
  terminal_.GiveBack();
  if (!everResident_) ShowWhatProgramLeft();
  std::string error = dos_.StandardError();
  if (!error.empty()) {
    if (error.back() != '\n') error += '\n';
    // The last words on the way out: a standard error that takes none
    // leaves nowhere else to say them.
    [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, error.data(), error.size());
  }
}

// A run that never went resident (a refusal, a failed start) leaves its
// words on the alternate screen, which the give-back takes away: they are
// repeated on the user's screen, row by row up to the last the program
// wrote in.
void TerminalMachine::ShowWhatProgramLeft() {
  hosted_.ReadCells(frame_.cells);
  const std::vector<CellChange> changes = program_.ChangesAgainst(frame_.cells);
  if (changes.empty()) return;
  std::string text;
  for (int row = 0; row <= changes.back().row; ++row) {
    std::string line;
    for (int column = 0; column < kColumns; ++column)
      AppendUtf8(line, kCp437Glyphs[program_.At(CellIndex(row, column)).character]);
    line.erase(line.find_last_not_of(' ') + 1);
    text += line + "\n";
  }
  terminal_.Write(text);
}

}  // namespace zcg::terminal
