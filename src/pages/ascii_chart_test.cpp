#include "pages/ascii_chart.h"

#include "pages/testing/page_visit.h"

namespace zcg::vpc {
namespace {

// The chart over the application screen: every code as its glyph, 0 at the
// top left, 255 at the bottom right, each beside its hexadecimal labels.
constexpr std::string_view kChart = R"(
      row 1 ghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzab
      row 2 ghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzab
      row 3 ghijklmnopqrstuv┌─────────────────────────────────┐fghijklmnopqrstuvwxyzab
      row 4 ghijklmnopqrstuv│  Zentrix Coder's Pocket Guide   │fghijklmnopqrstuvwxyzab
      row 5 ghijklmnopqrstuv│  0 1 2 3 4 5 6 7 8 9 A B C D E F│fghijklmnopqrstuvwxyzab
      row 6 ghijklmnopqrstuv│0   ☺ ☻ ♥ ♦ ♣ ♠ • ◘ ○ ◙ ♂ ♀ ♪ ♫ ☼│fghijklmnopqrstuvwxyzab
      row 7 ghijklmnopqrstuv│1 ► ◄ ↕ ‼ ¶ § ▬ ↨ ↑ ↓ → ← ∟ ↔ ▲ ▼│fghijklmnopqrstuvwxyzab
      row 8 ghijklmnopqrstuv│2   ! " # $ % & ' ( ) * + , - . /│fghijklmnopqrstuvwxyzab
      row 9 ghijklmnopqrstuv│3 0 1 2 3 4 5 6 7 8 9 : ; < = > ?│fghijklmnopqrstuvwxyzab
      row 10 hijklmnopqrstuv│4 @ A B C D E F G H I J K L M N O│fghijklmnopqrstuvwxyzab
      row 11 hijklmnopqrstuv│5 P Q R S T U V W X Y Z [ \ ] ^ _│fghijklmnopqrstuvwxyzab
      row 12 hijklmnopqrstuv│6 ` a b c d e f g h i j k l m n o│fghijklmnopqrstuvwxyzab
      row 13 hijklmnopqrstuv│7 p q r s t u v w x y z { | } ~ ⌂│fghijklmnopqrstuvwxyzab
      row 14 hijklmnopqrstuv│8 Ç ü é â ä à å ç ê ë è ï î ì Ä Å│fghijklmnopqrstuvwxyzab
      row 15 hijklmnopqrstuv│9 É æ Æ ô ö ò û ù ÿ Ö Ü ¢ £ ¥ ₧ ƒ│fghijklmnopqrstuvwxyzab
      row 16 hijklmnopqrstuv│A á í ó ú ñ Ñ ª º ¿ ⌐ ¬ ½ ¼ ¡ « »│fghijklmnopqrstuvwxyzab
      row 17 hijklmnopqrstuv│B ░ ▒ ▓ │ ┤ ╡ ╢ ╖ ╕ ╣ ║ ╗ ╝ ╜ ╛ ┐│fghijklmnopqrstuvwxyzab
      row 18 hijklmnopqrstuv│C └ ┴ ┬ ├ ─ ┼ ╞ ╟ ╚ ╔ ╩ ╦ ╠ ═ ╬ ╧│fghijklmnopqrstuvwxyzab
      row 19 hijklmnopqrstuv│D ╨ ╤ ╥ ╙ ╘ ╒ ╓ ╫ ╪ ┘ ┌ █ ▄ ▌ ▐ ▀│fghijklmnopqrstuvwxyzab
      row 20 hijklmnopqrstuv│E α ß Γ π Σ σ µ τ Φ Θ Ω δ ∞ φ ε ∩│fghijklmnopqrstuvwxyzab
      row 21 hijklmnopqrstuv│F ≡ ± ≥ ≤ ⌠ ⌡ ÷ ≈ ° ∙ · √ ⁿ ² ■  │fghijklmnopqrstuvwxyzab
      row 22 hijklmnopqrstuv└─────────────────────────────────┘fghijklmnopqrstuvwxyzab
      row 23 hijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzab
      row 24 hijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzab
      row 25 hijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzab
)";

constexpr std::string_view kChartColors = R"(
      bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb
      cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc
      aaaaaaaaaaaaaaaaaaaaaaYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYaaaaaaaaaaaaaaaaaaaaaaa
      bbbbbbbbbbbbbbbbbbbbbbYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYbbbbbbbbbbbbbbbbbbbbbbb
      ccccccccccccccccccccccYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYccccccccccccccccccccccc
      aaaaaaaaaaaaaaaaaaaaaaYYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWYaaaaaaaaaaaaaaaaaaaaaaa
      bbbbbbbbbbbbbbbbbbbbbbYYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWYbbbbbbbbbbbbbbbbbbbbbbb
      ccccccccccccccccccccccYYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWYccccccccccccccccccccccc
      aaaaaaaaaaaaaaaaaaaaaaYYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWYaaaaaaaaaaaaaaaaaaaaaaa
      bbbbbbbbbbbbbbbbbbbbbbYYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWYbbbbbbbbbbbbbbbbbbbbbbb
      ccccccccccccccccccccccYYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWYccccccccccccccccccccccc
      aaaaaaaaaaaaaaaaaaaaaaYYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWYaaaaaaaaaaaaaaaaaaaaaaa
      bbbbbbbbbbbbbbbbbbbbbbYYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWYbbbbbbbbbbbbbbbbbbbbbbb
      ccccccccccccccccccccccYYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWYccccccccccccccccccccccc
      aaaaaaaaaaaaaaaaaaaaaaYYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWYaaaaaaaaaaaaaaaaaaaaaaa
      bbbbbbbbbbbbbbbbbbbbbbYYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWYbbbbbbbbbbbbbbbbbbbbbbb
      ccccccccccccccccccccccYYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWYccccccccccccccccccccccc
      aaaaaaaaaaaaaaaaaaaaaaYYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWYaaaaaaaaaaaaaaaaaaaaaaa
      bbbbbbbbbbbbbbbbbbbbbbYYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWYbbbbbbbbbbbbbbbbbbbbbbb
      ccccccccccccccccccccccYYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWYccccccccccccccccccccccc
      aaaaaaaaaaaaaaaaaaaaaaYYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWYaaaaaaaaaaaaaaaaaaaaaaa
      bbbbbbbbbbbbbbbbbbbbbbYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYbbbbbbbbbbbbbbbbbbbbbbb
      cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc
      aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa
      bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb
)";

TEST(AsciiChart, ShowsEveryCodeInABoxOverTheApplicationScreen) {
  PageVisit visit;
  VirtualPc& pc = visit.pc;
  bool shown = false;
  pc.Then([&] {
    shown = true;
    EXPECT_TRUE(ScreenMatches(pc.ScreenText(), kChart));
    EXPECT_TRUE(ScreenMatches(pc.ColorLayer(StandardLegend()), kChartColors));
    // The glyphs cannot tell these three blanks apart; their bytes can.
    EXPECT_EQ(pc.CharAt(6, 26), 0);
    EXPECT_EQ(pc.CharAt(8, 26), 32);
    EXPECT_EQ(pc.CharAt(21, 56), 255);
    EXPECT_EQ(CursorRow(), 22);
    EXPECT_EQ(CursorColumn(), 58);
    EXPECT_EQ(visit.CurrentColor(), 0x07);
  });
  pc.Wait(3);  // the page keeps waiting while time passes
  pc.Press(keys::Char('x'));
  AsciiChart();
  EXPECT_TRUE(shown);
  EXPECT_TRUE(pc.script.empty());
  EXPECT_EQ(pc.cells, visit.application);
  EXPECT_EQ(visit.CurrentColor(), 0x07);
}

}  // namespace
}  // namespace zcg::vpc
