/*
 * Checks two readers of the high score file's text. One compares the table before and after a
 * change and tells how many lines there are now and where a single new entry pushed the others
 * down. The other takes one line apart into name, score and level, or gives nothing when the line
 * does not have the written form.
 */
#include "scores/table_change.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct ChangeCase {
  const char* name;
  std::string before;
  std::string after;
  std::size_t lines;
  // Counted from 0. It is empty unless the lines below the new one are the old ones moved down by
  // one, so replacing a line in place or starting from an empty table gives no position.
  std::optional<std::size_t> inserted;
};

class TableChangeTest : public testing::TestWithParam<ChangeCase> {};

TEST_P(TableChangeTest, ReadsTheChangeFromTheLines) {
  const ChangeCase& c = GetParam();
  const TableChange change = tableChange(c.before, c.after);
  EXPECT_EQ(change.lines, c.lines);
  EXPECT_EQ(change.inserted, c.inserted);
}

const std::string TABLE = "ann\r\nbob\r\ncid\r\n";

INSTANTIATE_TEST_SUITE_P(
    Tables, TableChangeTest,
    testing::Values(
        ChangeCase{"EntryAtTheTop", TABLE, "new\r\nann\r\nbob\r\n", 3, 0},
        ChangeCase{"EntryInTheMiddle", TABLE, "ann\r\nnew\r\nbob\r\n", 3, 1},
        ChangeCase{"EntryAtTheBottom", TABLE, "ann\r\nbob\r\nnew\r\n", 3, 2},
        ChangeCase{"LineEndsOnlyNewlines", "ann\nbob\n", "new\nann\n", 2, 0},
        ChangeCase{"LastLineWithoutItsEnd", "ann\nbob", "new\nann", 2, 0},
        ChangeCase{"Unchanged", TABLE, TABLE, 3, std::nullopt},
        ChangeCase{"TwoLinesRewritten", TABLE, "new\r\nold\r\nbob\r\n", 3, std::nullopt},
        ChangeCase{"OldLinesNotMovedDown", TABLE, "new\r\nbob\r\ncid\r\n", 3, std::nullopt},
        ChangeCase{"FromNoTable", "", "ann\r\nbob\r\n", 2, std::nullopt},
        ChangeCase{"ToNoTable", TABLE, "", 0, std::nullopt}),
    [](const testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

// Lines as the game writes them: name, the level's first digit, a blank, the
// score, and the rest of a level of two or more digits.
TEST(TableLineTest, ReadsTheEntryOfALine) {
  const std::string name = "Ann                 ";
  const struct {
    const char* what;
    std::string line;
    std::optional<int> score, level;
  } cases[] = {
      {"a level of one digit", name + "3 05189\r", 5189, 3},
      {"without its carriage return", name + "3 05189", 5189, 3},
      {"a level of two digits", name + "1 000422", 42, 12},
      {"the highest level", name + "3 999992766", 99999, 32766},
      {"level 0", name + "0 00100\r", 100, 0},
      {"more digits after a 0", name + "0 001002\r", std::nullopt, std::nullopt},
      {"a short score", name + "1 0010\r", std::nullopt, std::nullopt},
      {"no blank after the level", name + "1x00100\r", std::nullopt, std::nullopt},
      {"a tail after the score", name + "1 00100 x\r", std::nullopt, std::nullopt},
      {"too many level digits", name + "1 0010022222\r", std::nullopt, std::nullopt},
      {"a short line", "Ann", std::nullopt, std::nullopt},
  };
  // This reader is stricter than loading the table: a wrong character in column 22, or digits
  // after a level of 0, reject the whole line. In "3 999992766" the score is the first five
  // digits, 99999, and the remaining 2766 follows the 3 to make level 32766.
  for (const auto& c : cases) {
    const auto entry = tableLine(c.line);
    // Ends the test on a mismatch, because the checks below read the entry and the expected
    // values, which must both be there.
    ASSERT_EQ(entry.has_value(), c.score.has_value()) << c.what;
    if (!entry) continue;
    EXPECT_EQ(entry->name, name) << c.what;
    EXPECT_EQ(entry->score, *c.score) << c.what;
    EXPECT_EQ(entry->level, *c.level) << c.what;
  }
}

}  // namespace
