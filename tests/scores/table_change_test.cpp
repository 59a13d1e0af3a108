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

}  // namespace
