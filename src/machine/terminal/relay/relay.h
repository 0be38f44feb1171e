#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/ports/residency_port.h"
#include "console/ports/video_port.h"
#include "machine/terminal/keys/hot_key_scanner.h"
#include "machine/terminal/relay/cursor_check.h"
#include "machine/terminal/relay/real_terminal.h"
#include "machine/terminal/relay/shadow_client.h"
#include "machine/terminal/relay/shell_link.h"
#include "machine/terminal/relay/signal_watch.h"
#include "machine/terminal/relay/terminal_kind.h"
#include "machine/terminal/system/deadline.h"
#include "machine/terminal/wire/picture_codec.h"

// The relay between the user's terminal and the shell. The shell runs on a
// pseudo-terminal of the real terminal's size; while the program sleeps,
// every byte the shell writes reaches the real terminal unchanged and then
// the shadow (shadow_client.h), and every byte typed reaches the shell, the
// hot key alone excepted. A resize reaches the shell and the shadow at once,
// and a stop gives the terminal back until the continue, after which the
// terminal and the shadow are brought to the same blank screen and the
// application is asked to draw again, since whatever ran meanwhile wrote to
// the screen unseen. The same is done for a shadow started afresh.
//
// While the program is awake the relay only waits for what is typed and
// for signals, and leaves what they mean to the pop-up; the shell's output
// waits in its pseudo-terminal.
namespace zcg::terminal {

class Relay {
 public:
  // Takes the terminal on standard input and output, and starts the shadow
  // with `serveShadow` unless it is empty (a menu shown once, with no shell
  // to follow); throws std::system_error when it cannot.
  explicit Relay(SandboxedChild::Serve serveShadow);

  RealTerminal& Terminal() { return terminal_; }
  const RealTerminal& Terminal() const { return terminal_; }
  // The real terminal's size, as last seen.
  ScreenSize Size() const { return size_; }
  // None once the program has ended for good: then bytes are only passed.
  ShadowClient* Shadow() { return shadow_.get(); }
  void DropShadow() { shadow_.reset(); }

  // The shell, at the terminal's size and with its settings.
  // Learns what the terminal's own answers say of it (see terminal_kind.h)
  // and tells the shadow. Before StartShell.
  void AskWhoTheTerminalIs();
  void StartShell(ShellStart start);
  // Hangs the shell up if it still runs.
  void EndShell() { shell_.reset(); }
  bool ShellInForeground() const { return shell_ && shell_->Process().InForeground(); }
  void SendToShell(std::string_view bytes);
  // What was typed after the key that ended a wake, as it came: to the
  // shell, but for the repeats and releases of `keysHeld`, the keys (by key
  // scan) the pop-up took and nobody let go of yet, which are dropped here
  // and whenever they come later.
  void SendTypedAfterWake(std::string_view bytes, const std::vector<std::uint8_t>& keysHeld);

  void WatchHotKey(std::optional<HotKey> key) { scanner_.Watch(key); }
  // One more descriptor to wait on while asleep, and what to do when it is
  // readable.
  void WatchAlso(int fd, std::function<void()> readable);

  // The program goes to sleep: the shadow gives back the memory it can
  // once it has taken what it was sent, and the relay does the same at its
  // first wait with nothing due, so that what it runs on the way there is
  // let go of too.
  void Rest();

  // Passes bytes both ways until the shell ends (kEnded) or, with hooks,
  // the hot key or the timer wakes the program (kWoken). What was typed
  // after the key that woke it is the program's, and goes to `typed`.
  // `wakeOnceItHolds`: a terminal resized to hold the program's screen
  // wakes it too.
  ApplicationRun Run(ServiceHooks* hooks, std::string& typed, bool wakeOnceItHolds = false);
  // Whether the terminal holds the program's 80 x 25 screen.
  bool FitsTheProgram() const;

  // At a wake, once the application's output stands between sequences:
  // the screen's picture. A shadow that did not answer was started afresh,
  // and its picture is then the blank screen both sides were brought to.
  ScreenPicture PictureAtWake();
  // Of the `requested` cursor position requests the shadow counted, those
  // the terminal has not answered yet as far as is known, bounded.
  int AnswersDue(std::uint64_t requested);
  // At the hand-back: `due` of them are still unanswered.
  void AnswersStillDue(std::uint64_t requested, int due);

  // The wake's check (see cursor_check.h): where the terminal shows its
  // cursor (1-based), asked once the application's output stands between
  // sequences, its answer the one after the `due` still owed to the
  // application. What was typed meanwhile goes to `typed`, the
  // application's answers among it. Nothing when the terminal did not
  // answer within kCursorAnswerWait: it is then not asked again until an
  // answer that comes late shows that it answers, and that answer is
  // dropped.
  std::optional<CursorPosition> AskTheCursor(int due, std::string& typed);
  // The picture at the wake against the cursor the terminal `shows`. Where
  // they differ by rows alone, the terminal's resize moved the rows as the
  // shadow's did not (pulled back from the scrollback, or pushed into it):
  // the shadow shifts them so, learns from a growth whether the terminal
  // pulls back, and the picture is taken again. False when the cursors
  // still differ: the picture then holds the terminal's cursor, so that the
  // window is placed by it and the hand-back puts it there.
  //
  // `paintsEveryCell`: every cell of the screen and then the cursor are
  // painted from the picture (a resize with the pop-up up), so only the
  // rows are checked: the cursor's column within them is the shadow's. The
  // pop-up's own cells stand on the cursor's row then, and a terminal may
  // move the cursor among them (kitty 0.26 puts it a column to the right of
  // where it was when there is text after it).
  bool CheckTheCopy(ScreenPicture& picture, CursorPosition shows, bool paintsEveryCell = false);

