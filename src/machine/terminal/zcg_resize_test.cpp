#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "machine/terminal/testing/zcg_steps.h"
#include "machine/terminal/testing/zcg_under_test.h"

// Resizes around the pop-up, in a terminal that answers where its cursor
// is: one that pulls lines back from its scrollback when it grows, as most
// do, and one that pads below, as libvterm and st do. Each compares the
// whole screen and the cursor after Quit with what the same terminal shows
// without the pop-up.
namespace zcg::terminal {
namespace {

using std::chrono::milliseconds;

struct Size {
  int rows, columns;
};

struct Snapshot {
  std::vector<DisplayCell> cells;
  TerminalModel::Cursor cursor;
};

Snapshot Take(const TerminalModel& terminal) {
  Snapshot snapshot{{}, terminal.CursorNow()};
  for (int row = 0; row < terminal.Rows(); ++row)
    for (int column = 0; column < terminal.Columns(); ++column)
      snapshot.cells.push_back(terminal.Cell(row, column));
  return snapshot;
}

// Every cell and the cursor, with the first row that differs.
testing::AssertionResult SameScreenAndCursor(const Snapshot& want, const TerminalModel& got) {
  const Snapshot now = Take(got);
  if (now.cells.size() != want.cells.size())
    return testing::AssertionFailure() << "another size: " << got.Rows() << " x " << got.Columns();
  for (std::size_t i = 0; i < want.cells.size(); ++i)
    if (!(now.cells[i] == want.cells[i]))
      return testing::AssertionFailure()
             << "row " << i / static_cast<std::size_t>(got.Columns()) << " differs:\n"
             << got.ScreenText();
  if (!(now.cursor == want.cursor))
    return testing::AssertionFailure()
           << "the cursor is at row " << now.cursor.row << " column " << now.cursor.column
           << ", not row " << want.cursor.row << " column " << want.cursor.column;
  return testing::AssertionSuccess();
}

RunOptions Answering(Size size, Growth growth) {
  RunOptions options;
  options.rows = size.rows;
  options.columns = size.columns;
  options.growth = growth;
  options.answersQueries = true;
  return options;
}

const char* Named(Growth growth) {
  return growth == Growth::kPullsBack ? "pulls back" : "pads below";
}

// A terminal whose cursor stands where no resize explains (here it was
// moved behind ZCG's back) is taken at its word: Quit puts the cursor back
// where the terminal said it was, not where the shadow had it, and then asks
// the application to draw again, which it hears as a size change.
TEST(ZcgResize, AShadowOutOfStepGivesTheTerminalsCursorBackAndAsksForARepaint) {
  ZcgUnderTest zcg(Answering({25, 80}, Growth::kPadsBelow));
  ASSERT_NO_FATAL_FAILURE(WaitForPrompt(zcg));
  RunCommand(zcg, "sh -c 'trap \"printf W\" WINCH; while :; do sleep 0.05; done'");
  zcg.WaitForQuiet(milliseconds(200));
  zcg.Terminal().Feed("\x1b[3C");
  const TerminalModel::Cursor shown = zcg.Terminal().CursorNow();
  ASSERT_NO_FATAL_FAILURE(OpenMenu(zcg));
  ASSERT_NO_FATAL_FAILURE(ChooseQuit(zcg));
  EXPECT_TRUE(zcg.WaitUntil([&] {
    return zcg.Terminal().Cell(shown.row, shown.column).chars[0] == U'W';
  })) << zcg.Terminal().ScreenText();
}

// A terminal that answers the wake's question too late, after the pop-up
// gave up waiting, has its answer dropped, whenever it comes: the
// application, which asked nothing, never reads it.
TEST(ZcgResize, AnAnswerThatComesAfterTheWakeGaveUpReachesNoOne) {
  for (const bool whileUp : {true, false}) {
    SCOPED_TRACE(whileUp ? "while the menu is up" : "after Quit");
    ZcgUnderTest zcg;  // a terminal that answers nothing by itself
    ASSERT_NO_FATAL_FAILURE(WaitForPrompt(zcg));
    RunCommand(zcg,
               "stty raw -echo; : > got; while c=$(dd bs=1 count=1 2>/dev/null; echo .) && "
               "[ \"$c\" != '#.' ]; do printf %s \"${c%.}\" >> got; done; stty sane; echo "
               "recorded-$((6*7))");
    zcg.WaitForQuiet(milliseconds(200));
    ASSERT_NO_FATAL_FAILURE(OpenMenu(zcg));
    const TerminalModel::Cursor cursor = zcg.Terminal().CursorNow();
    const std::string late =
        "\x1b[" + std::to_string(cursor.row + 1) + ";" + std::to_string(cursor.column + 1) + "R";
    if (whileUp) zcg.Type(late);
    ASSERT_NO_FATAL_FAILURE(ChooseQuit(zcg));
    zcg.WaitUntil([&] { return !MenuIsUp(zcg.Terminal()); });
    if (!whileUp) zcg.Type(late);
    zcg.Type("ab#");
    ASSERT_TRUE(zcg.WaitForText("recorded-42")) << zcg.Terminal().ScreenText();
    std::ifstream file(zcg.Directory() + "/got", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "ab");
  }
}

// Asleep, the terminal's resize moves the rows as it will; the wake asks
// where the cursor is, and a shadow whose rows the terminal moved otherwise
// moves them alike before the window is placed.
TEST(ZcgResize, AWakeAfterAResizeAsleepGivesBackTheScreenAsTheTerminalShowsIt) {
  const struct Row {
    const char* label;
    Size from, to;
  } rows[] = {
      {"grow both", {25, 80}, {30, 100}},  {"grow height", {30, 100}, {40, 100}},
      {"grow width", {25, 80}, {25, 120}}, {"shrink both", {40, 120}, {28, 90}},
      {"grow twice", {25, 80}, {27, 80}},
  };
  for (const Growth growth : {Growth::kPullsBack, Growth::kPadsBelow})
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(Named(growth)) + ", " + row.label);
      ZcgUnderTest zcg(Answering(row.from, growth));
      ASSERT_NO_FATAL_FAILURE(WaitForPrompt(zcg));
      RunCommand(zcg, "seq 1 80");
      ASSERT_TRUE(zcg.WaitForText("80"));
      zcg.WaitForQuiet();
      zcg.Resize(row.to.rows, row.to.columns);
      if (std::string(row.label) == "grow twice") {
        zcg.WaitForQuiet();
        zcg.Resize(row.to.rows + 3, row.to.columns);
      }
      RunCommand(zcg, "echo after-$((6*7))");
      ASSERT_TRUE(zcg.WaitForText("after-42"));
      zcg.WaitForQuiet();
      const Snapshot before = Take(zcg.Terminal());

