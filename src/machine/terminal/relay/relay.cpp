#include "machine/terminal/relay/relay.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>

#include "machine/terminal/keys/key_input.h"
#include "machine/terminal/relay/cursor_check.h"
#include "machine/terminal/relay/terminal_kind.h"
#include "machine/terminal/system/resident_set.h"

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
// How long the wake waits for the terminal to say where its cursor is: a
// terminal answers at once, and over a slow link within a few round trips.
constexpr std::chrono::milliseconds kCursorAnswerWait{400};

bool HoldsTheProgram(ScreenSize size) { return size.rows >= kRows && size.columns >= kColumns; }

// The shell's output, on to the real terminal unchanged, and then to the
// shadow, which catches up behind: the user sees it a step sooner.
class PassThrough final : public OutputReader {
 public:
  PassThrough(RealTerminal& terminal, ShadowClient* shadow)
      : terminal_(terminal), shadow_(shadow) {}
  void Feed(std::string_view output) override {
    terminal_.Pass(output);
    if (shadow_) shadow_->Feed(output);
  }

 private:
  RealTerminal& terminal_;
  ShadowClient* shadow_;
};

}  // namespace

Relay::Relay(SandboxedChild::Serve serveShadow) : terminal_(STDIN_FILENO, STDOUT_FILENO) {
  terminal_.Take();
  size_ = terminal_.Size();
  rowsTold_ = size_.rows;
  if (serveShadow) {
    shadow_ = std::make_unique<ShadowClient>(std::move(serveShadow), size_.rows, size_.columns);
    if (ReflowsOnWidthChange(std::getenv)) shadow_->Reflows(true);
  }
}

void Relay::StartShell(ShellStart start) {
  start.settings = terminal_.OriginalSettings();
  start.rows = size_.rows;
  start.columns = size_.columns;
  shell_ = std::make_unique<ShellLink>(start);
  SendToShell(std::exchange(typedAtStart_, {}));
}

void Relay::SendToShell(std::string_view bytes) {
  if (shell_ && !bytes.empty()) shell_->Send(bytes);
}

void Relay::SendTypedAfterWake(std::string_view bytes, const std::vector<std::uint8_t>& keysHeld) {
  scanner_.TakenAwake(keysHeld);
  PassTyped(bytes);
}

// Everything goes to the shell but the repeats and releases of keys the
// pop-up took.
void Relay::PassTyped(std::string_view bytes) {
  if (!scanner_.HoldsKeysTakenAwake() && !scanner_.Holding()) {
    SendToShell(bytes);
    return;
  }
  std::vector<ScannedInput> pieces;
  scanner_.Pass(bytes, pieces);
  for (const ScannedInput& piece : pieces) SendToShell(piece.bytes);
  if (scanner_.Holding()) holdDeadline_ = Clock::now() + kEscapeDelay;
}

void Relay::WatchAlso(int fd, std::function<void()> readable) {
  alsoFd_ = fd;
  alsoReadable_ = std::move(readable);
}

bool Relay::FitsTheProgram() const { return HoldsTheProgram(size_); }

void Relay::Rest() {
  if (shadow_) shadow_->Rest();
  restDue_ = true;
}

ApplicationRun Relay::Run(ServiceHooks* hooks, std::string& typed, bool wakeOnceItHolds) {
  if (!shell_) return ApplicationRun::kEnded;
  nextTick_.reset();
  for (;;) {
    if (shell_->Process().Ended()) return ShellEnded();
    const Ready ready = WaitWhileAsleep(hooks);
    if (wakeOnceItHolds && HoldsTheProgram(size_)) return ApplicationRun::kWoken;
    const bool ended = TakeShellOutput(ready);
    TendShadow(ready);
    if (ready.also && alsoReadable_) alsoReadable_();
    std::vector<ScannedInput> pieces = TakeTerminalInput(ready, hooks);
    if (PassOn(pieces, hooks, typed) || TimerWakes(hooks)) return ApplicationRun::kWoken;
    if (ended) return ShellEnded();
  }
}