  struct Signals {
    bool stop = false;     // SIGTSTP: Stop() is the caller's to call
    bool resized = false;  // the terminal has another size, now Size()
    // SIGCONT after a stop ZCG did not ask for (its own stop sees to its
    // continue): Continued() is the caller's to call.
    bool continued = false;
  };
  struct Awake {
    Signals signals;
    bool typing = false;  // ReadTyped() has something
  };
  // Awake: waits for typing, a signal or `deadline`.
  Awake WaitAwake(std::optional<Clock::time_point> deadline);
  // What was typed; ends the process if the terminal has gone.
  std::string_view ReadTyped();

  // Gives the terminal back for a stop and takes it again after it; the
  // shell and the shadow take the size it has then, and both sides are
  // brought to a known screen. True when the size changed meanwhile.
  bool Stop();
  // After a stop from outside (SIGSTOP): the shell and the shadow take the
  // terminal's size if it changed, both sides are brought to a known
  // screen, and the application is asked to draw again.
  void Continued(bool resized);
  // The shell and the shadow take the real terminal's size.
  void Resized();
  // The shadow alone, for a resize while the program is awake.
  void ResizeTheCopy();
  // The application is asked to draw its screen again, by a real change of
  // the pseudo-terminal's size: one row less, then back.
  void AskForARepaint();
  // The terminal and the shadow alike, from whatever they held, to a blank
  // screen with the cursor at the top left and the modes after a soft
  // reset; the old rows go to the terminal's scrollback.
  void ClearToAKnownScreen();
  // The user's terminal has hung up: ends as a hang-up ends a program.
  [[noreturn]] void TerminalGone();

 private:
  struct Ready {
    bool terminal = false;
    bool shellReadable = false;
    bool shellWritable = false;
    bool also = false;
    bool shadowReadable = false;
    bool shadowWritable = false;
    bool terminalWritable = false;
  };
  Ready WaitWhileAsleep(ServiceHooks* hooks);
  Signals TakeSignals();
  void FollowSignals();
  bool TakeShellOutput(const Ready& ready);
  std::vector<ScannedInput> TakeTerminalInput(const Ready& ready, ServiceHooks* hooks);
  bool PassOn(std::vector<ScannedInput>& pieces, ServiceHooks* hooks, std::string& typed);
  bool TimerWakes(ServiceHooks* hooks);
  void PassTyped(std::string_view bytes);
  ApplicationRun ShellEnded();
  std::optional<Clock::time_point> Deadline(ServiceHooks* hooks);
  void TendShadow(const Ready& ready);
  bool KnowTheScreenAgain();
  bool CanGiveBack() const;
  void RefuseTheWake();
  void ReachABoundary();
  void EndWhatIsOpen();
  bool ForwardSome(Clock::time_point until);
  void EndTheNudge();

  bool WaitForTyping(Clock::time_point until);
  void DropALateAnswer(std::string_view& typed);
  void TakeALateIdentity(std::string_view& typed);
  std::optional<PositionReport> AwaitPositionReport(std::string_view ask, int due,
                                                    std::string& got);
  void FollowTheIdentity(const TerminalIdentity& identity);

  SignalWatch signals_;
  RealTerminal terminal_;
  ScreenSize size_;
  std::unique_ptr<ShadowClient> shadow_;
  HotKeyScanner scanner_;
  // Of the application's cursor position requests the shadow counted
  // (ScreenState::positionRequests), those answered, as far as is known.
  std::uint64_t positionsAnswered_ = 0;
  std::optional<Clock::time_point> holdDeadline_;
  std::optional<Clock::time_point> nextTick_;
  // While the pseudo-terminal is a row short to ask for a repaint: when it
  // gets the row back at the latest.
  std::optional<Clock::time_point> nudgeEndsAt_;
  // The check's state: whether the terminal is asked, whether an answer to
  // it is still to come late, and whether the rows grew since the last one.
  bool asksTheCursor_ = true;
  bool lateAnswerDue_ = false;
  int answersBeforeTheLateOne_ = 0;  // the application's, still to come
  bool grewSinceCheck_ = false;
  int rowsTold_ = 0;          // the shell's and the shadow's rows, as last told
  std::string typedNow_;      // what was typed, a late answer taken out
  std::string typedAtStart_;  // while the terminal was asked who it is
  bool identityLate_ = false;
  std::string identityTyped_;  // what was typed, late answers to that taken out
  bool restDue_ = false;
  int alsoFd_ = -1;
  std::function<void()> alsoReadable_;
  std::unique_ptr<ShellLink> shell_;
};

}  // namespace zcg::terminal
