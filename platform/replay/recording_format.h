// The file of a recorded run: everything the program took from outside, in the
// order it took it, with runs of identical poll intervals kept as one interval
// and a count.
//
// Layout: an 8-byte magic and a 16-bit format version, then blocks. A block is
// its kind (one byte), its payload length (32 bits) and a 16-bit check of those
// five bytes, the payload, and a CRC-32 chained from the previous block's, so
// the last block's CRC checks the whole file. Integers are little-endian;
// varints are LEB128. The blocks are one header ('H'), data blocks ('D', one per
// flush) and, when the run ended, one end block ('E').
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/comforts.h"
#include "platform/keybuffer.h"
#include "platform/platform.h"
#include "platform/result.h"

namespace platform::replay {

inline constexpr std::string_view MAGIC{"\x8bKLMREC\n", 8};
inline constexpr std::uint16_t FORMAT_VERSION = 1;

// The largest recording that is read or written. An hour of play takes about
// 0.24 MB in the window and 0.9 MB headless, so this is some 30 hours of a
// window left open, or 9 hours of a script.
inline constexpr std::size_t MAX_RECORDING_BYTES = std::size_t{8} << 20;
// The most polls (repeats counted) and events (runs of one event spelled out)
// a recording may hold. A real file takes about a byte for each poll and each
// event, so these are four and two times what the largest file holds; they
// bound a replay's time and its memory (some 350 MB at the very most).
inline constexpr std::uint64_t MAX_RECORDING_POLLS = std::uint64_t{1} << 25;
inline constexpr std::uint64_t MAX_RECORDING_EVENTS = std::uint64_t{1} << 24;
// The reason given for a file over MAX_RECORDING_BYTES.
std::string largerThanARecording();

// What the program takes from outside, one call at a time.
enum class Take : std::uint8_t {
  POLL,     // Host::poll: a new poll interval starts
  CLOCK,    // Host::clockHundredths: value is the change since the last reading
  TICKS,    // ToneDevice::lock: value is the music ticks run since the last lock
  KEY,      // a keystroke entered the buffer at this poll; frameHash of the screen then
  QUIT,     // Host::quitRequested turned true
  CONSOLE,  // Host::consoleRedirected: value 0 or 1
};

struct Event {
  Take take = Take::POLL;
  std::int32_t value = 0;       // CLOCK, TICKS, CONSOLE; KEY: character | scan code << 8
  std::uint32_t frameHash = 0;  // KEY
  friend bool operator==(const Event&, const Event&) = default;
};

// A data file of the game's directory: its name and its bytes, or none when it
// did not exist.
struct DataFile {
  std::string name;
  std::optional<std::string> bytes;
  friend bool operator==(const DataFile&, const DataFile&) = default;
};

struct RecordingHeader {
  std::string programVersion;
  int refreshHz = DISPLAY_REFRESH_HZ;
  std::vector<DataFile> files;  // as the program found them at its start
  // The comforts of the run: a fresh name changes which keys the program
  // takes, so a replay keeps the ones it was recorded with. A header without
  // any says the exact game, and is written as before there were any.
  Comforts comforts;
};

struct RecordingEnd {
  std::uint64_t screenHash = 0;
  std::vector<DataFile> files;      // as the program left them
  std::uint64_t watchFromPoll = 0;  // a window replay runs at once up to this poll
};

// events[first, first + count) happen `repeat` times in a row.
struct EventRun {
  std::uint32_t first = 0;
  std::uint32_t count = 0;
  std::uint64_t repeat = 1;
};

struct Recording {
  RecordingHeader header;
  std::vector<Event> events;
  std::vector<EventRun> runs;
  std::optional<RecordingEnd> end;  // none when the file was cut short
  std::uint64_t polls = 0;          // polls in all, repeats counted
};

// Hashes of the 64000-byte frame: FNV-1a, 32 bits at each key, 64 at the end.
std::uint32_t frameHash32(const std::uint8_t* pixels);
std::uint64_t frameHash64(const std::uint8_t* pixels);
std::uint32_t crc32(std::string_view bytes, std::uint32_t crc = 0);

// Builds the file as the run goes: events in, whole blocks out.
class RecordingWriter {
 public:
  // The magic, the version and the header block.
  std::string start(const RecordingHeader& header);
  void add(const Event& event);
  // The events since the last flush as one data block; empty when there are none.
  std::string flush();
  // The last data block and the end block.
  std::string finish(const RecordingEnd& end);

 private:
  void emit(std::string_view bytes) { pending_.append(bytes); }
  void closeInterval();
  void closeSame();
  void emitRepeats();
  std::string block(char kind, const std::string& payload);

  std::string current_;             // the bytes of the interval in progress
  std::size_t currentWritten_ = 0;  // of those, the ones already emitted
  std::string last_;                // the last whole interval emitted
  std::uint64_t repeats_ = 0;       // further times `last_` happened
  std::string lastToken_;           // the last event's bytes in `current_`
  std::uint64_t sameCount_ = 0;     // further times it happened
  std::string pending_;             // emitted bytes not yet in a block
  std::uint32_t crc_ = 0;
};

// Reads a whole file. A file cut short (in its last block, or before its end
// block) reads as far as it is whole, with no end; a failure when it cannot be
// read at all, or when it is larger or holds more than the limits above.
Result<Recording> readRecording(std::string_view bytes, std::string_view programVersion);

}  // namespace platform::replay
