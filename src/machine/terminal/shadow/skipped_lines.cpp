#include "machine/terminal/shadow/skipped_lines.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "machine/terminal/shadow/vterm_0_1_4/vterm_cells.h"

namespace zcg::terminal {
namespace {

// What libvterm's screen holds in the right half of a wide character.
constexpr std::uint32_t kRightHalf = ~std::uint32_t{0};

// Text left out is laid out once this much has gathered, of which only the
// rows the scrollback can hold are built.
constexpr std::size_t kGatheredBytes = 1024 * 1024;

// What is kept of the space for gathering it once a run's text has ended.
constexpr std::size_t kKeptBytes = 64 * 1024;

// Text no longer than this holds fewer rows than the scrollback keeps
// (every row takes a byte at least), so all of them are built at once.
constexpr std::size_t kAllRowsBytes = 2 * Scrollback::kLines;

bool Printable(unsigned char c) { return c >= 0x20 && c < 0x7F; }

bool ControlFree(std::string_view sequence) {
  return std::none_of(sequence.begin(), sequence.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\x1b'; });
}

// Eight bytes at once: none below 0x20, none from 0x7F on.
bool AllPrintable(std::uint64_t bytes) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
  const std::uint64_t below = (bytes - 0x20 * kOnes) & ~bytes & kHighs;
  const std::uint64_t del = bytes ^ (0x7F * kOnes);
  const std::uint64_t dels = (del - kOnes) & ~del & kHighs;
  return ((bytes & kHighs) | below | dels) == 0;
}

// A whole UTF-8 character at `at`, as libvterm 0.1.4's decoder reads it: a
// longer form than needed, a surrogate, U+FFFE and U+FFFF are U+FFFD.
std::uint32_t Decode(std::string_view text, std::size_t at, int& length) {
  const auto lead = static_cast<unsigned char>(text[at]);
  length = Utf8SequenceLength(lead);
  if (at + static_cast<std::size_t>(length) > text.size()) {
    length = 1;
    return 0xFFFD;
  }
  std::uint32_t codepoint = lead & (0x7Fu >> length);
  for (int i = 1; i < length; ++i)
    codepoint = codepoint << 6 | (static_cast<unsigned char>(text[at + i]) & 0x3Fu);
  const int shortest = codepoint < 0x800 ? 2 : codepoint < 0x10000 ? 3 : 4;
  const bool invalid =
      (codepoint >= 0xD800 && codepoint <= 0xDFFF) || codepoint == 0xFFFE || codepoint == 0xFFFF;
  return length > shortest || invalid ? 0xFFFD : codepoint;
}

// libvterm's screen reads a cell as wide when the next one is a right half.
void SetWidths(std::span<VTermScreenCell> cells) {
  for (std::size_t c = 0; c < cells.size(); ++c)
    cells[c].width = c + 1 < cells.size() && cells[c + 1].chars[0] == kRightHalf ? 2 : 1;
}

}  // namespace

// What the first pass finds: how many rows end in the text, and where the
// last kLines + 1 lines begin, with the rows ended before each; the second
// pass starts at the latest of them after which the scrollback's worth of
// rows ends.
class SkippedLines::Advances {
 public:
  void Clear() {
    lines_.resize(Scrollback::kLines + 1);
    lineCount_ = rows_ = 0;
  }
  void Wrapped(std::size_t rows) { rows_ += rows; }
  void LineFed(const Place& place) {
    ++rows_;
    lines_[lineCount_++ % lines_.size()] = {place, rows_};
  }
  const Place* Start() const {
    const std::size_t kept = std::min(lineCount_, lines_.size());
    for (std::size_t back = 1; back <= kept; ++back) {
      const Line& line = lines_[(lineCount_ - back) % lines_.size()];
      if (rows_ - line.rowsBefore >= Scrollback::kLines) return &line.place;
    }
    return nullptr;
  }

