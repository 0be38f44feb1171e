#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "machine/terminal/shadow/vterm_0_1_4/output_scanner.h"

// Feeds the hosted application's output to the emulator in bounded pieces,
// and lets a flood of plain scrolling text pass by it: of text that only
// scrolls, the emulator needs just the lines that can still be on the screen
// when it is next read, and the colours in force where they begin.
//
// Output is held back while it is plain text (see ScanMark) and handed over
// when the screen is read (Flush), when something else comes, or when much
// has gathered. Of a stretch of plain text that begins with the cursor on
// row r of a scrolling region of h rows (the whole screen, or the margins
// set), what comes before a carriage return is left out when, after the
// first ASCII character that follows that return, at least 2 * h - 1 - r
// line feeds come: h - 1 - r take the cursor to the region's bottom row
// however far down the left-out text had taken it, and h more scroll in
// every row of the region afresh, each with the pen of its own line feed.
// Rows outside the region are never reached from inside it; from outside it
// nothing is left out. The left-out part's
// SGR sequences, from the last one that resets the pen, go in its place. The
// return puts the cursor in column 0 and ends a pending wrap either way, and
// the ASCII character leaves libvterm's memory of the last character (for
// combining marks and REP) the same either way. Line wraps only add scrolling.
//
// Everything else reaches the emulator in exactly the writes the full parse
// makes: pieces of at most 4 KiB of output (up to three times that once the
// scanner's mends have replaced bytes with U+FFFD) that never split a UTF-8
// character (libvterm loses one split across two writes after ASCII text),
// cut further only where a control or a sequence cuts its text anyway.
namespace zcg::terminal {

// An SGR sequence in text the skip leaves out, from `begin` to before `end`;
// `resets`: it begins by resetting the pen.
struct SgrSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool resets = false;
};

class ScrollSkip {
 public:
  // What the bytes are fed to.
  class Emulator {
   public:
    virtual ~Emulator() = default;
    virtual void Write(std::string_view bytes) = 0;
    // DECSTR, which the output asked for right after the bytes written so
    // far: the terminal's modes, margins, character sets and pen as
    // OutputState::SoftReset leaves them, the cursor where it is.
    virtual void SoftReset() = 0;
    // The pen's colours are named as `form` tells (PaletteForm bits) from
    // right after the bytes written so far.
    virtual void PenForm(int form) { static_cast<void>(form); }
    // And its underline colour (see underline_colour).
    virtual void PenUnderline(std::uint32_t colour) { static_cast<void>(colour); }
    // The cursor's row, 0-based; nothing while a row is double width or
    // height, whose text wraps at another column, and then nothing is left
    // out.
    virtual std::optional<int> CursorRowForSkip() = 0;
    // Whether lines that leave the top of `region`, where a plain run now
    // begins, are kept, as a scrollback keeps them. Then the text left out
    // is handed over to be laid out instead of being dropped.
    virtual bool KeepsLines(RegionRows region) {
      static_cast<void>(region);
      return false;
    }
    // Where KeepsLines: text left out, from a carriage return on (all before
    // it written), with every SGR sequence in it, in place of the pen alone.
    // The emulator reads the SGRs, so that its pen is the one in force after
    // the text; the carriage return that ends the text comes next.
    // `runBegins`: the run's first, with what came before it in the run up
    // to that return written.
    virtual void LeaveOut(std::string_view text, std::span<const SgrSpan> sgrs, RegionRows region,
                          bool runBegins) {
      static_cast<void>(text);
      static_cast<void>(sgrs);
      static_cast<void>(region);
      static_cast<void>(runBegins);
    }
    // Where KeepsLines: the run's text left out has all been handed over,
    // and what follows it is written next.
    virtual void LeftOutEnds() {}
  };

  // `skip` false: every byte is parsed, in the same writes.
  ScrollSkip(Emulator& emulator, bool skip, int rows = 25, int columns = 80);
  // The emulator's new size, which takes effect after all the output so
  // far: it is handed over first, but what is unfinished (see HoldsSomethingUnfinished).
  void Resize(int rows, int columns);

  // The application's output, in any pieces.
  void Feed(std::string_view output);
  // Hands over everything held back but what is unfinished.
  void Flush();

  // What the output left, once all of it is handed over (see
  // OutputScanner); what is unfinished is not yet scanned.
  const OutputScanner& Scanner() const { return scanner_; }
  OutputScanner& Scanner() { return scanner_; }
  // A UTF-8 character or a control sequence begun is not yet scanned.
  bool HoldsSomethingUnfinished() const { return !unfinished_.empty(); }

 private:
  struct LineFeed {
    std::uint64_t at = 0;
    std::uint64_t syncedReturn = kNowhere;
  };
  struct Sgr {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    bool resets = false;
  };
  // A stretch of plain text being held back.
  struct Run {
    std::uint64_t start = 0;
    std::optional<int> cursorRow;  // when it began, as the emulator had it
    RegionRows region;             // the scrolling region then
    bool ended = false;
    bool keepsLines = false;  // see Emulator::KeepsLines
    bool laidOut = false;     // text of it was handed over to be laid out
  };
  struct Skip {
    std::uint64_t to = 0;  // what is left out ends here, at a carriage return
    std::string pen;
  };

  void Piece(std::string_view piece);
  void Take(const ScanMark& mark);
  void BeginRun(std::uint64_t at, RegionRows region);
  std::optional<std::size_t> LineFeedsToScrollAway() const;
  void EndRun(std::uint64_t upTo);
  void Shorten();
  std::optional<Skip> FindSkip() const;
  void LeaveOut(const Skip& skip);
  void HandOver(const Skip& skip);
  void WriteUpTo(std::uint64_t end);
  void EventsDue(std::uint64_t at);
  void Drop(std::uint64_t upTo);
  std::uint64_t HeldEnd() const { return heldStart_ + held_.size(); }

  Emulator& emulator_;
  const bool skip_;
  int rows_;
  OutputScanner scanner_;
  std::string unfinished_;  // a UTF-8 character's or a short sequence's first bytes
  std::string held_;        // scanned, not yet written
  std::uint64_t heldStart_ = 0;
  std::deque<std::uint64_t> cuts_;  // where the full parse ends a write
  // What the emulator is told between writes, where it is due.
  struct Event {
    std::uint64_t at = 0;
    ScanMark::Kind kind = ScanMark::kSoftReset;  // or kPenForm, kPenUnderline
    std::uint32_t value = 0;                     // the pen's new form or underline colour
  };
  std::deque<Event> events_;
  std::vector<ScanMark> marks_;
  std::optional<Run> run_;
  std::vector<LineFeed> lineFeeds_;  // the last ones, a ring
  std::size_t lineFeedCount_ = 0;
  std::vector<Sgr> sgrs_;
  std::vector<SgrSpan> spans_;  // of the text left out, handed over
};

}  // namespace zcg::terminal
