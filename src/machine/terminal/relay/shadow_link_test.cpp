#include "machine/terminal/relay/shadow_link.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "machine/terminal/wire/message_pipe.h"

namespace zcg::terminal {
namespace {

constexpr std::uint8_t kEcho = 1;
constexpr std::uint8_t kEchoed = 2;
constexpr std::uint8_t kOpenAFile = 3;

// The relay keeps SIGPIPE ignored and reads EPIPE as the shadow's death.
const bool kPipesIgnored = signal(SIGPIPE, SIG_IGN) != SIG_ERR;

// A shadow that answers each kEcho with its payload, and makes a call the
// sandbox forbids when told.
void Serve(int input, int output) {
  // Lives across reads, so a message cut off at the end of one read is completed by the next.
  wire::MessageReader reader;
  char bytes[4096];
  for (;;) {
    const ssize_t n = read(input, bytes, sizeof bytes);
    if (n <= 0) return;
    reader.Add({bytes, static_cast<std::size_t>(n)});
    while (auto message = reader.Next()) {
      if (message->type == kOpenAFile) {
        const int fd = open("/etc/hostname", O_RDONLY);  // the filter kills it here
        // Reached only where no filter stops the call; the reply would then give Ask a value where
        // the test expects none.
        message->payload = fd >= 0 ? "opened" : "refused";
      }
      std::string answer;
      wire::Frame(kEchoed, message->payload, answer);
      if (write(output, answer.data(), answer.size()) < 0) return;
    }
  }
}

TEST(MessagePipe, TakesMessagesOutOfAnyPieces) {
  ASSERT_TRUE(kPipesIgnored);
  std::string bytes;
  wire::Frame(7, "first", bytes);
  wire::Frame(8, "", bytes);
  wire::Frame(9, std::string(100000, 'x'), bytes);
  // One byte at a time splits every header and payload; the whole buffer delivers three messages
  // in one Add, which is why Next is called until it is empty.
  for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, bytes.size()}) {
    SCOPED_TRACE(piece);
    wire::MessageReader reader;
    std::vector<wire::Message> got;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      reader.Add(std::string_view(bytes).substr(at, piece));
      while (auto message = reader.Next()) got.push_back(*message);
    }
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].type, 7);
    EXPECT_EQ(got[0].payload, "first");
    EXPECT_EQ(got[1].payload, "");
    EXPECT_EQ(got[2].payload.size(), 100000u);
  }
  wire::MessageReader broken;
  // Five bytes and no payload: the reader has to refuse on the length alone, not wait for more.
  broken.Add(std::string("\x01\xff\xff\xff\xff", 5));
  EXPECT_FALSE(broken.Next());
  EXPECT_TRUE(broken.Broken()) << "a length no message can have";
}

// A crash, a hang, a forbidden call: each costs only a fresh shadow, and
// the next question is answered.
TEST(ShadowLink, StartsTheShadowAfreshWhateverHappensToIt) {
  struct Row {
    const char* label;
    int signal;  // sent to the shadow; 0: the forbidden call
  };
  const Row rows[] = {
      {"crashed by SIGSEGV", SIGSEGV},
      {"hung by SIGSTOP", SIGSTOP},
      {"a call the sandbox forbids", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    if (row.signal == 0 && !SandboxFilters()) continue;
    ShadowLink link(&Serve);
    EXPECT_EQ(link.Ask(kEcho, "before", kEchoed), "before");
    const pid_t first = link.Pid();
    if (row.signal != 0) {
      ASSERT_EQ(kill(first, row.signal), 0);
      EXPECT_EQ(link.Ask(kEcho, "lost", kEchoed), std::nullopt);
    } else {
      EXPECT_EQ(link.Ask(kOpenAFile, "", kEchoed), std::nullopt);
    }
    EXPECT_EQ(link.Generation(), 1);
    EXPECT_NE(link.Pid(), first);
    EXPECT_EQ(kill(first, 0), -1) << "the old shadow is gone";
    EXPECT_EQ(link.Ask(kEcho, "after", kEchoed), "after");
  }
}

std::set<std::string> Descriptors(pid_t pid) {
  std::set<std::string> names;
  DIR* dir = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
  if (!dir) return names;
  while (const dirent* entry = readdir(dir))
    if (entry->d_name[0] != '.') names.insert(entry->d_name);
  closedir(dir);
  return names;
}

// The colon in the match keeps a key such as Seccomp from matching a longer field name that begins
// with it.
std::string StatusLine(pid_t pid, const std::string& key) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(key + ":", 0) == 0) return line;
  return "";
}

TEST(ShadowLink, TheShadowHoldsOnlyItsPipesAndItsFilter) {
  // Opened before the link so that the child inherits it; close-on-exec would not matter, as the
  // child never calls exec.
  const int stray = open("/dev/null", O_RDONLY);  // inherited by a careless fork
  ShadowLink link(&Serve);
  // Serve runs only after the child has confined itself, so an answer means that /proc now shows
  // the finished state.
  ASSERT_EQ(link.Ask(kEcho, "up", kEchoed), "up");
  if (SandboxFilters()) {
    EXPECT_EQ(Descriptors(link.Pid()), (std::set<std::string>{"0", "1"}));
    EXPECT_EQ(StatusLine(link.Pid(), "Seccomp"), "Seccomp:\t2");
    EXPECT_EQ(StatusLine(link.Pid(), "NoNewPrivs"), "NoNewPrivs:\t1");
  } else {
    EXPECT_EQ(Descriptors(link.Pid()), (std::set<std::string>{"0", "1", "2"}))
        << "standard error kept for the sanitizer's reports";
  }
  // The constructor forks with all signals blocked and the child inherits that mask; zeros show it
  // was cleared.
  const std::string blocked = StatusLine(link.Pid(), "SigBlk");
  EXPECT_EQ(blocked, "SigBlk:\t0000000000000000");
  close(stray);
}

