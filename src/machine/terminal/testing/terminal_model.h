#pragma once
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "machine/terminal/cells/display_cell.h"

struct VTerm;
struct VTermScreen;
struct VTermState;

// For tests: a terminal emulator of its own (a second libvterm) that takes
// what is written to a terminal and shows what a user would see: cells,
// cursor, the alternate screen, and which cells were touched. Rows and
// columns are 0-based unless a name says otherwise.
//
// It reads the bytes with a plain libvterm and with nothing of the shadow's:
// a test that compares what it shows with the shadow's reading compares two
// readings, not one. libvterm drops faint, conceal and overline; a follower
// of its own here keeps them (see WriteSgr), in libvterm's alternate-font
// number, which libvterm then carries through every scroll, erase, save and
// restore itself. What SOS, PM and APC hold, which libvterm would show as
// text, is left out, as terminals show none of it. An underline's colour
// (SGR 58), which libvterm would read as codes of its own, is left out and
// not shown; nor is the form a colour was named in. The few combining marks
// libvterm gives two columns, on which it writes past a row's end, are left
// out too: a terminal gives them none. Where libvterm reads a sequence
// otherwise than tmux, the model reads it as tmux does (see WriteSequence).
namespace zcg::terminal {

// What the model does with rows gained by a resize: libvterm's own blank
// rows at the bottom (as st does), or, as most terminals do, lines pulled
// back from a scrollback of its own above the top, the rest moving down.
enum class Growth { kPadsBelow, kPullsBack };

class TerminalModel {
 public:
  TerminalModel(int rows, int columns, Growth growth = Growth::kPadsBelow);
  ~TerminalModel();
  TerminalModel(const TerminalModel&) = delete;
  TerminalModel& operator=(const TerminalModel&) = delete;

  void Feed(std::string_view bytes);
  void Resize(int rows, int columns);

  int Rows() const { return rows_; }
  int Columns() const { return columns_; }
  DisplayCell Cell(int row, int column) const;
  // The cells of the top left 25 x 80, row-major.
  DisplayCells Screen() const;
  // Row `row1` (1-based) as UTF-8 without its trailing blanks.
  std::string RowText(int row1) const;
  // The top left 25 rows of 80 columns as UTF-8 lines, blanks kept: the
  // form screen fixtures are compared in.
  std::string ScreenText() const;
  // Whether some row holds `text`.
  bool Shows(std::string_view text) const;

  struct Cursor {
    int row = 0;
    int column = 0;
    bool visible = true;
    friend bool operator==(const Cursor&, const Cursor&) = default;
  };
  Cursor CursorNow() const;
  bool AltScreen() const { return altScreen_; }

  // Cells touched since the last call, as (row, column).
  std::set<std::pair<int, int>> TakeDamage();
  // What the emulator sent back: answers to queries, and the keys below.
  std::string TakeOutput();

  // Keys and mouse as this emulator encodes them under the modes the
  // program set, like a user's terminal would.
  void PressKey(int vtermKey);
  void Paste(std::string_view text);
  void MouseClick(int row, int column);
  void Focus(bool in);

 private:
  struct Callbacks;
  VTerm* vt_;
  VTermScreen* screen_;
  VTermState* state_;
  int rows_;
  int columns_;
  bool altScreen_ = false;
  bool cursorVisible_ = true;
  std::vector<std::uint8_t> damage_;  // row-major, 1 where damaged
  // With Growth::kPullsBack, the lines that left the top, newest last: each
  // libvterm's cells as they left, byte for byte.
  std::vector<std::string> scrollback_;
  std::string output_;
  void Write(std::string_view bytes);
  void WriteSgr(std::string_view parameters);
  void WriteText(std::string_view text);
  void WriteSequence(std::string_view sequence);
  std::array<char, 4> designated_{'B', 'B', 'B', 'B'};  // G0 to G3
  std::array<char, 4> savedDesignated_{'B', 'B', 'B', 'B'};

  // What a read left unfinished: a character's first bytes or an escape
  // sequence begun, to be read whole with the next.
  std::string unfinished_;
  bool inString_ = false;      // an OSC or DCS, up to BEL or ST
  bool hiddenString_ = false;  // inside SOS, PM or APC
};

}  // namespace zcg::terminal
