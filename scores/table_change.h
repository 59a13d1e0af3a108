// How a rewrite of the table's file changed it, read from its lines (one an
// entry, each ending at its '\n'): what the Linux program needs to keep the
// recordings of the table's games beside their entries.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct TableChange {
  std::size_t lines = 0;  // the lines of the table after the change
  // The entry (0 for the first) put in before the old ones that follow it,
  // which each moved down one line; none for any other change.
  std::optional<std::size_t> inserted;
};

TableChange tableChange(const std::string& before, const std::string& after);

// An entry as its line in the file spells it.
struct TableLine {
  std::string name;  // NAME_WIDTH characters, blanks included
  int score = 0;
  int level = 0;
};

// The entry of a line as the game writes it (its '\r' may follow); nullopt
// for a line that is not in that form.
std::optional<TableLine> tableLine(const std::string& line);

// The lines of a table file, each without its '\n'.
std::vector<std::string> tableLines(const std::string& table);

// Whether the file holds the names of HighScoreTable, entry by entry: the
// table this program's game rewrote, not one that another program changed.
bool holdsOurNames(const std::string& table);
