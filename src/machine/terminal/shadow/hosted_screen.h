#pragma once
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "machine/terminal/cells/display_cell.h"
#include "machine/terminal/cells/dos_cells.h"
#include "machine/terminal/shadow/key_mode_tracker.h"
#include "machine/terminal/shadow/scroll_skip.h"

struct VTerm;
struct VTermScreen;
struct VTermState;

// The hosted 80 x 25 terminal: libvterm keeps the screen the shell and its
// programs draw. Its replies to their queries are collected for the shell's
// pseudo-terminal. Rows and columns here are 0-based.
namespace zcg::terminal {

struct HostedCursor {
  int row = 0;
  int column = 0;
  bool visible = true;
  std::optional<CursorStyle> style;  // nothing until an application sets one
  friend bool operator==(const HostedCursor&, const HostedCursor&) = default;
};

class HostedScreen {
 public:
  // `skipScrolledText` false: every byte of the output is parsed.
  explicit HostedScreen(bool skipScrolledText = true);
  ~HostedScreen();
  HostedScreen(const HostedScreen&) = delete;
  HostedScreen& operator=(const HostedScreen&) = delete;

  // Output of the shell's side, parsed in bounded pieces. Plain scrolling
  // text that can no longer be on the screen when it is next read may pass
  // by unparsed (see ScrollSkip); reading the screen sees all of it.
  void Feed(std::string_view output);
  // What the hosted terminal answered since the last call.
  std::string TakeReplies();
  // Whether the bell rang since the last call.
  bool TakeBell();

  DisplayCell Cell(int row, int column) const;
  void ReadCells(DisplayCells& cells) const;
  HostedCursor Cursor() const;
  const KeyModes& Modes() const { return modes_.Modes(); }
  // libvterm itself, with all the output so far parsed: for tests that
  // compare two screens as it keeps them.
  VTerm* Emulator() const;

  // Scrolls the whole screen up as the program's screen scrolled.
  void ScrollUp(int rows);
  // Writes the program's cells in their DOS colours and puts the cursor at
  // `cursor`, leaving the application's own pen as it was.
  void Paint(const std::vector<CellChange>& changes, std::optional<HostedCursor> cursor);

 private:
  struct Callbacks;
  // What the skip feeds: libvterm and the key modes' own parser, alike.
  class Feeder : public ScrollSkip::Emulator {
   public:
    explicit Feeder(HostedScreen& screen) : screen_(screen) {}
    void Write(std::string_view bytes) override;
    void Reply(std::string_view bytes) override { screen_.replies_.append(bytes); }
    std::optional<int> CursorRowForSkip() override;

   private:
    HostedScreen& screen_;
  };
  void Write(std::string_view bytes);
  void ReadRow(int row, std::span<DisplayCell, kColumns> cells) const;
  void CatchUp() const { skip_.Flush(); }
  std::string PenSequence() const;

  VTerm* vt_ = nullptr;
  VTermState* state_ = nullptr;
  VTermScreen* screen_ = nullptr;
  KeyModeTracker modes_;
  Feeder feeder_{*this};
  // Held-back output is parsed before anything reads the screen.
  mutable ScrollSkip skip_;
  std::string replies_;
  bool bell_ = false;
  bool cursorVisible_ = true;
  std::optional<CursorStyle> cursorStyle_;
  CursorStyle lastStyle_;
};

}  // namespace zcg::terminal