      ASSERT_NO_FATAL_FAILURE(OpenMenu(zcg));
      ASSERT_NO_FATAL_FAILURE(ChooseQuit(zcg));
      zcg.WaitUntil([&] { return !MenuIsUp(zcg.Terminal()); });
      zcg.WaitForQuiet(milliseconds(100));
      EXPECT_TRUE(SameScreenAndCursor(before, zcg.Terminal()));
    }
}

// Awake, the terminal's resize moves the pop-up's cells with the rest; the
// pop-up is drawn again in its window at the new size, and after Quit the
// screen is what the same terminal shows for the same steps without it.
TEST(ZcgResize, AResizeWithTheMenuUpRedrawsItAtTheNewSizeAndQuitLeavesNothingOfIt) {
  const struct Row {
    const char* label;
    Size from, to;
  } rows[] = {
      {"grow both", {25, 80}, {40, 120}},      {"grow height", {25, 80}, {40, 80}},
      {"grow width", {25, 80}, {25, 120}},     {"shrink both", {40, 120}, {28, 90}},
      {"shrink height", {40, 100}, {28, 100}}, {"shrink width", {30, 120}, {30, 90}},
  };
  for (const Growth growth : {Growth::kPullsBack, Growth::kPadsBelow})
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(Named(growth)) + ", " + row.label);
      ZcgUnderTest zcg(Answering(row.from, growth));
      ASSERT_NO_FATAL_FAILURE(WaitForPrompt(zcg));
      RunCommand(zcg, "seq 1 80");
      ASSERT_TRUE(zcg.WaitForText("80"));
      zcg.WaitForQuiet();
      TerminalModel twin(row.from.rows, row.from.columns, growth);
      twin.Feed(zcg.Output());
      twin.Resize(row.to.rows, row.to.columns);
      const Snapshot without = Take(twin);

      ASSERT_NO_FATAL_FAILURE(OpenMenu(zcg));
      zcg.WaitForQuiet(milliseconds(100));
      zcg.Resize(row.to.rows, row.to.columns);
      zcg.WaitForQuiet(milliseconds(200));
      EXPECT_TRUE(MenuIsUp(zcg.Terminal())) << zcg.Terminal().ScreenText();
      ASSERT_NO_FATAL_FAILURE(ChooseQuit(zcg));
      zcg.WaitUntil([&] { return !MenuIsUp(zcg.Terminal()); });
      zcg.WaitForQuiet(milliseconds(100));
      EXPECT_TRUE(SameScreenAndCursor(without, zcg.Terminal()));
    }
}

