// The hosted program for keystroke-to-echo under load: it echoes every key
// itself, as a shell's line editor does, while a child of its own floods the
// same terminal with lines, as a build running in the background would.
// bench/side_by_side.py times the keys.
//
//   flood_echo plain    plain lines; each key is echoed where the flood's
//                       cursor stands, between two lines
//   flood_echo region   coloured lines fed into a scroll region of every row
//                       but the last; each key is echoed on that status row
//
// The flood's text is lower case, digits and punctuation only, so an upper
// case key's echo is the only upper case letter drawn: the timer knows it
// among the flood whichever system redraws it. Each line is one write, as a
// program writing a terminal through line-buffered stdio does; the kernel
// keeps one write whole, so the echo lands between two lines and never
// inside one.
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

namespace {

bool WriteAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

constexpr std::string_view kWords[] = {"compile", "src/console/text_console.cpp", "warning:", "ok",
                                       "0x1f"};

// Line `n` of the flood; the same each run.
std::string FloodLine(long n, bool coloured) {
  std::string words;
  for (int i = 0; i < 8; ++i) {
    if (i) words += ' ';
    words += kWords[(n + i) % std::size(kWords)];
  }
  char line[256];
  const int colour = 31 + static_cast<int>(n % 7);
  if (coloured) {
    std::snprintf(line, sizeof line, "\x1b[%dm%06ld\x1b[0m %s \x1b[1;%dm[%ld%%]\x1b[0m\r\n", colour,
                  n, words.c_str(), colour, n % 100);
  } else {
    std::snprintf(line, sizeof line, "%06ld %s [%ld%%]\r\n", n, words.c_str(), n % 100);
  }
  return line;
}

[[noreturn]] void Flood(bool coloured) {
  for (long n = 0;; ++n) {
    if (!WriteAll(FloodLine(n, coloured))) _exit(0);  // the terminal is gone
  }
}

struct StatusRow {
  int row = 0;     // 1-based; 0 when echoing where the flood stands
  int column = 0;  // 1-based, where each echo goes
};

// Keeps the last row out of the region and writes a status line there; the
// cursor is left at the region's foot, where a program feeding it starts.
StatusRow SetUpRegion(int rows, int columns) {
  const std::string_view label = "status: the region above is flooding; keys echo here > ";
  const int column = std::min(static_cast<int>(label.size()) + 1, columns);
  char setup[512];
  std::snprintf(setup, sizeof setup, "\x1b[2J\x1b[1;%dr\x1b[%d;1H\x1b[7m%.*s\x1b[0m\x1b[%d;1H",
                rows - 1, rows, column - 1, label.data(), rows - 1);
  WriteAll(setup);
  return {rows, column};
}

// The key alone where the cursor is, or the key on the status row with the
// flood's cursor and pen saved and given back around it: one write either
// way, so that it never splits a line of the flood.
void Echo(char key, const StatusRow& status) {
  if (status.row == 0) {
    WriteAll(std::string_view(&key, 1));
    return;
  }
  char echo[64];  // between DECSC and DECRC, ESC 7 and ESC 8
  const int size = std::snprintf(echo, sizeof echo, "\0337\x1b[%d;%dH\x1b[7m%c\0338", status.row,
                                 status.column, key);
  WriteAll(std::string_view(echo, static_cast<std::size_t>(size)));
}

}  // namespace

int main(int argc, char** argv) {
  const bool region = argc == 2 && std::strcmp(argv[1], "region") == 0;
  if (argc != 2 || (!region && std::strcmp(argv[1], "plain") != 0)) {
    std::fprintf(stderr, "usage: %s plain|region\n", argv[0]);
    return 2;
  }
  termios modes{};
  if (tcgetattr(STDIN_FILENO, &modes) == 0) {
    cfmakeraw(&modes);
    tcsetattr(STDIN_FILENO, TCSANOW, &modes);
  }
  winsize size{};
  if (ioctl(STDIN_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row < 3) size = {25, 80, 0, 0};
  const StatusRow status = region ? SetUpRegion(size.ws_row, size.ws_col) : StatusRow{};

  const pid_t flood = fork();
  if (flood < 0) {
    std::perror("flood_echo: fork");
    return 1;
  }
  if (flood == 0) Flood(region);

  char keys[256];
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, keys, sizeof keys);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (ssize_t i = 0; i < got; ++i) Echo(keys[i], status);
  }
  kill(flood, SIGTERM);
  waitpid(flood, nullptr, 0);
  return 0;
}