// Blocks until the terminal, the shell, the shadow, a signal or a deadline
// (the escape delay, the shell's size, the timer) has something.
Relay::Ready Relay::WaitWhileAsleep(ServiceHooks* hooks) {
  const std::optional<Clock::time_point> deadline = Deadline(hooks);
  const bool terminalWaits = !shell_->Backlogged();
  ShadowClient* shadow = shadow_.get();
  // The shell's output waits in its pseudo-terminal while the shadow or the
  // terminal is far behind, so that what is queued for them stays bounded;
  // what is typed is read on all the same.
  const bool behind = (shadow && shadow->Backlogged()) || terminal_.PassingBacklogged();
  const short shellEvents =
      static_cast<short>((behind ? 0 : POLLIN) | (shell_->Sending() ? POLLOUT : 0));
  pollfd fds[] = {{terminal_.InputFd(), static_cast<short>(terminalWaits ? POLLIN : 0), 0},
                  {shell_->Fd(), shellEvents, 0},
                  {signals_.Fd(), POLLIN, 0},
                  {alsoFd_, POLLIN, 0},
                  {shadow ? shadow->ReadFd() : -1, POLLIN, 0},
                  {shadow ? shadow->WriteFd() : -1,
                   static_cast<short>(shadow && shadow->Sending() ? POLLOUT : 0), 0},
                  {terminal_.Passing() ? terminal_.PassFd() : -1, POLLOUT, 0}};
  const bool nothingDue =
      !deadline && !(shadow && shadow->Sending()) && !terminal_.Passing() && !shell_->Sending();
  if (nothingDue && std::exchange(restDue_, false)) ShedCleanPages();
  if (poll(fds, 7, MillisecondsUntil(deadline)) < 0 && errno != EINTR) TerminalGone();
  FollowSignals();
  return {fds[0].revents != 0,
          (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0,
          (fds[1].revents & POLLOUT) != 0,
          fds[3].revents != 0,
          fds[4].revents != 0,
          fds[5].revents != 0,
          fds[6].revents != 0};
}

// The shell's end is seen to by whoever waits for it; a stop and a resize
// by whoever asks.
Relay::Signals Relay::TakeSignals() {
  Signals seen;
  bool sizeMayChange = false;
  for (const int signal : signals_.Take()) {
    if (signal == SIGCHLD && shell_) shell_->Process().Reap();
    if (signal == SIGTSTP) seen.stop = true;
    if (signal == SIGCONT) {
      terminal_.ReassertRawMode();
      seen.continued = true;
    }
    if (signal == SIGWINCH || signal == SIGCONT) sizeMayChange = true;
  }
  if (sizeMayChange && !seen.stop) {
    const ScreenSize size = terminal_.Size();
    seen.resized = size.rows != size_.rows || size.columns != size_.columns;
    size_ = size;
  }
  return seen;
}

// Asleep, nothing is drawn over the screen: the relay sees to a stop and a
// resize itself.
void Relay::FollowSignals() {
  const Signals seen = TakeSignals();
  if (seen.stop) {
    Stop();
  } else if (seen.continued) {
    Continued(seen.resized);
  } else if (seen.resized) {
    Resized();
  }
}

// True when the shell has ended.
bool Relay::TakeShellOutput(const Ready& ready) {
  bool ended = shell_->Process().Ended();
  if (ready.terminalWritable) terminal_.Writable();
  if (ready.shellWritable) shell_->Flush();
  if (ready.shellReadable) {
    PassThrough reader(terminal_, shadow_.get());
    const ShellLink::Output output = shell_->ReadInto(reader);
    ended = ended || output == ShellLink::Output::kEnded;
    if (output == ShellLink::Output::kSome) EndTheNudge();
  }
  if (Due(nudgeEndsAt_)) EndTheNudge();
  return ended;
}

// With hooks, input goes through the hot-key scanner; without, straight on
// but for the repeats and releases of keys the last pop-up took.
std::vector<ScannedInput> Relay::TakeTerminalInput(const Ready& ready, ServiceHooks* hooks) {
  std::vector<ScannedInput> pieces;
  if (ready.terminal) {
    const std::string_view input = ReadTyped();
    if (!hooks) {
      PassTyped(input);
      return pieces;
    }
    scanner_.Feed(input, pieces);
    holdDeadline_ = Clock::now() + kEscapeDelay;
  } else if (scanner_.Holding() && Due(holdDeadline_)) {
    scanner_.Timeout(pieces);
  }
  return pieces;
}

// Sends each piece of input on, offering the hot key to the hooks first.
// What follows a wake, and what the scanner still holds then, was typed for
// the program. On a terminal too small for the program's screen the hot key
// only rings the bell.
bool Relay::PassOn(std::vector<ScannedInput>& pieces, ServiceHooks* hooks, std::string& typed) {
  bool woken = false;
  for (const ScannedInput& piece : pieces) {
    if (woken) {
      typed += piece.bytes;
    } else if (piece.kind == ScannedInput::kHotKey && hooks && !HoldsTheProgram(size_)) {
      // Inside the application's string a BEL would end it.
      if (!shadow_ || shadow_->State().betweenSequences) terminal_.Write("\a");
    } else if (piece.kind == ScannedInput::kHotKey && hooks && !CanGiveBack()) {
      RefuseTheWake();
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
    for (const ScannedInput& piece : pieces) typed += piece.bytes;
  }
  return woken;
}

bool Relay::TimerWakes(ServiceHooks* hooks) {
  if (!hooks || !Due(nextTick_)) return false;
  nextTick_ = *nextTick_ + kTimerTick;
  hooks->OnTimerTick();
  return hooks->WakeNow();
}

// What the shell wrote last reaches the terminal before the end.
ApplicationRun Relay::ShellEnded() {
  PassThrough reader(terminal_, shadow_.get());
  while (shell_->ReadInto(reader) == ShellLink::Output::kSome) {
  }
  return ApplicationRun::kEnded;
}

std::optional<Clock::time_point> Relay::Deadline(ServiceHooks* hooks) {
  std::optional<Clock::time_point> deadline;
  if (scanner_.Holding()) deadline = holdDeadline_;
  deadline = Earliest(deadline, nudgeEndsAt_);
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

void Relay::TendShadow(const Ready& ready) {
  if (!shadow_) return;
  shadow_->Tend(ready.shadowReadable, ready.shadowWritable);
  KnowTheScreenAgain();
}

// --- The wake ---

ScreenPicture Relay::PictureAtWake() {
  ReachABoundary();
  ScreenPicture picture = shadow_->Picture();
  if (KnowTheScreenAgain()) picture = BlankPicture(size_.rows, size_.columns);
  return picture;
}

// A position report on row 1 reads as F3 with modifiers: it is taken for an
// answer only while the application has requests unanswered. Answers that
// came asleep went to the shell; a modified F3 among them was counted too,
// which errs towards reading the next report as a key, as was done before
// anything was counted. The count starts again with each shadow, so it is
// put right at every hand-back.
int Relay::AnswersDue(std::uint64_t requested) {
  positionsAnswered_ += scanner_.TakePositionAnswers();
  const std::uint64_t due = requested > positionsAnswered_ ? requested - positionsAnswered_ : 0;
  return static_cast<int>(std::min<std::uint64_t>(due, kMostAnswersDue));
}

void Relay::AnswersStillDue(std::uint64_t requested, int due) {
  positionsAnswered_ = requested - static_cast<std::uint64_t>(due);
}

// A wake draws over the screen only with a shadow to give it back from:
// while none runs (between a loss and the next start, which is rationed)
// the shell's output reaches no copy, and a picture would be a guess.
bool Relay::CanGiveBack() const { return shadow_ && shadow_->Running(); }

// The bell, and nothing drawn. With no shadow nobody knows where the
// application's output stands, so whatever it left open is ended first.
void Relay::RefuseTheWake() { terminal_.Write(std::string(kEndWhatIsOpen) + "\a"); }

std::optional<CursorPosition> Relay::AskTheCursor(int due, std::string& typed) {
  if (!asksTheCursor_ || lateAnswerDue_) return std::nullopt;
  std::string got;
  const std::optional<PositionReport> report = AwaitPositionReport(kAskTheCursor, due, got);
  typed += got;
  if (!report) return std::nullopt;
  return CursorPosition{report->row, report->column};
}

// Sends `ask`, which ends in a position request, and reads what is typed
// until the `due`-th report after the application's comes, or the bound:
// `got` is what came, that report taken out. A terminal that does not
// answer in time is not asked again until the late answer has come.
std::optional<PositionReport> Relay::AwaitPositionReport(std::string_view ask, int due,
                                                         std::string& got) {
  terminal_.Write(ask);
  const Clock::time_point until = Clock::now() + kCursorAnswerWait;
  std::optional<PositionReport> report;
  while (!(report = FindPositionReport(got, due)) && WaitForTyping(until)) got += ReadTyped();
  if (report) {
    got.erase(report->at, report->size);
    return report;
  }
  asksTheCursor_ = false;
  lateAnswerDue_ = true;
  answersBeforeTheLateOne_ = due - CountPositionReports(got);
  return std::nullopt;
}

// False at `until` with nothing typed.
bool Relay::WaitForTyping(Clock::time_point until) {
  pollfd fd{terminal_.InputFd(), POLLIN, 0};
  for (;;) {
    const int ready = poll(&fd, 1, MillisecondsUntil(until));
    if (ready > 0) return true;
    if (ready == 0) return false;
    if (errno != EINTR) TerminalGone();
  }
}

bool Relay::CheckTheCopy(ScreenPicture& picture, CursorPosition shows, bool paintsEveryCell) {
  const int row = std::clamp(shows.row - 1, 0, picture.state.rows - 1);
  const int column = std::clamp(shows.column - 1, 0, picture.state.columns - 1);
  const auto inStep = [&](const ScreenState& state) {
    return state.cursorRow == row && (paintsEveryCell || state.cursorColumn == column);
  };
  const bool grew = std::exchange(grewSinceCheck_, false);
  if (inStep(picture.state)) return true;
  const int rows = row - picture.state.cursorRow;
  if (shadow_ && (paintsEveryCell || column == picture.state.cursorColumn)) {
    if (grew) shadow_->PullBack(rows > 0);
    shadow_->Shift(rows);
    ScreenPicture shifted = shadow_->Picture();
    if (inStep(shifted.state)) {
      picture = std::move(shifted);
      return true;
    }
  }
  picture.state.cursorRow = row;
  picture.state.cursorColumn = column;
  picture.state.pendingWrap = false;
  return false;
}

// The program's bytes may go to the terminal only where the application's
// output stands between sequences and characters, or they would be read as
// part of what it left unfinished. Until then the application's output is
// passed on a little at a time; a sequence or string still open after
// about a second is ended, on the terminal and the shadow alike.
void Relay::ReachABoundary() {
  // Most wakes find the output between sequences: the picture they need
  // anyway says so, and nothing more is asked.
  if (shadow_->Picture().state.betweenSequences) return;
  const Clock::time_point until = Clock::now() + kOpenSequencePatience;
  while (!shadow_->State().betweenSequences) {
    if (Clock::now() < until && ForwardSome(until)) continue;
    EndWhatIsOpen();
    return;
  }
}

void Relay::EndWhatIsOpen() {
  terminal_.Write(kEndWhatIsOpen);
  if (shadow_) shadow_->Feed(kEndWhatIsOpen);
}

// False when the shell wrote nothing more before `until`.
bool Relay::ForwardSome(Clock::time_point until) {
  if (!shell_) return false;
  PassThrough reader(terminal_, shadow_.get());
  return shell_->ReadFewInto(reader, kBoundaryStep, until) == ShellLink::Output::kSome;
}

// --- Awake ---

Relay::Awake Relay::WaitAwake(std::optional<Clock::time_point> deadline) {
  pollfd fds[] = {{terminal_.InputFd(), POLLIN, 0}, {signals_.Fd(), POLLIN, 0}};
  if (poll(fds, 2, MillisecondsUntil(deadline)) < 0 && errno != EINTR) TerminalGone();
  return {TakeSignals(), fds[0].revents != 0};
}

std::string_view Relay::ReadTyped() {
  std::optional<std::string_view> typed = terminal_.Read();
  if (!typed) TerminalGone();
  if (identityLate_) TakeALateIdentity(*typed);
  if (lateAnswerDue_) DropALateAnswer(*typed);
  return *typed;
}

// Asked at the start, before the shell runs: the answers come before that
// to the position request sent after them, as a terminal answers in order.
// What is typed meanwhile goes to the shell once it starts. A terminal that
// does not answer in time is not asked at a wake until its late answers
// have come, and they reach no one.
void Relay::AskWhoTheTerminalIs() {
  if (!shadow_) return;
  std::string got;
  const std::optional<PositionReport> report =
      AwaitPositionReport(std::string(kAskWhoTheTerminalIs) + std::string(kAskTheCursor), 0, got);
  FollowTheIdentity(TakeIdentityAnswers(got));
  typedAtStart_ += got;
  identityLate_ = !report;
}

void Relay::FollowTheIdentity(const TerminalIdentity& identity) {
  if (const std::optional<bool> reflows = ReflowsOnWidthChange(identity))
    shadow_->Reflows(*reflows);
}

// Until the late position report comes, answers to who the terminal is are
// taken out of what is typed.
void Relay::TakeALateIdentity(std::string_view& typed) {
  identityTyped_.assign(typed);
  FollowTheIdentity(TakeIdentityAnswers(identityTyped_));
  typed = identityTyped_;
  if (FindPositionReport(typed, 0)) identityLate_ = false;
}

// The check's answer, come after the wake gave up on it, is no one's.
// The application's answers still owed come before it.
void Relay::DropALateAnswer(std::string_view& typed) {
  const std::optional<PositionReport> report = FindPositionReport(typed, answersBeforeTheLateOne_);
  if (!report) {
    answersBeforeTheLateOne_ -= CountPositionReports(typed);
    return;
  }
  typedNow_.assign(typed.substr(0, report->at));
  typedNow_.append(typed.substr(report->at + report->size));
  typed = typedNow_;
  lateAnswerDue_ = false;
  asksTheCursor_ = true;
}

// --- The screen both sides know ---

// Asleep, the stop may come with the application's output anywhere, and
// the release's bytes must not land inside what it left open.
bool Relay::Stop() {
  EndWhatIsOpen();
  terminal_.Release();
  signals_.StopProcess();
  terminal_.Take();
  signals_.Take();  // the continue itself, and a resize meanwhile, are seen to here
  if (shell_) shell_->Process().Reap();
  const ScreenSize size = terminal_.Size();
  const bool resized = size.rows != size_.rows || size.columns != size_.columns;
  size_ = size;
  Continued(resized);
  return resized;
}

// Whoever had the terminal during a stop wrote to it unseen, and may have
// scrolled it: what the screen shows is unknown, as after a fresh shadow.
void Relay::Continued(bool resized) {
  if (resized) Resized();
  ClearToAKnownScreen();
  AskForARepaint();
}

void Relay::Resized() {
  ResizeTheCopy();
  if (shell_ && !shell_->Process().Ended() && !nudgeEndsAt_)
    shell_->Process().Resize(size_.rows, size_.columns);
}

void Relay::ResizeTheCopy() {
  grewSinceCheck_ = grewSinceCheck_ || size_.rows > rowsTold_;
  rowsTold_ = size_.rows;
  if (shadow_) shadow_->Resize(size_.rows, size_.columns);
}

void Relay::AskForARepaint() {
  if (!shell_ || shell_->Process().Ended() || nudgeEndsAt_) return;
  // A pseudo-terminal that kept its size sent no signal, and there is
  // nothing to give back.
  if (shell_->Process().Resize(std::max(1, size_.rows - 1), size_.columns))
    nudgeEndsAt_ = Clock::now() + kRedrawWait;
}

void Relay::EndTheNudge() {
  if (!nudgeEndsAt_) return;
  nudgeEndsAt_.reset();
  // The size was just changed on the same pseudo-terminal, so this takes
  // too; were it refused, the shell would only be a row short.
  shell_->Process().Resize(size_.rows, size_.columns);
}

// Whatever the application's output left open is ended first, or the reset
// would be read as part of it.
void Relay::ClearToAKnownScreen() {
  std::string bytes(kEndWhatIsOpen);
  bytes += "\x1b[!p\x1b[?7h\x1b[" + std::to_string(size_.rows) + ";1H";
  bytes.append(static_cast<std::size_t>(size_.rows), '\n');
  bytes += "\x1b[H";
  terminal_.Write(bytes);
  if (shadow_) shadow_->Feed(bytes);
}

// A shadow started afresh knows nothing of the screen, and what the
// terminal shows can no longer be told: both are brought to a known blank
// screen, as at the start, and the application is asked to draw again. True
// when that was needed.
bool Relay::KnowTheScreenAgain() {
  if (!shadow_ || !shadow_->StartedAfresh()) return false;
  ClearToAKnownScreen();
  AskForARepaint();
  return true;
}

void Relay::TerminalGone() {
  kill(getpid(), SIGHUP);  // our own pid and a real signal: it cannot fail
  _exit(128 + SIGHUP);
}

}  // namespace zcg::terminal