// The relay posts without waiting; a shadow that takes nothing is found out.
TEST(ShadowLink, NeverBlocksAndGivesUpOnAShadowThatTakesNothing) {
  ShadowLink link(&Serve);
  ASSERT_EQ(kill(link.Pid(), SIGSTOP), 0);
  while (link.Generation() == 0 && !link.Backlogged()) link.Post(kEcho, std::string(65536, 'x'));
  EXPECT_TRUE(link.Backlogged()) << "queued, not blocked on";
  const auto until = std::chrono::steady_clock::now() + 3 * ShadowLink::kPatience;
  while (link.Generation() == 0 && std::chrono::steady_clock::now() < until) {
    usleep(50000);
    link.CheckAlive();
  }
  EXPECT_EQ(link.Generation(), 1);
  EXPECT_FALSE(link.Backlogged());
  EXPECT_EQ(link.Ask(kEcho, "again", kEchoed), "again");
}

constexpr std::uint8_t kFill = 4;  // taken, never answered

// A shadow slowed by what it reads: a piece at a time, each taking a tenth
// of a second, so that it falls ever further behind but never stops taking.
// It works rather than sleeps, as the sandbox allows and a parser does.
void ServeSlowly(int input, int output) {
  wire::MessageReader reader;
  char bytes[4096];
  for (ssize_t n; (n = read(input, bytes, sizeof bytes)) > 0;) {
    const auto parsed = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    while (std::chrono::steady_clock::now() < parsed) {
    }
    reader.Add({bytes, static_cast<std::size_t>(n)});
    while (auto message = reader.Next()) {
      if (message->type != kEcho) continue;
      std::string answer;
      wire::Frame(kEchoed, message->payload, answer);
      if (write(output, answer.data(), answer.size()) < 0) return;
    }
  }
}

// One that takes all it is sent and answers nothing.
void ServeMutely(int input, int) {
  char bytes[4096];
  while (read(input, bytes, sizeof bytes) > 0) {
  }
}

// Fed for longer than the patience as the relay feeds it asleep, as much as
// it lets itself be, then asked: only a shadow that takes nothing, or
// answers nothing once it has taken all, is replaced; a slow one is waited
// for, and is let fall behind by little more than its pipe holds.
TEST(ShadowLink, TellsABusyShadowFromAHungOne) {
  struct Row {
    const char* label;
    SandboxedChild::Serve serve;
    bool stopped;        // SIGSTOP before it is fed
    std::size_t pieces;  // fed at most; 0: as many as it lets itself be
    int generationFed;   // after the feeding
    bool answered;       // the question after it
  };
  const Row rows[] = {
      {"slowed, but taking its input", &ServeSlowly, false, 0, 0, true},
      {"taking its input and answering nothing", &ServeMutely, false, 0, 0, false},
      {"stopped, with its input queued", &Serve, true, 0, 1, true},
      {"stopped, with its input all in its pipe", &Serve, true, 1, 1, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    ShadowLink link(row.serve);
    if (row.stopped) {
      ASSERT_EQ(kill(link.Pid(), SIGSTOP), 0);
    }
    const auto until = std::chrono::steady_clock::now() + ShadowLink::kPatience * 6 / 5;
    std::size_t fed = 0;
    while (link.Generation() == 0 && std::chrono::steady_clock::now() < until) {
      if (!link.Backlogged() && (row.pieces == 0 || fed < row.pieces)) {
        link.Post(kFill, std::string(4096, 'x'));
        ++fed;
      }
      pollfd fds[] = {{link.ReadFd(), POLLIN, 0},
                      {link.WriteFd(), static_cast<short>(link.Sending() ? POLLOUT : 0), 0}};
      poll(fds, 2, link.Backlogged() || fed == row.pieces ? 50 : 0);
      if (fds[1].revents != 0) link.Writable();
      if (fds[0].revents != 0) link.Readable();
      link.CheckAlive();
    }
    EXPECT_EQ(link.Generation(), row.generationFed);
    const std::optional<std::string> answer = link.Ask(kEcho, "asked", kEchoed);
    EXPECT_EQ(answer.has_value(), row.answered);
    EXPECT_EQ(link.Generation(), row.generationFed + (row.answered ? 0 : 1));
  }
}

}  // namespace
}  // namespace zcg::terminal

namespace zcg::terminal {
namespace {

// A shadow that cannot run at all (here: one that ends at once) costs a few
// starts, then a pause, and never a loop of forks.
TEST(ShadowLink, RationsTheStartsOfAShadowThatCannotRun) {
  ShadowLink link([](int, int) {});
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  while (std::chrono::steady_clock::now() < until) {
    pollfd fds[] = {{link.ReadFd(), POLLIN, 0}};
    poll(fds, 1, 20);
    if (fds[0].revents != 0) link.Readable();
    link.CheckAlive();
  }
  EXPECT_EQ(link.Generation(), ShadowLink::kStartsPerWindow);
  EXPECT_EQ(link.Pid(), -1) << "none while it waits to try again";
  EXPECT_EQ(link.Ask(kEcho, "", kEchoed), std::nullopt);
  ASSERT_TRUE(link.NextCheck());
  EXPECT_GT(*link.NextCheck(), std::chrono::steady_clock::now() + std::chrono::seconds(4));
}

}  // namespace
}  // namespace zcg::terminal
