#include "pages/number_converter.h"

#include <optional>
#include <string>
#include <vector>

#include "control/zcg_program.h"
#include "pages/testing/page_visit.h"

namespace zcg::vpc {
namespace {

// A long entry: a base letter, a run of one digit, the digits that end it.
// Built by appending, since GCC 12 at -O3 warns falsely (-Wrestrict) on
// the same string joined with operator+.
std::string Entry(const char* base, std::size_t count, char digit, const char* end) {
  std::string entry(base);
  entry.append(count, digit);
  entry.append(end);
  return entry;
}

// The converter's box, from row 10, column 5, once h1f is answered; its
// right bars stay beside the results.
constexpr std::string_view kConverted = R"(
  ┌─────────────────────────────────────────────────────────────────────┐
  │ Enter a number to convert. Preceed number with format specifiers    │
  │ (B,D,O,H) Binary, Decimal, Octal or Hexidecimal. Default <D>.       │
  │ Decimal: 31    Hexideciaml: 1F   Octal: 37                          │
  │ Binary: 11111                                                       │
  └─────────────────────────────────────────────────────────────────────┘
)";

constexpr std::string_view kConvertedColors = R"(
  YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY
  YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY
  YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY
  YYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWYYYYYYYYYYYYYYYYYYYYYYYYYYY
  YYWWWWWWWWWWWWWYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY
  YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY
)";

void Type(VirtualPc& pc, std::string_view entry) {
  for (char c : entry) pc.Press(keys::Char(c));
}

TEST(NumberConverter, ShowsTheValueInItsBoxUntilAKeyIsPressed) {
  PageVisit visit;
  VirtualPc& pc = visit.pc;
  Type(pc, "h1f");
  pc.Press(keys::kEnter);
  const ExpectedScreen want = ApplicationScreenWith({{10, 5, kConverted, kConvertedColors}});
  bool shown = false;
  pc.Then([&] {
    shown = true;
    EXPECT_TRUE(ScreenMatches(pc.ScreenText(), want.text));
    EXPECT_TRUE(ScreenMatches(pc.ColorLayer(StandardLegend()), want.colors));
  });
  visit.CloseWithAKey();
  visit.Call(NumberConverter, 0x1E);
  EXPECT_TRUE(shown);
}

// A whole run: the chart, which reaches above and below the converter's box,
// is closed and the converter chosen from the menu; around the box the user
// sees the application's screen, with nothing of the chart left.
TEST(NumberConverter, AfterTheAsciiChartShowsOnlyItsOwnBox) {
  VirtualPc pc;
  pc.Then([&] { FillApplicationScreen(pc); });
  pc.PressAltP();
  pc.Press(keys::kEnter);  // ASCII Chart
  bool chartShown = false;
  pc.Then([&] {
    chartShown = pc.RowText(4).find("Zentrix Coder's Pocket Guide") != std::string::npos;
  });
  pc.Press(keys::Char('x'));
  pc.Press(keys::kDown);
  pc.Press(keys::kEnter);  // Number Conv
  Type(pc, "h1f");
  pc.Press(keys::kEnter);
  const ExpectedScreen want = ApplicationScreenWith({{10, 5, kConverted, kConvertedColors}});
  bool shown = false;
  pc.Then([&] {
    shown = true;
    EXPECT_TRUE(ScreenMatches(pc.ScreenText(), want.text));
    EXPECT_TRUE(ScreenMatches(pc.ColorLayer(StandardLegend()), want.colors));
  });
  pc.Press(keys::Char('x'));
  pc.Press(keys::kUp);
  pc.Press(keys::kUp);
  pc.Press(keys::kEnter);  // Quit
  EXPECT_EQ(RunZcg(pc.Ports()), 0);
  EXPECT_TRUE(chartShown);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(pc.script.empty());
  EXPECT_EQ(pc.wakes, 1);
}

struct Answer {
  std::string_view values;  // row 13 from column 7
  std::string_view binary;  // row 14 from column 7
};

constexpr Answer k12{"Decimal: 12    Hexideciaml: C   Octal: 14", "Binary: 1100"};
constexpr Answer k31{"Decimal: 31    Hexideciaml: 1F   Octal: 37", "Binary: 11111"};
constexpr Answer k65535{"Decimal: 65535    Hexideciaml: FFFF   Octal: 177777",
                        "Binary: 1111111111111111"};
