// The recordings that the hall's tests submit: the replay fixtures as they
// are, each changed in one place with every check of the file kept, and
// games recorded headless on a table of the test's.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/hall_server.h"
#include "support/recording_edit.h"

namespace hallforgeries {

namespace fs = std::filesystem;
using platform::replay::Event;
using platform::replay::Recording;
using platform::replay::Take;

inline std::string fixture(const std::string& name) {
  return readFile(fs::path(KELMORAN_SOURCE_DIR) / "tests/e2e/recordings" / (name + ".kmr"));
}

// What each fixture's game entered, read off the fixture's own table.
struct FixtureEntry {
  const char* fixture;
  const char* name;
  int score;
  int level;
};
inline const FixtureEntry FIXTURE_ENTRIES[] = {
    {"bombs-and-stones", "Bombs", 7385, 3},
    {"to-level-three", "Chains", 5189, 3},
    {"spread-the-pieces", "Spread", 428, 1},
    {"fill-the-well", "aobb", 152, 1},
};

// The fixture with `change` made to its parts, written again whole.
inline std::string edited(const std::string& name,
                          const std::function<void(Recording&, std::vector<Event>&)>& change) {
  auto recording = platform::replay::readRecording(fixture(name), KELMORAN_VERSION);
  if (!recording) return "";
  std::vector<Event> events = recordingedit::eventsOf(*recording);
  change(*recording, events);
  return recordingedit::encode(*recording, events);
}

// Ten entries of one point each: any game's first drop enters at the top.
inline std::string lowTable() {
  std::string table;
  for (const char* name :
       {"Ada", "Ben", "Cleo", "Dan", "Eve", "Finn", "Gail", "Hal", "Iris", "Joe"}) {
    table += name + std::string(20 - std::string(name).size(), ' ') + "1 00001\r\n";
  }
  return table;
}

// A game of one drop, ended by Escape, with `name` typed for its entry (a
// script's quoted text), on `table`; the same drop scores the same each time.
inline std::string recordedGame(const fs::path& folder, const std::string& name,
                                const std::string& table) {
  fs::create_directories(folder);
  fs::copy_file(fs::path(KELMORAN_SOURCE_DIR) / "data/klmoran.bin", folder / "klmoran.bin",
                fs::copy_options::overwrite_existing);
  writeFile(folder / "hi.dat", table);
  return hallserver::recordHeadlessGame(
      folder, "clock 30000\nkey \" \"\nkey \"4\"\nkey \" \"\nwait 1\nkey esc\nwait 0.5\ntype \"" +
                  name + "\"\nkey enter\nwait 1\nkey \" \"\nwait 4\nend\n");
}

}  // namespace hallforgeries
