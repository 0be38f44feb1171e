#pragma once
#include <vterm.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "machine/terminal/shadow/scroll_skip.h"
#include "machine/terminal/shadow/scrollback.h"
#include "machine/terminal/shadow/wrap_marks.h"

// The lines that the skip leaves out of libvterm's work (see ScrollSkip),
// laid out as libvterm 0.1.4 lays out plain text, so that the scrollback
// holds what it would hold had every byte been parsed: the rows that left
// the top of a scrolling region at the screen's top, in order, each in the
// colours and attributes of the pen that wrote its cells, as libvterm
// itself pushes them.
//
// The text left out is laid out over the region's rows as they stood when
// the plain run began, row by row: a character goes where libvterm's cursor
// would have put it, a line feed or a wrap finishes the row (into the
// scrollback) and moves to the row below, or, on the region's last row,
// scrolls in a blank one erased with the pen. Each SGR in the text is handed
// to libvterm in turn (an SGR it already read on the same pen is not), so
// that the pen is libvterm's own reading of it. The text is gathered until
// the plain run ends, and only the rows that the scrollback can still hold
// are built: where they begin is found from the text's end while its lines
// are plain ASCII ended by returns, else by a first pass over all of it. A
// MiB gathered is cut down to where those rows begin.
//
// libvterm then goes on from the row this layout ends on: its cursor is
// moved there and the row erased, and of the lines it pushes next, the rows
// above that one, which this pushed already, are dropped, and the row
// itself takes what the text left out had put in each cell that the rest
// of the output did not write.
namespace zcg::terminal {

class SkippedLines {
 public:
  SkippedLines(VTerm* vt, Scrollback& scrollback);
  ~SkippedLines();
  SkippedLines(const SkippedLines&) = delete;
  SkippedLines& operator=(const SkippedLines&) = delete;

  // A plain run's first text is about to be left out, on the main screen,
  // in a scrolling region of the rows from 0 to before `bottom` (two at
  // least), on a screen at least three columns wide. Everything before it is
  // parsed.
  // `marks`: which of the screen's rows autowrap carried on into the next.
  void Begin(int bottom, bool reverseScreen, const WrapMarks& marks);
  // The text left out, from a carriage return on (see ScrollSkip's
  // Emulator::LeaveOut). It is laid out when much of it has gathered, and
  // at the end of the run.
  void LeaveOut(std::string_view text, std::span<const SgrSpan> sgrs);
  // The run's text left out has all come: what follows is parsed next.
  void End();
  // libvterm pushes a line while a layout's rows are not all accounted for.
  bool Active() const { return pushedAlready_ > 0 || mergeDue_; }
  void Push(int columns, const VTermScreenCell* cells, bool continues);

 private:
  // Where the cursor is, as libvterm would have it, and what it stands on.
  struct Place {
    std::size_t at = 0;   // in the text
    std::size_t sgr = 0;  // the first SGR at or after `at`
    int row = 0;
    int column = 0;
    bool pendingWrap = false;
    bool scrolled = false;  // the row was scrolled in, not one of the region's
  };
  class Advances;
  template <bool kBuild>
  void Walk(std::string_view text, std::span<const SgrSpan> sgrs, Place& place, Advances* advances);
  void Control(unsigned char c, Place& place, Advances* advances);
  std::optional<std::size_t> Wraps(std::string_view text, std::span<const SgrSpan> sgrs,
                                   std::size_t sgr, std::size_t begin, std::size_t end,
                                   bool returns) const;
  std::optional<Place> StartFromEnd(std::string_view text, std::span<const SgrSpan> sgrs) const;
  const Place* FindStart(std::string_view text, std::span<const SgrSpan> sgrs, Place place);
  bool SimpleLine(std::string_view text, std::span<const SgrSpan> sgrs, Place& place,
                  Advances* advances);
  void WriteSgrs(std::string_view sequences);
  void ReadSgr(std::string_view text, std::span<const SgrSpan> sgrs, std::size_t index);
  void CatchUpSgrs(std::string_view text, std::span<const SgrSpan> sgrs, std::size_t end);
  void AsciiRun(std::string_view text, std::span<const SgrSpan> sgrs, Place& place,
                Advances* advances);
  void Advance(Place& place, bool wraps, Advances* advances);
  int NextTabStop(int column);
  void LearnTabStops();
  void ReadPen();
  void Put(std::uint32_t codepoint, int width, int column);
  void Finish(bool continues);
  void StartRow(const Place& place, bool fromFinished);
  void Resume(std::span<const SgrSpan> sgrs, std::string_view text, const Place& place);
  void Shorten();
  void LayOut();
  void HandOver();
  std::size_t Index(int row, int column) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
           static_cast<std::size_t>(column);
  }

  VTerm* vt_;
  VTermState* state_;
  VTermScreen* screen_;
  Scrollback& scrollback_;
  int columns_ = 0;
  int bottom_ = 0;
  bool reverseScreen_ = false;
  std::vector<VTermScreenCell> region_;  // its rows as the run found them
  std::vector<VTermScreenCell> row_;     // the cursor's, as the full parse has it
  // Whether each of the region's rows, and the cursor's, continues into the
  // next: text written over a row leaves its mark as it was.
  std::vector<char> regionMarks_;
  bool rowMark_ = false;
  VTermScreenCell pen_{};  // a blank erased with the pen
  Place place_;
  // What has been left out since the layout last ended, and its SGRs: of a
  // long stretch only the last rows are built, and libvterm has not read
  // its SGRs yet.
  std::string text_;
  std::vector<SgrSpan> sgrs_;
  bool layOutDue_ = false;    // text was left out since, if only an empty one
  std::size_t sgrsRead_ = 0;  // of those, by libvterm
  // Pens libvterm made of an SGR (in the text) on another pen.
  struct KnownPen {
    VTermScreenCell before{};
    std::string_view sgr;
    VTermScreenCell after{};
  };
  std::array<KnownPen, 16> pens_{};
  std::size_t knownPens_ = 0;
  std::unique_ptr<Advances> advances_;
  std::optional<Place> start_;  // found from the end
  std::vector<bool> tabStops_;  // empty until a tab needs them
  int emulatorRow_ = 0;         // libvterm's cursor row
  int pushedAlready_ = 0;       // of libvterm's next pushes, those dropped
  bool mergeDue_ = false;       // the next one is the row the layout ended on
};

}  // namespace zcg::terminal