constexpr Answer k32768{"Decimal: 32768    Hexideciaml: 8000   Octal: 100000",
                        "Binary: 1000000000000000"};
constexpr Answer k3757{"Decimal: 3757    Hexideciaml: EAD   Octal: 7255", "Binary: 111010101101"};
constexpr Answer k5{"Decimal: 5    Hexideciaml: 5   Octal: 5", "Binary: 101"};
constexpr Answer k8{"Decimal: 8    Hexideciaml: 8   Octal: 10", "Binary: 1000"};
constexpr Answer k0{"Decimal: 0    Hexideciaml: 0   Octal: 0", "Binary: 0"};
constexpr std::optional<Answer> kClosedSilently;

// The rows as the results leave them: the results from column 7 over what
// the box and the echoed entry showed before the Enter.
std::string Overwritten(std::string row, std::string_view result) {
  return row.replace(6, result.size(), result);
}

TEST(NumberConverter, AnswersEveryUsableEntryAndClosesSilentlyOnTheRest) {
  struct Row {
    std::string entry;  // as typed; "\x1b" is Esc
    std::optional<Answer> answer;
  };
  const std::string ones16(16, '1');
  const Row rows[] = {
      {"12", k12},
      {"d12", k12},
      {"D12", k12},
      {"000012", k12},
      {"h1f", k31},
      {"H1F", k31},
      {"HFFFF", k65535},
      {"hffff", k65535},
      {"hFfFf", k65535},
      {"D65535", k65535},
      {"65535", k65535},
      {"O177777", k65535},
      {"o177777", k65535},
      {"B" + ones16, k65535},
      {"H0000FFFF", k65535},
      {"D32768", k32768},
      {"HEAD", k3757},
      {"b101", k5},
      {"O10", k8},
      {"0", k0},
      {"D", k0},
      {"d", k0},
      {"H", k0},
      {"h", k0},
      {"O", k0},
      {"o", k0},
      {"B", k0},
      {"b", k0},
      {"1\x1b"
       "12",
       k12},
      // Leading zeros fill the whole entry, the echo runs on to row 16.
      {Entry("D", 252, '0', "12"), k12},
      {Entry("H", 250, '0', "FFFF"), k65535},
      // Past the largest value, in every base.
      {"H10000", kClosedSilently},
      {"D65536", kClosedSilently},
      {"65536", kClosedSilently},
      {"O200000", kClosedSilently},
      {"B1" + std::string(16, '0'), kClosedSilently},
      {"B" + ones16 + "1", kClosedSilently},
      {"D70000", kClosedSilently},
      {std::string(30, '9'), kClosedSilently},
      // 255 characters, every one a digit: only the value is wrong.
      {Entry("H", 254, 'F', ""), kClosedSilently},
      {"", kClosedSilently},
      {"12\x1b", kClosedSilently},
      {"FF", kClosedSilently},
      {"BAD", kClosedSilently},
      {"B2", kClosedSilently},
      {"O8", kClosedSilently},
      {"H1G", kClosedSilently},
      {"DD12", kClosedSilently},
      {" 12", kClosedSilently},
      {"12 ", kClosedSilently},
      {"1 2", kClosedSilently},
      {"D 12", kClosedSilently},
      {"D-1", kClosedSilently},
      {"-1", kClosedSilently},
      {"+5", kClosedSilently},
      {"1.5", kClosedSilently},
      {"&H1F", kClosedSilently},
      {"0x1F", kClosedSilently},
      {"Q17", kClosedSilently},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.entry));
    PageVisit visit;
    VirtualPc& pc = visit.pc;
    Type(pc, row.entry);
    std::string row13, row14;
    pc.Then([&] {
      row13 = RowBytes(pc, 13);
      row14 = RowBytes(pc, 14);
    });
    pc.Press(keys::kEnter);
    bool answered = false;
    if (row.answer) {
      pc.Then([&] {
        answered = true;
        EXPECT_EQ(RowBytes(pc, 13), Overwritten(row13, row.answer->values));
        EXPECT_EQ(RowBytes(pc, 14), Overwritten(row14, row.answer->binary));
      });
      visit.CloseWithAKey();
    }
    // A silent close awaits no key: one more read would find the script
    // empty and throw.
    visit.Call(NumberConverter, 0x1E);
    EXPECT_EQ(answered, row.answer.has_value());
  }
}

}  // namespace
}  // namespace zcg::vpc
