#include "machine/terminal/one_shot/menu_machine.h"

#include <termios.h>

#include <utility>

#include "machine/terminal/drawing/renderer.h"
#include "machine/terminal/wire/picture_codec.h"

namespace zcg::terminal {
namespace {

// xterm's alternate screen with the cursor saved (DECSC) on the way in and
// restored on the way out (DECRC), the pen with it; the way in clears it.
constexpr std::string_view kEnterAlternateScreen = "\x1b[?1049h";
constexpr std::string_view kLeaveAlternateScreen = "\x1b[?1049l";

std::string SizeText(ScreenSize size) {
  return std::to_string(size.columns) + " \u00d7 " + std::to_string(size.rows);
}

// A blank screen in the default pen with the cursor in its middle, on the
// terminal and in the picture alike.
ScreenPicture TakeABlankScreen(ScreenSize size, std::string& bytes) {
  ScreenPicture picture = BlankPicture(size.rows, size.columns);
  picture.state.cursorRow = size.rows / 2;
  picture.state.cursorColumn = size.columns / 2;
  bytes += std::string(kEnterAlternateScreen) + "\x1b[m\x1b[2J\x1b[" +
           std::to_string(picture.state.cursorRow + 1) + ";" +
           std::to_string(picture.state.cursorColumn + 1) + "H";
  return picture;
}

}  // namespace

// No shadow: nothing but the program's own drawing reaches the screen.
MenuMachine::MenuMachine()
    : relay_(nullptr), keys_(DecoderSettings{relay_.Terminal().OriginalSettings().c_cc[VERASE]}) {}

MenuMachine::~MenuMachine() { Finish(); }

std::optional<std::string> MenuMachine::Open() {
  const ScreenSize size = relay_.Size();
  if (size.rows < kRows || size.columns < kColumns)
    return "zcg: the menu needs a terminal of at least " + SizeText({}) + "; this one is " +
           SizeText(size) + "\n";
  std::string bytes;
  ScreenPicture picture = TakeABlankScreen(size, bytes);
  bytes += session_.Begin(std::move(picture));
  open_ = true;
  KeepGiveBackReady();
  relay_.Terminal().Write(bytes);
  return std::nullopt;
}

Machine MenuMachine::Ports() { return {*this, *this, rest_, rest_, rest_, rest_, rest_}; }

void MenuMachine::Finish() {
  if (open_) {
    relay_.Terminal().Write(Synchronized(session_.End()) + std::string(kLeaveAlternateScreen));
    relay_.Terminal().KeepScreenGiveBack({});
    session_.Settle();
    open_ = false;
  }
  relay_.Terminal().Release();
}

std::span<std::uint8_t, kScreenBytes> MenuMachine::CellMemory() {
  return session_.Program().Memory();
}
void MenuMachine::ScrollUp(std::uint8_t attribute) { session_.Program().ScrollUp(attribute); }
void MenuMachine::CellsDrawn(std::size_t firstCell, std::size_t count) {
  session_.Program().MarkDrawn(firstCell, count);
}
void MenuMachine::CellsCopied(std::size_t firstCell, std::size_t count) {
  session_.Program().MarkCopied(firstCell, count);
}

// As on a wake: a paste types only where the program shows its cursor to
// take a line of text, and is dropped whole elsewhere.
std::optional<Keystroke> MenuMachine::ReadKey() {
  keys_.TypePastes(session_.Shape().visible);
  return keys_.Pop();
}

bool MenuMachine::KeyWaiting() {
  keys_.TypePastes(session_.Shape().visible);
  return keys_.Waiting();
}

// Shows the frame, then blocks until a key, a signal or the escape delay;
// a paste dropped rings the bell. A stop is not taken: in raw mode no key
// sends SIGTSTP, and a stop from outside would leave the shell the
// alternate screen. A resize redraws the window in full over whatever the
// terminal made of the screen.
void MenuMachine::Idle() {
  if (KeyWaiting()) return;
  RingForADroppedPaste();
  relay_.Terminal().Write(session_.Paint());
  const std::optional<Clock::time_point> deadline = keys_.Deadline();
  const Relay::Awake awake = relay_.WaitAwake(deadline);
  if (awake.signals.resized) {
    session_.Resized(relay_.Size());
    KeepGiveBackReady();
  }
  if (awake.typing) {
    if (const std::string_view typed = relay_.ReadTyped(); !typed.empty())
      keys_.Add(typed, Clock::now());
  } else if (Due(deadline)) {
    keys_.Expire();
  }
  RingForADroppedPaste();
}

void MenuMachine::RingForADroppedPaste() {
  if (keys_.TakeDroppedPaste()) relay_.Terminal().Write("\a");
}

// For a signal that ends the process: the window and the state, then the
// shell's screen.
void MenuMachine::KeepGiveBackReady() {
  relay_.Terminal().KeepScreenGiveBack(session_.GiveBackInFull() +
                                       std::string(kLeaveAlternateScreen));
}

}  // namespace zcg::terminal