 private:
  struct Line {
    Place place;
    std::size_t rowsBefore = 0;
  };
  std::vector<Line> lines_;
  std::size_t lineCount_ = 0;
  std::size_t rows_ = 0;
};

SkippedLines::SkippedLines(VTerm* vt, Scrollback& scrollback)
    : vt_(vt), state_(nullptr), screen_(nullptr), scrollback_(scrollback) {}

SkippedLines::~SkippedLines() = default;

// The rows above the cursor leave the top before anything the text writes;
// libvterm will push them again later, when the rest of the output scrolls
// them away.
void SkippedLines::Begin(int bottom, bool reverseScreen, const WrapMarks& marks) {
  state_ = vterm_obtain_state(vt_);
  screen_ = vterm_obtain_screen(vt_);
  int rows = 0;
  vterm_get_size(vt_, &rows, &columns_);
  bottom_ = bottom;
  reverseScreen_ = reverseScreen;
  VTermPos at;
  vterm_state_get_cursorpos(state_, &at);
  region_.assign(static_cast<std::size_t>(bottom_ * columns_), VTermScreenCell{});
  for (int row = 0; row < bottom_; ++row)
    for (int column = 0; column < columns_; ++column)
      vterm_screen_get_cell(screen_, VTermPos{row, column}, &region_[Index(row, column)]);
  regionMarks_.assign(static_cast<std::size_t>(bottom_), 0);
  for (int row = 0; row < bottom_; ++row)
    regionMarks_[static_cast<std::size_t>(row)] = marks.Continues(row) ? 1 : 0;
  for (int row = 0; row < at.row; ++row)
    scrollback_.Push(columns_, &region_[Index(row, 0)], marks.Continues(row));
  rowMark_ = marks.Continues(at.row);
  row_.assign(region_.begin() + static_cast<std::ptrdiff_t>(Index(at.row, 0)),
              region_.begin() + static_cast<std::ptrdiff_t>(Index(at.row + 1, 0)));
  place_ = Place{0, 0, at.row, at.col, false, false};
  emulatorRow_ = at.row;
  pushedAlready_ = 0;
  mergeDue_ = false;
  tabStops_.clear();
  ReadPen();
}

void SkippedLines::LeaveOut(std::string_view text, std::span<const SgrSpan> sgrs) {
  const std::size_t offset = text_.size();
  text_.append(text);
  for (const SgrSpan& sgr : sgrs)
    sgrs_.push_back({offset + sgr.begin, offset + sgr.end, sgr.resets});
  layOutDue_ = true;
  if (text_.size() >= kGatheredBytes) Shorten();
}

// The second pass's start: from the end where the lines allow, else by a
// first pass over all of it, from `place`.
const SkippedLines::Place* SkippedLines::FindStart(std::string_view text,
                                                   std::span<const SgrSpan> sgrs, Place place) {
  if ((start_ = StartFromEnd(text, sgrs))) return &*start_;
  if (!advances_) advances_ = std::make_unique<Advances>();
  advances_->Clear();
  Walk<false>(text, sgrs, place, advances_.get());
  return advances_->Start();
}

// Of what has gathered, the rows before the scrollback's worth at its end
// can only be pushed out again: the text goes on from where that worth
// begins, with libvterm's pen as the text left it there.
void SkippedLines::Shorten() {
  const std::string_view text = text_;
  const std::span<const SgrSpan> sgrs = sgrs_;
  Place place = place_;
  place.at = place.sgr = 0;
  const Place* start = FindStart(text, sgrs, place);
  if (!start) return LayOut();
  sgrsRead_ = 0;
  CatchUpSgrs(text, sgrs, start->sgr);
  ReadPen();
  StartRow(*start, false);
  place_ = *start;
  for (std::size_t i = start->sgr; i < sgrs_.size(); ++i)
    sgrs_[i - start->sgr] = {sgrs_[i].begin - start->at, sgrs_[i].end - start->at, sgrs_[i].resets};
  sgrs_.resize(sgrs_.size() - start->sgr);
  text_.erase(0, start->at);
}

// A flood's text is let go of once it is laid out: the shadow keeps little
// while it waits.
void SkippedLines::End() {
  if (layOutDue_) LayOut();
  if (text_.capacity() > kKeptBytes) std::string().swap(text_);
  if (sgrs_.capacity() * sizeof(SgrSpan) > kKeptBytes) std::vector<SgrSpan>().swap(sgrs_);
}

void SkippedLines::LayOut() {
  const std::string_view text = text_;
  const std::span<const SgrSpan> sgrs = sgrs_;
  Place place = place_;
  place.at = place.sgr = 0;
  sgrsRead_ = 0;
  knownPens_ = 0;
  if (text.size() > kAllRowsBytes) {
    if (const Place* start = FindStart(text, sgrs, place)) {
      place = *start;
      Resume(sgrs, text, place);
    }
  }
  Walk<true>(text, sgrs, place, nullptr);
  CatchUpSgrs(text, sgrs, sgrs.size());
  place_ = place;
  HandOver();
  text_.clear();
  sgrs_.clear();
  layOutDue_ = false;
}

// Each SGR is read by libvterm where it comes; a printable ASCII run the
// first pass takes a row at a time.
template <bool kBuild>
void SkippedLines::Walk(std::string_view text, std::span<const SgrSpan> sgrs, Place& place,
                        Advances* advances) {
  while (place.at < text.size()) {
    if constexpr (!kBuild) {
      const bool lineBegins = place.at == 0 || text[place.at - 1] == '\n';
      if (lineBegins && SimpleLine(text, sgrs, place, advances)) continue;
    }
    if (place.sgr < sgrs.size() && sgrs[place.sgr].begin <= place.at) {
      const SgrSpan& sgr = sgrs[place.sgr++];
      const std::string_view sequence = text.substr(sgr.begin, sgr.end - sgr.begin);
      if constexpr (kBuild) ReadSgr(text, sgrs, place.sgr - 1);
      for (const char c : sequence)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\x1b')
          Control(static_cast<unsigned char>(c), place, advances);
      place.at = sgr.end;
      continue;
    }
    const auto c = static_cast<unsigned char>(text[place.at]);
    if (c == '\r' || c == '\n' || c == '\t' || !(Printable(c) || c >= 0x80)) {
      ++place.at;
      Control(c, place, advances);
      continue;
    }
    if constexpr (!kBuild) {
      if (c < 0x80) {
        AsciiRun(text, sgrs, place, advances);
        continue;
      }
    }
    int length = 1;
    const std::uint32_t codepoint = c < 0x80 ? c : Decode(text, place.at, length);
    const int width = c < 0x80 ? 1 : vterm_unicode_width(codepoint);
    if (place.pendingWrap || place.column + width > columns_) Advance(place, true, advances);
    if constexpr (kBuild) Put(codepoint, width, place.column);
    if (place.column + width >= columns_)
      place.pendingWrap = true;
    else
      place.column += width;
    place.at += static_cast<std::size_t>(length);
  }
}

// A cursor that moves ends a pending wrap; one that stays leaves it: a tab
// in the last column, a carriage return in the first, a line feed that
// scrolls.
void SkippedLines::Control(unsigned char c, Place& place, Advances* advances) {
  if (c == '\n') return Advance(place, false, advances);
  int column = place.column;
  if (c == '\r') column = 0;
  if (c == '\t') column = NextTabStop(column);
  if (column == place.column) return;
  place.column = column;
  place.pendingWrap = false;
}

// A line of printable ASCII, SGRs and returns after all its text, which
// then wraps only where its glyphs fill a row, or one that cannot reach
// the row's end at all, for fewer bytes of it are not SGR than the columns
// left (no character is wider than its bytes), is taken whole: only where it
// ends counts, in the first column after the return. Every line feed in
// plain text comes after a return (or at the start of the run), with
// nothing but SGRs and tabs since, which leaves no wrap pending.
bool SkippedLines::SimpleLine(std::string_view text, std::span<const SgrSpan> sgrs, Place& place,
                              Advances* advances) {
  if (place.pendingWrap) return false;
  const std::size_t end = text.find('\n', place.at);
  if (end == std::string_view::npos) return false;
  std::size_t glyphs = 0, others = 0, sgr = place.sgr;
  bool returned = false;
  for (std::size_t at = place.at; at < end;) {
    if (sgr < sgrs.size() && sgrs[sgr].begin <= at) {
      const SgrSpan& span = sgrs[sgr++];
      if (span.end > end || !ControlFree(text.substr(span.begin, span.end - span.begin)))
        return false;
      at = span.end;
      continue;
    }
    const std::size_t stop = sgr < sgrs.size() ? std::min(sgrs[sgr].begin, end) : end;
    for (std::uint64_t bytes = 0; !returned && at + 8 <= stop && others == 0; at += 8) {
      std::memcpy(&bytes, text.data() + at, 8);
      if (!AllPrintable(bytes)) break;
      glyphs += 8;
    }
    for (; at < stop; ++at) {
      const auto c = static_cast<unsigned char>(text[at]);
      if (c == '\r') {
        returned = true;
      } else if (returned || c == '\t' || c < 0x20 || c == 0x7F) {
        return false;
      } else {
        ++(c < 0x80 ? glyphs : others);
      }
    }
  }
  if (!returned) return false;
  const std::size_t room = static_cast<std::size_t>(columns_ - place.column);
  std::size_t wraps = 0;
  if (others > 0) {
    if (glyphs + others >= room) return false;
  } else if (glyphs > room) {
    wraps = (glyphs - room - 1) / static_cast<std::size_t>(columns_) + 1;
  }
  place.at = end + 1;
  place.sgr = sgr;
  place.column = 0;
  const auto below = static_cast<std::size_t>(bottom_ - 1 - place.row);
  place.row += static_cast<int>(std::min(wraps, below));
  advances->Wrapped(wraps);
  Advance(place, false, advances);
  return true;
}

// Of the text from `begin` to before `end`, begun in the first column with
// no wrap pending, how many times its glyphs wrap, if it is printable ASCII
// and SGRs (`sgr` the first of them at or after `begin`), with a return
// after all its text (when `returns`) and nothing after that but SGRs.
std::optional<std::size_t> SkippedLines::Wraps(std::string_view text, std::span<const SgrSpan> sgrs,
                                               std::size_t sgr, std::size_t begin, std::size_t end,
                                               bool returns) const {
  std::size_t glyphs = 0;
  bool returned = false;
  for (std::size_t at = begin; at < end;) {
    if (sgr < sgrs.size() && sgrs[sgr].begin <= at) {
      const SgrSpan& span = sgrs[sgr++];
      if (span.end > end || !ControlFree(text.substr(span.begin, span.end - span.begin)))
        return std::nullopt;
      at = span.end;
      continue;
    }
    const std::size_t stop = sgr < sgrs.size() ? std::min(sgrs[sgr].begin, end) : end;
    for (std::uint64_t bytes = 0; !returned && at + 8 <= stop; at += 8) {
      std::memcpy(&bytes, text.data() + at, 8);
      if (!AllPrintable(bytes)) break;
      glyphs += 8;
    }
    for (; at < stop; ++at) {
      const auto c = static_cast<unsigned char>(text[at]);
      if (c == '\r' && returns)
        returned = true;
      else if (returned || !Printable(c))
        return std::nullopt;
      else
        ++glyphs;
    }
  }
  if (returns && !returned) return std::nullopt;
  const auto columns = static_cast<std::size_t>(columns_);
  return glyphs > columns ? (glyphs - 1) / columns : 0;
}

// Where the scrollback's worth of rows at the text's end begins, found from
// the end while its lines are simple: each of them and the one before ends
// in a return, so that each begins in the first column, and enough lines
// come before for the cursor to stand on the region's last row. Nothing
// where that does not hold, or the text holds fewer rows.
std::optional<SkippedLines::Place> SkippedLines::StartFromEnd(std::string_view text,
                                                              std::span<const SgrSpan> sgrs) const {
  const auto sgrAt = [&](std::size_t at) {
    return static_cast<std::size_t>(
        std::lower_bound(sgrs.begin(), sgrs.end(), at,
                         [](const SgrSpan& span, std::size_t to) { return span.begin < to; }) -
        sgrs.begin());
  };
  std::size_t end = text.size();
  bool returns = false;  // the last piece of text ends without a line feed
  for (std::size_t rows = 0;;) {
    const std::size_t feed = end == 0 ? std::string_view::npos : text.rfind('\n', end - 1);
    if (feed == std::string_view::npos) return std::nullopt;
    const std::optional<std::size_t> wraps =
        Wraps(text, sgrs, sgrAt(feed + 1), feed + 1, end, returns);
    if (!wraps) return std::nullopt;
    rows += *wraps + (returns ? 1 : 0);
    if (rows >= Scrollback::kLines) {
      std::size_t before = feed;  // with `bottom_` line feeds from it to `feed`
      for (int line = 1; line < bottom_ + 1 && before != std::string_view::npos; ++line)
        before = before == 0 ? std::string_view::npos : text.rfind('\n', before - 1);
      if (before == std::string_view::npos) return std::nullopt;
      const std::size_t previous = text.rfind('\n', feed - 1);
      if (!Wraps(text, sgrs, sgrAt(previous + 1), previous + 1, feed, true)) return std::nullopt;
      Place place;
      place.at = feed + 1;
      place.sgr = sgrAt(feed + 1);
      place.row = bottom_ - 1;
      place.scrolled = true;
      return place;
    }
    end = feed;
    returns = true;
  }
}

// Glyphs one column wide, each in the next column, as long as the row has
// room; the row's last one leaves a wrap pending.
void SkippedLines::AsciiRun(std::string_view text, std::span<const SgrSpan> sgrs, Place& place,
                            Advances* advances) {
  const std::size_t stop = place.sgr < sgrs.size() ? sgrs[place.sgr].begin : text.size();
  std::size_t end = place.at;
  for (std::uint64_t bytes = 0; end + 8 <= stop; end += 8) {
    std::memcpy(&bytes, text.data() + end, 8);
    if (!AllPrintable(bytes)) break;
  }
  while (end < stop && Printable(static_cast<unsigned char>(text[end]))) ++end;
  std::size_t left = end - place.at;
  while (left > 0) {
    if (place.pendingWrap) Advance(place, true, advances);
    const auto room = static_cast<std::size_t>(columns_ - place.column);
    if (left < room) {
      place.column += static_cast<int>(left);
      place.at += left;
      return;
    }
    place.at += room;
    left -= room;
    place.column = columns_ - 1;
    place.pendingWrap = true;
  }
}

// The row is done: a wrap (`wraps`) or a line feed moves to the row below,
// or on the region's last row scrolls in a blank one. The first pass notes
// where each row begins, the second builds them. A wrap marks the row as
// carried on into the next only when its last cell was taken (see
// WrapMarks): a wide character that does not fit leaves it empty.
void SkippedLines::Advance(Place& place, bool wraps, Advances* advances) {
  if (!advances) Finish(rowMark_ || (wraps && place.pendingWrap));
  place.scrolled = place.row == bottom_ - 1;
  if (!place.scrolled) {
    ++place.row;
    place.pendingWrap = false;
  }
  if (wraps) {
    place.column = 0;
    place.pendingWrap = false;
  }
  if (!advances)
    StartRow(place, true);
  else if (wraps)
    advances->Wrapped(1);
  else
    advances->LineFed(place);
}

int SkippedLines::NextTabStop(int column) {
  if (tabStops_.empty()) LearnTabStops();
  while (column < columns_ - 1)
    if (tabStops_[static_cast<std::size_t>(++column)]) break;
  return column;
}

// libvterm does not tell its tab stops, so they are found by tabbing
// across its cursor's row: the output goes on from a carriage return
// anyway.
void SkippedLines::LearnTabStops() {
  tabStops_.assign(static_cast<std::size_t>(columns_), false);
  vterm_input_write(vt_, "\r", 1);
  VTermPos at{0, 0};
  for (int last = 0;; last = at.col) {
    vterm_input_write(vt_, "\t", 1);
    vterm_state_get_cursorpos(state_, &at);
    if (at.col <= last || at.col >= columns_ - 1) break;
    tabStops_[static_cast<std::size_t>(at.col)] = true;
  }
}

// A control inside a sequence is carried out where it comes; here the
// layout carries it out, and libvterm reads the SGR alone.
void SkippedLines::WriteSgrs(std::string_view sequences) {
  const auto control = [](char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\x1b'; };
  if (std::none_of(sequences.begin(), sequences.end(), control)) {
    vterm_input_write(vt_, sequences.data(), sequences.size());
    return;
  }
  std::string bare(sequences);
  std::erase_if(bare, control);
  vterm_input_write(vt_, bare.data(), bare.size());
}

// The same SGR on the same pen makes the same pen, and a log's lines use
// few: a pen libvterm made once is taken again without asking it. It is
// asked with the SGRs it has not read yet, from the last that resets the
// pen, so that its pen is the text's own wherever it is asked.
void SkippedLines::ReadSgr(std::string_view text, std::span<const SgrSpan> sgrs,
                           std::size_t index) {
  const std::string_view sequence =
      text.substr(sgrs[index].begin, sgrs[index].end - sgrs[index].begin);
  const auto samePen = [](const VTermScreenCell& a, const VTermScreenCell& b) {
    return std::memcmp(&a.attrs, &b.attrs, sizeof a.attrs) == 0 &&
           std::memcmp(&a.fg, &b.fg, sizeof a.fg) == 0 &&
           std::memcmp(&a.bg, &b.bg, sizeof a.bg) == 0;
  };
  const std::size_t known = std::min(knownPens_, pens_.size());
  for (std::size_t i = 0; i < known; ++i) {
    if (pens_[i].sgr != sequence || !samePen(pens_[i].before, pen_)) continue;
    pen_ = pens_[i].after;
    return;
  }
  KnownPen& entry = pens_[knownPens_++ % pens_.size()];
  entry.before = pen_;
  entry.sgr = sequence;
  CatchUpSgrs(text, sgrs, index + 1);
  ReadPen();
  entry.after = pen_;
}

void SkippedLines::CatchUpSgrs(std::string_view text, std::span<const SgrSpan> sgrs,
                               std::size_t end) {
  std::size_t first = end;
  while (first > sgrsRead_ && !sgrs[first - 1].resets) --first;
  if (first > sgrsRead_) --first;
  std::string sequences;
  for (std::size_t i = first; i < end; ++i)
    sequences.append(text.substr(sgrs[i].begin, sgrs[i].end - sgrs[i].begin));
  if (!sequences.empty()) WriteSgrs(sequences);
  sgrsRead_ = std::max(sgrsRead_, end);
}

// As libvterm's screen reads its state's pen into the cells it writes.
void SkippedLines::ReadPen() {
  VTermValue value;
  const auto get = [&](VTermAttr attr) -> const VTermValue& {
    vterm_state_get_penattr(state_, attr, &value);
    return value;
  };
  pen_ = VTermScreenCell{};
  pen_.width = 1;
  pen_.attrs.bold = get(VTERM_ATTR_BOLD).boolean != 0;
  pen_.attrs.underline = static_cast<unsigned>(get(VTERM_ATTR_UNDERLINE).number) & 3u;
  pen_.attrs.italic = get(VTERM_ATTR_ITALIC).boolean != 0;
  pen_.attrs.blink = get(VTERM_ATTR_BLINK).boolean != 0;
  pen_.attrs.reverse = (get(VTERM_ATTR_REVERSE).boolean != 0) != reverseScreen_;
  pen_.attrs.strike = get(VTERM_ATTR_STRIKE).boolean != 0;
  pen_.attrs.font = static_cast<unsigned>(get(VTERM_ATTR_FONT).number) & 15u;
  pen_.fg = get(VTERM_ATTR_FOREGROUND).color;
  pen_.bg = get(VTERM_ATTR_BACKGROUND).color;
}

// A right half keeps the colours its cell had.
void SkippedLines::Put(std::uint32_t codepoint, int width, int column) {
  VTermScreenCell& cell = row_[static_cast<std::size_t>(column)];
  cell.chars[0] = codepoint;
  cell.chars[1] = 0;
  cell.attrs = pen_.attrs;
  cell.fg = pen_.fg;
  cell.bg = pen_.bg;
  for (int half = 1; half < width; ++half)
    row_[static_cast<std::size_t>(column + half)].chars[0] = kRightHalf;
}

void SkippedLines::Finish(bool continues) {
  SetWidths(row_);
  scrollback_.Push(columns_, row_.data(), continues);
}

// A row scrolled in is the one scrolled up out of its place, erased with
// the pen; `fromFinished` false: that one was not built, and no mark of a
// character it held can show.
void SkippedLines::StartRow(const Place& place, bool fromFinished) {
  rowMark_ = !place.scrolled && regionMarks_[static_cast<std::size_t>(place.row)] != 0;
  if (!place.scrolled) {
    const auto begin = region_.begin() + static_cast<std::ptrdiff_t>(Index(place.row, 0));
    std::copy(begin, begin + columns_, row_.begin());
    return;
  }
  if (!fromFinished) return row_.assign(row_.size(), pen_);
  for (VTermScreenCell& cell : row_) {
    cell.chars[0] = 0;
    cell.attrs = pen_.attrs;
    cell.fg = pen_.fg;
    cell.bg = pen_.bg;
  }
}

// The second pass starts where a row begins: libvterm reads the SGRs before
// it from the last that resets the pen.
void SkippedLines::Resume(std::span<const SgrSpan> sgrs, std::string_view text,
                          const Place& place) {
  CatchUpSgrs(text, sgrs, place.sgr);
  ReadPen();
  StartRow(place, false);
}

// libvterm's cursor goes down to the row the layout ended on, which it
// then finds erased; the output after the text then writes on it and
// scrolls the region's rows away, all of which but those below it were
// pushed here or are merged here.
void SkippedLines::HandOver() {
  std::string bytes;
  if (place_.row > emulatorRow_) bytes = "\x1b[" + std::to_string(place_.row - emulatorRow_) + "B";
  bytes += "\x1b[2K";
  vterm_input_write(vt_, bytes.data(), bytes.size());
  emulatorRow_ = place_.row;
  pushedAlready_ = place_.row;
  mergeDue_ = true;
}

// A cell libvterm erased and the output did not write again, or the right
// half of a wide character written since, holds what the text left there.
void SkippedLines::Push(int columns, const VTermScreenCell* cells, bool continues) {
  if (columns != columns_) {
    pushedAlready_ = 0;
    mergeDue_ = false;
  }
  if (pushedAlready_ > 0) {
    --pushedAlready_;
    return;
  }
  if (!mergeDue_) return scrollback_.Push(columns, cells, continues);
  mergeDue_ = false;
  for (std::size_t c = 0; c < row_.size(); ++c) {
    const std::uint32_t first = cells[c].chars[0];
    if (first != 0 && first != kRightHalf) row_[c] = cells[c];
    if (first == kRightHalf) row_[c].chars[0] = kRightHalf;
  }
  Finish(continues || rowMark_);
}

}  // namespace zcg::terminal
