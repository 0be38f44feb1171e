#include "machine/terminal/shadow/vterm_0_1_4/plain_text_marks.h"

#include "machine/terminal/shadow/vterm_0_1_4/kept_pen.h"
#include "machine/terminal/shadow/vterm_0_1_4/vterm_cells.h"

namespace zcg::terminal {

void PlainTextMarks::Text(std::string_view, const Placement& at) {
  ElementStarts(true, callStarts_, at.begin);
  if (inPlain_) syncedReturn_ = lastReturn_;
  textSinceReturn_ = true;
  callStarts_ = false;
}

// Only a character of two to four bytes can be plain. A combining mark that
// begins a text call joins the character last written if the cursor has not
// moved since, wherever scrolling took that character: what it does depends
// on the row, so it is never plain. One begun in an earlier write is taken
// not to start a call, as where it began it may not have.
void PlainTextMarks::Character(const ParsedCharacter& character, const Placement& at) {
  const bool whole = character.kind == ParsedCharacter::kWhole;
  const bool mayBePlain = whole && character.lead >= 0xC2 && character.lead <= 0xF4 &&
                          !vterm_unicode_is_combining(character.codepoint);
  ElementStarts(mayBePlain, callStarts_ && !character.carried, at.begin);
  textSinceReturn_ = true;
  callStarts_ = false;
}

// C0 controls run wherever they come, even inside a sequence or a string.
// A line feed on the bottom row leaves a pending wrap pending, one above it
// ends the wrap: text since the last return may have left one.
void PlainTextMarks::Control(unsigned char c, Where where, const Placement& at) {
  if (where == Where::kText) {
    ElementStarts(c == '\r' || (c == '\n' && !textSinceReturn_) || c == '\t', true, at.begin);
    if (inPlain_ && c == '\r') lastReturn_ = at.begin;
    if (inPlain_ && c == '\n')
      sink_.marks->push_back({ScanMark::kLineFeed, false, at.begin, syncedReturn_});
    callStarts_ = true;
  }
  if (c == '\r') textSinceReturn_ = false;
}

void PlainTextMarks::Ignored(unsigned char, Where where, const Placement& at) {
  if (where == Where::kText) ElementStarts(false, true, at.begin);
  callStarts_ = true;
}

void PlainTextMarks::Cancel(unsigned char, Where where, const Placement& at) {
  if (where == Where::kText)
    ElementStarts(false, true, at.begin);
  else
    SequenceNotPlain();
  callStarts_ = true;
}

void PlainTextMarks::Escape(const Where& where, const Placement& at) {
  if (where == Where::kText) {
    ElementStarts(true, true, at.begin);
    sequenceStart_ = at.begin;
  } else {
    SequenceNotPlain();
  }
  callStarts_ = true;
}

void PlainTextMarks::EscapeDispatch(const ParsedEscape& escape, const Placement&) {
  if (escape.c1 && (escape.final == 'N' || escape.final == 'O')) gaveUp_ = true;  // SS2, SS3
  SequenceNotPlain();
}

void PlainTextMarks::CsiDispatch(const ParsedCsi& csi, const Placement& at) {
  if (inPlain_ && csi.valid && csi.bare && csi.Plain() && csi.final == 'm')
    sink_.marks->push_back({ScanMark::kSgr, Resets(csi), sequenceStart_, at.end});
  else
    SequenceNotPlain();
}

bool PlainTextMarks::UnderlineFirstResets(const ParsedCsi& csi) {
  if (SeesUnderline(csi)) return false;
  int first = 0;
  while (first < csi.args && csi.Value(first) == 58) first = csi.SgrEnd(first, true);
  return first < csi.args && csi.Value(first) <= 0;
}

// Where an element of the output begins in the normal state: plain text may
// begin here, or end.
void PlainTextMarks::ElementStarts(bool mayBePlain, bool cutsText, std::uint64_t at) {
  if (!mayBePlain) {
    if (inPlain_) NotPlain(at);
    return;
  }
  if (inPlain_ || !cutsText || !Allowed()) return;
  inPlain_ = true;
  lastReturn_ = syncedReturn_ = kNowhere;
  const auto [top, bottom] = state_.ScrollRows();
  sink_.marks->push_back({ScanMark::kPlainBegins, false, at, PackRegionRows(top, bottom)});
}

void PlainTextMarks::NotPlain(std::uint64_t from) {
  inPlain_ = false;
  sink_.marks->push_back({ScanMark::kPlainEnds, false, from, 0});
}

bool PlainTextMarks::Allowed() const {
  return !gaveUp_ && state_.TextOnlyScrollsItsRegion() && state_.AsciiInGl() &&
         !parser_.InString() && !state_.UnknownStringOpen();
}

}  // namespace zcg::terminal
