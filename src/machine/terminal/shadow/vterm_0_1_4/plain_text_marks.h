#pragma once
#include <cstdint>
#include <string_view>

#include "machine/terminal/shadow/vterm_0_1_4/output_parser.h"
#include "machine/terminal/shadow/vterm_0_1_4/output_state.h"
#include "machine/terminal/shadow/vterm_0_1_4/scan_mark.h"

// Marks where the output is plain text that the skip may leave out of
// libvterm once it has scrolled away (see ScanMark and ScrollSkip). A mark
// in the wrong place shows the wrong screen, one left out only costs time,
// so where what libvterm's text decoders hold is not plain to see these
// marks give up rather than model it: while a string is open, while G0 holds
// anything but ASCII (or what it held at the start) or another set is
// shifted in, and for good after a single shift. Plain text begins only
// where libvterm starts a text call anyway, so that the write that begins
// there reads the same as the call it cuts. It listens after the mends,
// whose output its positions count, and reads the state as it stood before
// each element.
namespace zcg::terminal {

class PlainTextMarks final : public ParserListener {
 public:
  PlainTextMarks(ScanSink& sink, const OutputParser& parser, const OutputState& state)
      : sink_(sink), parser_(parser), state_(state) {}
  // Plain text from here on begins afresh, at the next point between
  // characters.
  void Restart() { inPlain_ = false; }

  void WriteStarts() override { callStarts_ = true; }  // each write is parsed on its own
  void Text(std::string_view run, const Placement& at) override;
  void Character(const ParsedCharacter& character, const Placement& at) override;
  void Control(unsigned char c, Where where, const Placement& at) override;
  void Ignored(unsigned char c, Where where, const Placement& at) override;
  void Cancel(unsigned char c, Where where, const Placement& at) override;
  void Escape(const Where& where, const Placement& at) override;
  void SequenceBytes(std::string_view, const Placement&) override {}
  void EscapeDispatch(const ParsedEscape& escape, const Placement& at) override;
  void CsiDispatch(const ParsedCsi& csi, const Placement& at) override;
  void StringStarts(unsigned char, const Placement&) override { SequenceNotPlain(); }
  void StringBytes(std::string_view, const Placement&) override {}
  void StringEnds(unsigned char, const Placement&) override {}

 private:
  void ElementStarts(bool mayBePlain, bool cutsText, std::uint64_t at);
  void NotPlain(std::uint64_t from);
  void SequenceNotPlain() {
    if (inPlain_) NotPlain(sequenceStart_);
  }
  bool Allowed() const;
  // What libvterm reads first of the SGR is a reset; the mends may have
  // left underline colours out before it.
  static bool Resets(const ParsedCsi& csi) {
    return csi.Value(0) == 58 ? UnderlineFirstResets(csi) : csi.Value(0) <= 0;
  }
  static bool UnderlineFirstResets(const ParsedCsi& csi);

  ScanSink& sink_;
  const OutputParser& parser_;
  const OutputState& state_;
  bool inPlain_ = false;
  bool gaveUp_ = false;     // a single shift came
  bool callStarts_ = true;  // the next text starts a text call of libvterm's
  // A pending wrap is possible: text came after the last carriage return.
  bool textSinceReturn_ = true;
  std::uint64_t sequenceStart_ = 0;
  std::uint64_t lastReturn_ = kNowhere;
  std::uint64_t syncedReturn_ = kNowhere;
};

}  // namespace zcg::terminal
