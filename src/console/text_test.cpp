/*
 * Checks the text operations at the edges of their ranges and on short samples with known results.
 * One table runs each operation through a helper that turns a raised error into its number, with 0
 * for none; the other tests compare returned texts byte for byte.
 */
#include "console/text.h"

#include <gtest/gtest.h>

#include <functional>

#include "console/run_error.h"
#include "machine/virtual/testing/test_support.h"

namespace zcg {
namespace {

TEST(Text, OperationsStopOnArgumentsOutOfRange) {
  // Exactly at the limit, so that one more byte is enough to raise error 15.
  const Text big(kTextLimit, 'x');
  struct Row {
    const char* label;
    std::function<void()> operation;
    int error;
  };
  const Row rows[] = {
      {"code 256", [] { Chr(256); }, 5},
      {"code -1", [] { Chr(-1); }, 5},
      {"negative count", [] { StringOf(-1, 'a'); }, 5},
      {"negative length", [] { Left("abc", -1); }, 5},
      {"start 0", [] { Mid("abc", 0, 1); }, 5},
      {"search from 0", [] { Instr(0, "abc", "b"); }, 5},
      {"a join past the limit", [&] { Join(big, "y"); }, 15},
      {"copies past the limit", [] { Space(kTextLimit + 1); }, 15},
      {"a join at the limit", [&] { Join(big.substr(1), "y"); }, 0},
      {"start past the end", [] { Mid("abc", 9, 1); }, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(vpc::RunErrorOf(row.operation), row.error);
  }
}

TEST(Text, PartsAndSearch) {
  // The sample holds two labels of 13 characters each, so the second starts at position 14.
  EXPECT_EQ(Mid(" ASCII Chart  Number Conv ", 14, 13), " Number Conv ");
  EXPECT_EQ(Mid("abc", 2), "bc");
  EXPECT_EQ(Left("abc", 9), "abc");
  EXPECT_EQ(Right("abc", 2), "bc");
  EXPECT_EQ(Instr(1, "DHOB", "O"), 3);
  EXPECT_EQ(Instr(1, "DHOB", "X"), 0);
  // The H stands at position 2, before the start of the search, and so is not found.
  EXPECT_EQ(Instr(4, "DHOB", "H"), 0);
}

TEST(Text, UpperCaseChangesLettersAndSevenAccentedOnes) {
  // The backquote and the brace are the neighbours of 'a' and 'z' and must stay as they are, as
  // must E0h at the end.
  const Text lower = "az{`\x84\x94\x81\x82\xA4\x86\x87\x85\xE0";
  const Text upper = "AZ{`\x8E\x99\x9A\x90\xA5\x8F\x80\x85\xE0";
  EXPECT_EQ(UpperCase(lower), upper);
  EXPECT_EQ(UpperCase(Text("\0h", 2)), Text("\0H", 2));  // the scan code of Alt+F1
}

TEST(Text, Cp437LiteralsAreWrittenAsTheyLook) {
  EXPECT_EQ(Cp437("┌─┐│└┘ä█"), "\xDA\xC4\xBF\xB3\xC0\xD9\x84\xDB");
}

}  // namespace
}  // namespace zcg
