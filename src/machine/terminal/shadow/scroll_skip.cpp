#include "machine/terminal/shadow/scroll_skip.h"

#include <algorithm>

#include "machine/terminal/shadow/vterm_0_1_4/vterm_cells.h"

namespace zcg::terminal {
namespace {

// libvterm fails on a single very large write.
constexpr std::size_t kPieceBytes = 4096;
// Held-back text is shortened once it grows past this, and handed over whole
// past the second, when too few lines end in it to shorten it.
constexpr std::size_t kShortenBytes = 16 * 1024;
constexpr std::size_t kMostHeldBytes = 1024 * 1024;

// The control sequence begun at the end of `bytes` and not yet ended, if it
// is short: its bytes so far. The mends see a sequence's
// parameters whole only when it comes in one write.
std::size_t IncompleteSequenceTail(std::string_view bytes) {
  constexpr std::size_t kLongestHeld = 256;
  const std::size_t escape = bytes.rfind('\x1b');
  if (escape == std::string_view::npos || bytes.size() - escape > kLongestHeld) return 0;
  const std::string_view rest = bytes.substr(escape + 1);
  if (!rest.starts_with('[')) return 0;  // its ESC goes on alone as well
  for (const char c : rest.substr(1))
    if (c < 0x20 || c > 0x3F) return 0;  // a final byte, or what ends it otherwise
  return bytes.size() - escape;
}

// The next piece of `input` to parse: at most kPieceBytes, never ending
// inside a character or a short control sequence. Zero when all that is
// left is the beginning of one.
std::size_t PieceLength(std::string_view input) {
  const std::string_view piece = input.substr(0, kPieceBytes);
  const std::size_t whole = piece.size() - IncompleteUtf8Tail(piece);
  return whole - IncompleteSequenceTail(piece.substr(0, whole));
}

// A skip looks back over as many as 2 * rows - 1 line feeds.
std::size_t LineFeedsKept(int rows) { return static_cast<std::size_t>(2 * rows); }

}  // namespace

ScrollSkip::ScrollSkip(Emulator& emulator, bool skip, int rows, int columns)
    : emulator_(emulator),
      skip_(skip),
      rows_(rows),
      scanner_(rows, columns),
      lineFeeds_(LineFeedsKept(rows)) {}

// Flushing ends the run, so no line feed in the ring counts any more.
void ScrollSkip::Resize(int rows, int columns) {
  Flush();
  rows_ = rows;
  scanner_.Resize(rows, columns);
  lineFeeds_.assign(LineFeedsKept(rows), {});
}

void ScrollSkip::Feed(std::string_view output) {
  std::string joined;
  std::string_view input = output;
  if (!unfinished_.empty()) {
    joined = unfinished_;
    joined.append(output);
    input = joined;
  }
  while (!input.empty()) {
    const std::size_t length = PieceLength(input);
    if (length == 0) break;
    Piece(input.substr(0, length));
    input.remove_prefix(length);
  }
  unfinished_.assign(input);
}

void ScrollSkip::Flush() {
  EndRun(HeldEnd());
  scanner_.RestartPlain();
}

void ScrollSkip::Piece(std::string_view piece) {
  marks_.clear();
  scanner_.Scan(piece, held_, marks_);
  for (const ScanMark& mark : marks_) Take(mark);
  cuts_.push_back(HeldEnd());
  if (run_ && !run_->ended)
    Shorten();
  else
    EndRun(HeldEnd());
}

void ScrollSkip::Take(const ScanMark& mark) {
  const bool running = run_ && !run_->ended;
  switch (mark.kind) {
    case ScanMark::kPlainBegins:
      if (!skip_) break;
      EndRun(mark.at);
      BeginRun(mark.at, RegionRows::Of(mark.other));
      break;
    case ScanMark::kPlainEnds:
      if (running) run_->ended = true;
      break;
    case ScanMark::kLineFeed:
      if (running) lineFeeds_[lineFeedCount_++ % lineFeeds_.size()] = {mark.at, mark.other};
      break;
    case ScanMark::kSgr:
      if (running) sgrs_.push_back({mark.at, mark.other, mark.resets});
      break;
    case ScanMark::kSoftReset:
    case ScanMark::kPenForm:
    case ScanMark::kPenUnderline: {
      // A form that holds from the start of a sequence begun in a piece
      // already written holds from the next write.
      const std::uint64_t at = std::max(mark.at, heldStart_);
      cuts_.push_back(at);
      events_.push_back({at, mark.kind, static_cast<std::uint32_t>(mark.other)});
      break;
    }
  }
}

// Everything before `at` has been written, so the emulator's cursor is where
// the run begins.
void ScrollSkip::BeginRun(std::uint64_t at, RegionRows region) {
  run_ = Run{at, emulator_.CursorRowForSkip(), region, false, emulator_.KeepsLines(region)};
  lineFeedCount_ = 0;
  sgrs_.clear();
}

void ScrollSkip::EndRun(std::uint64_t upTo) {
  if (run_) {
    if (const std::optional<Skip> skip = FindSkip()) LeaveOut(*skip);
    if (run_->laidOut) emulator_.LeftOutEnds();
    run_.reset();
  }
  WriteUpTo(upTo);
}

// Keeps what is held back short while plain text goes on.
void ScrollSkip::Shorten() {
  if (held_.size() < kShortenBytes) return;
  if (const std::optional<Skip> skip = FindSkip()) LeaveOut(*skip);
  if (held_.size() < kMostHeldBytes) return;
  EndRun(HeldEnd());
  scanner_.RestartPlain();
}

// How many line feeds scroll every row of the run's region in afresh,
// counted from a point where the cursor may have gone anywhere below where
// the run began; nothing when the run began outside the region.
std::optional<std::size_t> ScrollSkip::LineFeedsToScrollAway() const {
  if (!run_->cursorRow) return std::nullopt;
  const auto [top, bottom] = run_->region;
  const int row = *run_->cursorRow;
  if (row < top || row >= bottom || bottom > rows_) return std::nullopt;
  return static_cast<std::size_t>(2 * (bottom - top) - 1 - (row - top));
}

std::optional<ScrollSkip::Skip> ScrollSkip::FindSkip() const {
  if (!run_) return std::nullopt;
  const std::optional<std::size_t> lineFeeds = LineFeedsToScrollAway();
  if (!lineFeeds) return std::nullopt;
  const std::size_t needed = *lineFeeds;
  if (lineFeedCount_ < needed) return std::nullopt;
  const std::uint64_t to = lineFeeds_[(lineFeedCount_ - needed) % lineFeeds_.size()].syncedReturn;
  if (to == kNowhere || to <= run_->start) return std::nullopt;
  const auto last = static_cast<std::size_t>(
      std::find_if(sgrs_.begin(), sgrs_.end(), [&](const Sgr& sgr) { return sgr.begin >= to; }) -
      sgrs_.begin());
  std::size_t first = last;
  while (first > 0 && !sgrs_[first - 1].resets) --first;
  if (first > 0) --first;
  Skip skip{to, {}};
  for (std::size_t i = first; i < last; ++i)
    skip.pen.append(held_, sgrs_[i].begin - heldStart_, sgrs_[i].end - sgrs_[i].begin);
  return skip;
}

// The run now begins at the carriage return, with the pen it would have had:
// the last form named in the part left out holds after it.
void ScrollSkip::LeaveOut(const Skip& skip) {
  if (run_->keepsLines) {
    HandOver(skip);
  } else {
    WriteUpTo(run_->start);
    if (!skip.pen.empty()) emulator_.Write(skip.pen);
  }
  Drop(skip.to);
  EventsDue(heldStart_);
  run_->start = skip.to;
  sgrs_.erase(sgrs_.begin(), std::find_if(sgrs_.begin(), sgrs_.end(),
                                          [&](const Sgr& sgr) { return sgr.begin >= skip.to; }));
}

// What the run's first text left out would put before its first carriage
// return depends on where libvterm's cursor stands and whether a wrap is
// pending there, which libvterm does not tell: it is written.
void ScrollSkip::HandOver(const Skip& skip) {
  const bool begins = !run_->laidOut;
  run_->laidOut = true;
  if (begins)
    WriteUpTo(heldStart_ + held_.find('\r', run_->start - heldStart_));
  else
    WriteUpTo(run_->start);
  spans_.clear();
  for (const Sgr& sgr : sgrs_)
    if (sgr.begin >= heldStart_ && sgr.begin < skip.to)
      spans_.push_back({sgr.begin - heldStart_, sgr.end - heldStart_, sgr.resets});
  emulator_.LeaveOut(std::string_view(held_).substr(0, skip.to - heldStart_), spans_, run_->region,
                     begins);
}

// Writes what is held up to `end`, cut where the full parse cuts it, with
// the soft resets and forms due on the way.
void ScrollSkip::WriteUpTo(std::uint64_t end) {
  std::uint64_t at = heldStart_;
  EventsDue(at);  // one due where the last write ended
  if (at >= end) return;
  // What is written is dropped once at the end: cuts come as often as the
  // pen's form changes, and dropping at each would move the rest each time.
  while (at < end) {
    while (!cuts_.empty() && cuts_.front() <= at) cuts_.pop_front();
    const std::uint64_t stop = !cuts_.empty() && cuts_.front() < end ? cuts_.front() : end;
    emulator_.Write(std::string_view(held_).substr(at - heldStart_, stop - at));
    at = stop;
    EventsDue(at);
  }
  Drop(at);
}

void ScrollSkip::EventsDue(std::uint64_t at) {
  while (!events_.empty() && events_.front().at <= at) {
    const Event& event = events_.front();
    if (event.kind == ScanMark::kSoftReset) emulator_.SoftReset();
    if (event.kind == ScanMark::kPenForm) emulator_.PenForm(static_cast<int>(event.value));
    if (event.kind == ScanMark::kPenUnderline) emulator_.PenUnderline(event.value);
    events_.pop_front();
  }
}

void ScrollSkip::Drop(std::uint64_t upTo) {
  held_.erase(0, upTo - heldStart_);
  // Text without line feeds may have held up to kMostHeldBytes; an idle
  // relay keeps none of that.
  if (held_.empty() && held_.capacity() > 2 * kShortenBytes) std::string().swap(held_);
  heldStart_ = upTo;
  while (!cuts_.empty() && cuts_.front() <= upTo) cuts_.pop_front();
}

}  // namespace zcg::terminal
