/*
 * Feeds terminal output to OutputParser and checks the calls it makes in return. A Recorder takes
 * the rewriter's place and turns each call into one line of text, so a table row is the writes put
 * in and the lines expected out. The first table covers text, controls, sequences, strings and
 * UTF-8 under the default bounds, the second the larger bound for an SGR that arrives in one
 * write. The last test puts a listener behind a rewriter that changes what it is given, and checks
 * that the listener reads the changed values.
 */
#include "machine/terminal/shadow/vterm_0_1_4/output_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zcg::terminal {
namespace {

// Printable ASCII stays as it is and other bytes become a four-character escape, so 0x0D reads
// \x0d in the expected lines. A backslash is printable and is not doubled.
std::string Hex(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    // Where char is signed, 0xE4 would be negative, print as ffffffe4 and be cut to \xff by the
    // buffer.
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F) {
      out += c;
    } else {
      // Four characters and the closing NUL.
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", b);
      out += hex;
    }
  }
  return out;
}

// Whatever is neither text nor a sequence reads as a string.
const char* Name(Where where) {
  return where == Where::kText ? "text" : where == Where::kSequence ? "seq" : "str";
}

// Every event as one line, the parameters of a CSI as they were joined.
class Recorder final : public OutputRewriter {
 public:
  // In the order of the calls; a test compares the whole list, so a call too many fails as well as
  // one missing.
  std::vector<std::string> events;

  void Text(std::string_view run, Placement&) override { Add("text " + Hex(run)); }
  void Character(const ParsedCharacter& c, Placement&) override {
    // Indexed by c.kind, so the order must follow the values of that enumeration, and a new kind
    // needs a name here too.
    static const char* const kKinds[] = {"whole", "broken", "stray", "invalid"};
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c.decoded));
    Add(std::string("char ") + kKinds[c.kind] + " " + code + (c.carried ? " carried" : ""));
  }
  void Control(unsigned char c, Where where, Placement&) override {
    // A string of length one keeps a NUL, which would end a C string and vanish from the event.
    Add("control " + Hex(std::string(1, static_cast<char>(c))) + " in " + Name(where));
  }
  void Ignored(unsigned char c, Where where, Placement&) override {
    Add("ignored " + Hex(std::string(1, static_cast<char>(c))) + " in " + Name(where));
  }
  void Cancel(unsigned char c, Where where, Placement&) override {
    Add("cancel " + Hex(std::string(1, static_cast<char>(c))) + " in " + Name(where));
  }
  void Escape(Where& where, Placement&) override { Add(std::string("esc in ") + Name(where)); }
  void SequenceBytes(std::string_view bytes, Placement&) override { Add("bytes " + Hex(bytes)); }
  void EscapeDispatch(const ParsedEscape& e, Placement&) override {
    // The bar parts the bytes not yet handed over from the final byte: ESC ( B reads "escape (|B
    // after (".
    Add("escape " + Hex(e.rest) + "|" + static_cast<char>(e.final) + (e.c1 ? " c1" : "") +
        (e.intermediates ? " after " + std::string(1, e.firstIntermediate) : ""));
  }
  // The bytes and the values are recorded separately because they can differ: after "bytes [3" at
  // the end of a write, the next one gives "csi 1|m (31)", with only the new byte but the whole
  // value.
  void CsiDispatch(ParsedCsi& csi, Placement&) override {
    std::string args;
    for (int i = 0; i < csi.args; ++i) {
      const ParsedCsi::Arg& a = csi.arg[static_cast<std::size_t>(i)];
      // A negative value is a parameter left empty, which shows as nothing between its separators,
      // as in "1;;4".
      if (a.value >= 0) args += std::to_string(a.value);
      // The flag on a parameter tells what follows it, not what precedes it: in 38:5:1;4 it is set
      // on 38 and 5 and clear on 1.
      if (i + 1 < csi.args) args += a.joined ? ':' : ';';
    }
    Add("csi " + Hex(csi.rest) + "|" + Hex(std::string(1, static_cast<char>(csi.final))) + " (" +
        args + ")" + (csi.valid ? "" : " invalid") + (csi.bare ? "" : " not bare") +
        (csi.leaders ? std::string(" leader ") + csi.firstLeader : ""));
  }
  void StringStarts(unsigned char opener, Placement&) override {
    Add(std::string("string ") + static_cast<char>(opener));
  }
  void StringBytes(std::string_view bytes, Placement&) override {
    Add("string bytes " + Hex(bytes));
  }
  void StringEnds(unsigned char t, Placement&) override {
    // A terminator of 0 means that no byte ended the string: an escape of another kind cut it off.
    Add("string ends " +
        (t ? Hex(std::string(1, static_cast<char>(t))) : std::string("abandoned")));
  }
  // One mark for each call of Parse, which shows what was handed over before the write ended and
  // what waited for the next.
  void WriteEnds() override { Add("--"); }

 private:
  void Add(std::string event) { events.push_back(std::move(event)); }
};