// A resize there and back with the pop-up up leaves the shell's
// pseudo-terminal at its size, so no signal tells the application of it,
// though the terminal cut its screen meanwhile: Quit asks it to draw again.
TEST(ZcgResize, AResizeThereAndBackWithTheMenuUpHasTheApplicationDrawAgain) {
  ZcgUnderTest zcg(Answering({30, 100}, Growth::kPadsBelow));
  ASSERT_NO_FATAL_FAILURE(WaitForPrompt(zcg));
  RunCommand(zcg,
             "bash -c \"trap 'echo redrawn-\\$((6*7))' WINCH; printf '\\\\033[?1049h'; "
             "seq 1 28; echo ready-\\$((6*7)); while :; do sleep 0.1; done\"");
  ASSERT_TRUE(zcg.WaitForText("ready-42"));
  ASSERT_NO_FATAL_FAILURE(OpenMenu(zcg));
  zcg.WaitForQuiet(milliseconds(100));
  zcg.Resize(25, 80);
  zcg.WaitForQuiet(milliseconds(200));
  zcg.Resize(30, 100);
  zcg.WaitForQuiet(milliseconds(200));
  ASSERT_NO_FATAL_FAILURE(ChooseQuit(zcg));
  EXPECT_TRUE(zcg.WaitForText("redrawn-42")) << zcg.Terminal().ScreenText();
}

// Below 80 x 25 the program's screen cannot show whole: the screen is given
// back at once, as the terminal shows it without ZCG, and the shell takes
// what is typed. The pop-up comes back as it was once the terminal holds it
// again, and Quit ends it as ever.
TEST(ZcgResize, AShrinkBelowTheProgramsScreenWithTheMenuUpGivesTheScreenBackUntilItFitsAgain) {
  for (const Growth growth : {Growth::kPullsBack, Growth::kPadsBelow}) {
    SCOPED_TRACE(Named(growth));
    ZcgUnderTest zcg(Answering({30, 100}, growth));
    ASSERT_NO_FATAL_FAILURE(WaitForPrompt(zcg));
    RunCommand(zcg, "seq 1 80");
    ASSERT_TRUE(zcg.WaitForText("80"));
    zcg.WaitForQuiet();
    TerminalModel twin(30, 100, growth);
    twin.Feed(zcg.Output());
    twin.Resize(20, 70);
    const Snapshot without = Take(twin);

    ASSERT_NO_FATAL_FAILURE(OpenMenu(zcg));
    zcg.WaitForQuiet(milliseconds(100));
    zcg.Resize(20, 70);
    EXPECT_TRUE(zcg.WaitUntil([&] { return SameScreenAndCursor(without, zcg.Terminal()); }))
        << SameScreenAndCursor(without, zcg.Terminal()).message();
    RunCommand(zcg, "echo aside-$((6*7))");
    EXPECT_TRUE(zcg.WaitForText("aside-42")) << zcg.Terminal().ScreenText();

    zcg.Resize(30, 100);
    ASSERT_TRUE(zcg.WaitUntil([&] { return MenuIsUp(zcg.Terminal()); }))
        << zcg.Terminal().ScreenText();
    ASSERT_NO_FATAL_FAILURE(ChooseQuit(zcg));
    zcg.WaitUntil([&] { return !MenuIsUp(zcg.Terminal()); });
    RunCommand(zcg, "stty size");
    EXPECT_TRUE(zcg.WaitForText("30 100")) << zcg.Terminal().ScreenText();
  }
}

}  // namespace
}  // namespace zcg::terminal
