/*
 * Checks the chart page while it is open: a script step compares text, colours, cursor and current
 * colour at the moment AsciiChart waits for its key. The step has to be queued before the closing
 * key and before the call, since AsciiChart returns only once a key has come.
 */
#include "pages/ascii_chart.h"

#include "pages/testing/page_visit.h"

namespace zcg::vpc {
namespace {

// The chart's box, from row 3, column 23: every code as its glyph, 0 at the
// top left, 255 at the bottom right, each beside its hexadecimal labels.
constexpr std::string_view kChart = R"(
  ┌─────────────────────────────────┐
  │  Zentrix Coder's Pocket Guide   │
  │  0 1 2 3 4 5 6 7 8 9 A B C D E F│
  │0   ☺ ☻ ♥ ♦ ♣ ♠ • ◘ ○ ◙ ♂ ♀ ♪ ♫ ☼│
  │1 ► ◄ ↕ ‼ ¶ § ▬ ↨ ↑ ↓ → ← ∟ ↔ ▲ ▼│
  │2   ! " # $ % & ' ( ) * + , - . /│
  │3 0 1 2 3 4 5 6 7 8 9 : ; < = > ?│
  │4 @ A B C D E F G H I J K L M N O│
  │5 P Q R S T U V W X Y Z [ \ ] ^ _│
  │6 ` a b c d e f g h i j k l m n o│
  │7 p q r s t u v w x y z { | } ~ ⌂│
  │8 Ç ü é â ä à å ç ê ë è ï î ì Ä Å│
  │9 É æ Æ ô ö ò û ù ÿ Ö Ü ¢ £ ¥ ₧ ƒ│
  │A á í ó ú ñ Ñ ª º ¿ ⌐ ¬ ½ ¼ ¡ « »│
  │B ░ ▒ ▓ │ ┤ ╡ ╢ ╖ ╕ ╣ ║ ╗ ╝ ╜ ╛ ┐│
  │C └ ┴ ┬ ├ ─ ┼ ╞ ╟ ╚ ╔ ╩ ╦ ╠ ═ ╬ ╧│
  │D ╨ ╤ ╥ ╙ ╘ ╒ ╓ ╫ ╪ ┘ ┌ █ ▄ ▌ ▐ ▀│
  │E α ß Γ π Σ σ µ τ Φ Θ Ω δ ∞ φ ε ∩│
  │F ≡ ± ≥ ≤ ⌠ ⌡ ÷ ≈ ° ∙ · √ ⁿ ² ■  │
  └─────────────────────────────────┘
)";

// Y covers the borders and the row's hexadecimal digit, W the 32 cells of its codes: a blank and a
// glyph for each of the 16.
constexpr std::string_view kChartColors = R"(
  YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY
  YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY
  YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY
  YYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWY
  YYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWY
  YYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWY
  YYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWY
  YYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWY
  YYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWY
  YYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWY
  YYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWY
  YYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWY
  YYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWY
  YYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWY
  YYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWY
  YYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWY
  YYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWY
  YYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWY
  YYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWY
  YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY
)";

TEST(AsciiChart, ShowsEveryCodeInABoxOverTheApplicationScreen) {
  PageVisit visit;
  VirtualPc& pc = visit.pc;
  const ExpectedScreen want = ApplicationScreenWith({{3, 23, kChart, kChartColors}});
  // Set inside the script step and tested at the end, so the test fails if the step was never run.
  bool shown = false;
  pc.Then([&] {
    shown = true;
    EXPECT_TRUE(ScreenMatches(pc.ScreenText(), want.text));
    EXPECT_TRUE(ScreenMatches(pc.ColorLayer(StandardLegend()), want.colors));
    // The glyphs cannot tell these three blanks apart; their bytes can.
    EXPECT_EQ(pc.CharAt(6, 26), 0);
    EXPECT_EQ(pc.CharAt(8, 26), 32);
    EXPECT_EQ(pc.CharAt(21, 56), 255);
    // The bottom border fills columns 23 to 57 of row 22, so the cursor rests at 58.
    EXPECT_EQ(CursorRow(), 22);
    EXPECT_EQ(CursorColumn(), 58);
    EXPECT_EQ(visit.CurrentColor(), 0x07);
  });
  visit.CloseWithAKey();
  visit.Call(AsciiChart, 0x07);
  EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace zcg::vpc