// Bytes in, in the writes given, and the events the parser hands over; "--"
// ends each write.
TEST(OutputParser, HandsOverWhatItReadsAsLibvtermReadsIt) {
  struct Row {
    const char* label;
    std::vector<std::string> writes;
    std::vector<std::string> events;
  };
  // Some literals are split because a hex escape takes in all hex digits after it: ESC and 7
  // written together would be one number too large for a char. The row with a NUL gives its
  // length, 7, since the string would otherwise stop at the NUL after "a".
  const Row rows[] = {
      {"text in runs, controls apart",
       {"ab\r\ncd"},
       {"text ab", "control \\x0d in text", "control \\x0a in text", "text cd", "--"}},
      {"NUL and DEL ignored wherever they come",
       {std::string("a\0\x1b[\x7f"
                    "1m",
                    7)},
       {"text a", "ignored \\x00 in text", "esc in text", "bytes [", "ignored \\x7f in seq",
        "csi 1|m (1) not bare", "--"}},
      {"an SGR, its sub-parameters joined by colons",
       {"\x1b[1;38:5:1;;4m"},
       {"esc in text", "csi [1;38:5:1;;4|m (1;38:5:1;;4)", "--"}},
      {"a sequence split across writes",
       {"\x1b[3", "1mx"},
       {"esc in text", "bytes [3", "--", "csi 1|m (31)", "text x", "--"}},
      {"a control inside a sequence acts where it comes",
       {"\x1b[3\n1m"},
       {"esc in text", "bytes [3", "control \\x0a in seq", "csi 1|m (31) not bare", "--"}},
      {"CAN abandons a sequence",
       {"\x1b[3\x18x"},
       {"esc in text", "bytes [3", "cancel \\x18 in seq", "text x", "--"}},
      {"a leader, an intermediate",
       {"\x1b[?25h\x1b[!p"},
       {"esc in text", "csi [?25|h (25) not bare leader ?", "esc in text", "csi [!|p () not bare",
        "--"}},
      {"no final byte after all: the byte ends it",
       {"\x1b[1 2m"},
       {"esc in text", "csi [1 |2 (1) invalid not bare", "text m", "--"}},
      {"parameters past the sixteenth and digits past a bound are left out",
       {"\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18m\x1b[1234567m"},
       {"esc in text", "bytes [1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16",
        "csi |m (1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16)", "esc in text", "bytes [12345",
        "csi |m (12345)", "--"}},
      {"escapes, a 7-bit C1 and a designation",
       {"\x1b"
        "7\x1bN\x1b(B"},
       {"esc in text", "escape |7", "esc in text", "escape |N c1", "esc in text",
        "escape (|B after (", "--"}},
      {"an OSC ended by BEL, a DCS by ST",
       {"\x1b]0;t\x07\x1bPq\x1b\\"},
       {"esc in text", "string ]", "string bytes 0;t", "string ends \\x07", "esc in text",
        "string P", "string bytes q", "esc in str", "string ends \\", "--"}},
      {"an ESC in a string that begins an escape abandons it",
       {"\x1b]0;t\x1b"
        "7"},
       {"esc in text", "string ]", "string bytes 0;t", "esc in str", "string ends abandoned",
        "escape |7", "--"}},
      {"a string across writes",
       {"\x1b]0;a", "b\x07"},
       {"esc in text", "string ]", "string bytes 0;a", "--", "string bytes b", "string ends \\x07",
        "--"}},
      {"UTF-8 whole, split across writes, overlong",
       {"\xc3\xa9\xe4", "\xb8\xad\xc0\x80"},
       {"char whole U+00E9", "--", "char whole U+4E2D carried", "char whole U+FFFD", "--"}},
      {"a character cut short, a stray continuation, 0xFE",
       {"\xc3x\xa9\xfe"},
       {"char broken U+FFFD", "text x", "char stray U+00A9", "char invalid U+00FE", "--"}},
      {"C1 bytes in UTF-8 are text",
       {"\xc2\x9b"
        "1m"},
       {"char whole U+009B", "text 1m", "--"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // A parser keeps its state between writes, so each row has its own. The recorder is declared
    // first because the parser calls it during Parse and must not outlive it.
    Recorder recorder;
    OutputParser parser(recorder, ParserBounds{});
    // Only the parser's state joins the writes: the 0xE4 that ends one is held until 0xB8 0xAD in
    // the next complete U+4E2D, which is then marked as carried.
    for (const std::string& write : row.writes) parser.Parse(write);
    EXPECT_EQ(recorder.events, row.events);
  }
}

// An SGR that comes whole keeps more parameters, bytes and all, for the
// rewriter to split; any other sequence, or one whose bytes are handed over
// before its end, is bounded as ever.
TEST(OutputParser, HoldsTheParametersOfAnSgrThatComesWhole) {
  struct Row {
    const char* label;
    std::vector<std::string> writes;
    std::vector<std::string> events;
  };
  // The larger bound holds only while no byte of the SGR has been handed over. With "[1;2" gone at
  // the end of a write, the rest ";3;4;5m" falls under the bound of four: ";3;4" is passed and the
  // 5 dropped. A newline in the middle has the same effect.
  const Row rows[] = {
      {"an SGR, up to its own bound",
       {"\x1b[1;2;3;4;5;6;7m\x1b[1;2;3;4;5;123456m"},
       {"esc in text", "csi [1;2;3;4;5;6;7|m (1;2;3;4;5;6)", "esc in text",
        "csi [1;2;3;4;5;123456|m (1;2;3;4;5;12345)", "--"}},
      {"another final, a leader, an intermediate",
       {"\x1b[1;2;3;4;5H\x1b[?1;2;3;4;5m\x1b[1;2;3;4;5 m"},
       {"esc in text", "bytes [1;2;3;4", "csi |H (1;2;3;4)", "esc in text", "bytes [?1;2;3;4",
        "csi |m (1;2;3;4) not bare leader ?", "esc in text", "bytes [1;2;3;4",
        "csi  |m (1;2;3;4) not bare", "--"}},
      {"cut by the write's end, before the bound or past it",
       {"\x1b[1;2", ";3;4;5m\x1b[1;2;3;4;5", "6m"},
       {"esc in text", "bytes [1;2", "--", "bytes ;3;4", "csi |m (1;2;3;4)", "esc in text",
        "bytes [1;2;3;4", "--", "csi |m (1;2;3;4)", "--"}},
      {"cut by a control",
       {"\x1b[1;2;3;4;5\n6m"},
       {"esc in text", "bytes [1;2;3;4", "control \\x0a in seq", "csi |m (1;2;3;4) not bare",
        "--"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    Recorder recorder;
    // Four parameters for a sequence in general, six for an SGR that comes whole. Seven in such an
    // SGR give six values, though its bytes still show all seven; five before an H give four in
    // both.
    OutputParser parser(recorder, ParserBounds{4, 10000, 6});
    for (const std::string& write : row.writes) parser.Parse(write);
    EXPECT_EQ(recorder.events, row.events);
  }
}

// What a listener after the rewriter is handed is the element as rewritten.
TEST(OutputParser, ListenersReadWhatTheRewriterLeft) {
  struct Rewriter final : OutputRewriter {
    // The listener must report this placement, from 1 to 2.
    void Text(std::string_view, Placement& at) override { at = {1, 2, true}; }
    void Character(const ParsedCharacter&, Placement&) override {}
    void Control(unsigned char, Where, Placement&) override {}
    void Ignored(unsigned char, Where, Placement&) override {}
    void Cancel(unsigned char, Where, Placement&) override {}
    // This changes only what listeners are told. The parser still reads the bytes after the ESC as
    // a CSI, not as part of a string.
    void Escape(Where& where, Placement&) override { where = Where::kString; }
    void SequenceBytes(std::string_view, Placement&) override {}
    void EscapeDispatch(const ParsedEscape&, Placement&) override {}
    // An element that is not passed on is still shown to the listeners, with its placement saying
    // so.
    void CsiDispatch(ParsedCsi& csi, Placement& at) override {
      csi.final = 'z';
      at.passed = false;
    }
    void StringStarts(unsigned char, Placement&) override {}
    void StringBytes(std::string_view, Placement&) override {}
    void StringEnds(unsigned char, Placement&) override {}
  };
  // Its arguments are const where the rewriter's are not, so one listener cannot change through
  // them what the next one reads.
  struct Reader final : ParserListener {
    std::string seen;
    void Text(std::string_view, const Placement& at) override {
      seen += "text@" + std::to_string(at.begin) + "-" + std::to_string(at.end) + " ";
    }
    void Character(const ParsedCharacter&, const Placement&) override {}
    void Control(unsigned char, Where, const Placement&) override {}
    void Ignored(unsigned char, Where, const Placement&) override {}
    void Cancel(unsigned char, Where, const Placement&) override {}
    void Escape(const Where& where, const Placement&) override {
      seen += where == Where::kString ? "esc in str " : "esc ";
    }
    void SequenceBytes(std::string_view, const Placement&) override {}
    void EscapeDispatch(const ParsedEscape&, const Placement&) override {}
    void CsiDispatch(const ParsedCsi& csi, const Placement& at) override {
      // No space at the end, as the sequence is the last thing in the input.
      seen += std::string("csi ") + static_cast<char>(csi.final) + (at.passed ? "" : " left out");
    }
    void StringStarts(unsigned char, const Placement&) override {}
    void StringBytes(std::string_view, const Placement&) override {}
    void StringEnds(unsigned char, const Placement&) override {}
  };
  Rewriter rewriter;
  Reader reader;
  OutputParser parser(rewriter, ParserBounds{});
  // Before Parse, or the listener would miss the events.
  parser.Listen(reader);
  parser.Parse("a\x1b[3b");
  // The "a" gives the text with its new placement, the ESC gives "esc in str", and "[3b" gives the
  // CSI with its final b turned into z.
  EXPECT_EQ(reader.seen, "text@1-2 esc in str csi z left out");
}

}  // namespace
}  // namespace zcg::terminal
