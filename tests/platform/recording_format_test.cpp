// The file of a recorded run: what goes in comes out, repeats and all, and a
// file that is not whole says how.
#include "platform/replay/recording_format.h"

#include <gtest/gtest.h>

#include "support/recording_edit.h"

namespace {

using platform::replay::Event;
using platform::replay::Recording;
using platform::replay::RecordingEnd;
using platform::replay::RecordingHeader;
using platform::replay::RecordingWriter;
using platform::replay::Take;

// The version that header() writes and that readRecording is asked to match. A file is read only
// by the program version that wrote it, so one damage case passes "1.2.0" instead.
constexpr const char* VERSION = "1.0.0";

const Event POLL{Take::POLL, 0, 0};
// The change is signed and counts from the reading before, so a clock that is set back gives a
// negative one.
Event clock(std::int32_t change) {
  return {Take::CLOCK, change, 0};
}
Event ticks(std::int32_t count) {
  return {Take::TICKS, count, 0};
}
// The character goes in the low byte and 0x39 in the byte above it, so ' ' gives 0x3920. The cast
// to unsigned char keeps a character above 0x7F from spreading its sign bit over the higher byte.
Event key(char character, std::uint32_t hash) {
  return {Take::KEY, static_cast<unsigned char>(character) | 0x39 << 8, hash};
}

// One file with content and one that is missing, so that both forms pass through the header. The
// 3000 bytes make the header long enough for the damage cases that cut it at byte 200 and change
// byte 40. "hi.dat" has to stay the last file, because TheHeaderStatesTheComforts looks for its
// name at the header's end.
RecordingHeader header() {
  return {VERSION,
          75,
          {{"klmoran.bin", std::string(3000, 'p')}, {"hi.dat", std::nullopt}},
          platform::CLASSIC};
}

// Events, with a flush of the file after the events at these positions.
struct Sequence {
  const char* name;
  std::vector<Event> events;
  std::vector<std::size_t> flushes;
};

std::vector<Event> times(int count, const std::vector<Event>& interval) {
  std::vector<Event> events;
  for (int i = 0; i < count; ++i) events.insert(events.end(), interval.begin(), interval.end());
  return events;
}

std::vector<Event> join(std::initializer_list<std::vector<Event>> parts) {
  std::vector<Event> events;
  for (const auto& part : parts) events.insert(events.end(), part.begin(), part.end());
  return events;
}

class RoundTrip : public ::testing::TestWithParam<Sequence> {};

// Builds the file as a running program does: start gives the header, each flush the events added
// since the one before, and finish the rest with the end. The pieces have to be joined in just
// this order.
TEST_P(RoundTrip, EveryEventComesBackInOrder) {
  const Sequence& sequence = GetParam();
  RecordingWriter writer;
  std::string file = writer.start(header());
  for (std::size_t i = 0; i < sequence.events.size(); ++i) {
    writer.add(sequence.events[i]);
    // The positions count events from 0, and a flush comes after its event is added, so a flush
    // may fall in the middle of an interval or of a repeat.
    for (std::size_t at : sequence.flushes) {
      if (at == i) file += writer.flush();
    }
  }
  // The hash fills all 64 bits with differing bytes, so a lost or swapped byte shows in the
  // comparison below.
  file += writer.finish({0x0123456789ABCDEFull, {{"hi.dat", std::string("table\r\n")}}});
  const auto read = platform::replay::readRecording(file, VERSION);
  ASSERT_TRUE(read) << read.failure().message;
  EXPECT_EQ(recordingedit::eventsOf(*read), sequence.events);
  EXPECT_EQ(read->header.refreshHz, 75);
  EXPECT_EQ(read->header.files, header().files);
  ASSERT_TRUE(read->end);
  EXPECT_EQ(read->end->screenHash, 0x0123456789ABCDEFull);
  std::uint64_t polls = 0;
  // The comparison adds 1 for a poll and 0 for anything else. This count is made from the flat
  // list, so it checks the reader's total without relying on its handling of repeats.
  for (const Event& event : sequence.events) polls += event.take == Take::POLL;
  EXPECT_EQ(read->polls, polls);
}

// Flush positions depend on the length of the interval. 20 * 2 + 1 is 41, the key after twenty
// intervals of two events and one poll. With intervals of four events, 5, 6 and 7 fall in the
// second interval, and 500 is the poll that opens the one after 125 whole ones. Changing an
// interval moves what the flushes cut.
INSTANTIATE_TEST_SUITE_P(
    Sequences, RoundTrip,
    ::testing::Values(Sequence{"IdlePollsOfOneReading",
                               join({{clock(4320000)}, times(5000, {POLL, clock(0)})}),
                               {}},
                      Sequence{"TicksBeforeTheFirstPoll",
                               join({{ticks(0), ticks(0)}, times(3, {POLL, clock(0)})}),
                               {}},
                      Sequence{"RunsOfOneEventInAnInterval",
                               join({times(3, join({{POLL}, times(40, {ticks(0)}), {ticks(6)}})),
                                     times(2, {POLL, ticks(1), ticks(1)})}),
                               {}},
                      Sequence{"AKeyFlushedInTheMiddleOfAnInterval",
                               join({times(20, {POLL, clock(0)}),
                                     {POLL, key(' ', 7), clock(0), ticks(0)},
                                     times(20, {POLL, clock(0)})}),
                               {20 * 2 + 1, 20 * 2 + 2}},
                      Sequence{"FlushesInsideRepeats",
                               times(300, {POLL, clock(0), ticks(0), ticks(0)}),
                               {5, 6, 7, 500}},
                      Sequence{"ChangesOfEverySize",
                               {POLL,
                                clock(5),
                                clock(63),
                                clock(64),
                                clock(-8639990),
                                ticks(15),
                                ticks(16),
                                ticks(100000),
                                {Take::CONSOLE, 1, 0},
                                {Take::CONSOLE, 0, 0},
                                {Take::QUIT, 0, 0}},
                               {}},
                      Sequence{"ThousandsOfRepeats", times(100000, {POLL, clock(0)}), {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A file of a few flushes: header, data blocks, end.
struct Made {
  std::string file;
  // Four offsets, three for data blocks and one for the end, which the tests use to aim a cut or a
  // flipped byte at a given block.
  std::vector<std::size_t> blockStarts;  // of the data blocks and the end block
};

// Each data block holds 50 polls, 50 clock readings and a key, so a reader that gets through one,
// two or three blocks counts 50, 100 or 150 polls.
Made made() {
  RecordingWriter writer;
  Made made{writer.start(header()), {}};
  for (int block = 0; block < 3; ++block) {
    for (int i = 0; i < 50; ++i) {
      writer.add(POLL);
      // The change is 5 in every seventh interval and 0 in the others, so a block is not just one
      // interval repeated.
      writer.add(clock(i % 7 == 0 ? 5 : 0));
    }
    writer.add(key('4', 99));
    // The size is taken before the flush is appended, which makes it the offset of the block's
    // first byte.
    made.blockStarts.push_back(made.file.size());
    made.file += writer.flush();
  }
  made.blockStarts.push_back(made.file.size());
  made.file += writer.finish({1, {}});
  return made;
}

// A cut is not an error once the header is whole: the reader keeps the blocks that are complete,
// drops the one cut through, and leaves the end empty.
TEST(RecordingFile, AFileCutShortReadsAsFarAsItIsWhole) {
  const Made m = made();
  struct Cut {
    const char* name;
    std::size_t length;
    std::uint64_t polls;
  };
  // A block opens with seven bytes: a letter, four of length and two of check. Nine bytes in, the
  // cut falls among the tokens, and three bytes in, inside the length. Inside the end block all
  // three data blocks are whole, hence 150 polls.
  const Cut cuts[] = {
      {"after the header", m.blockStarts[0], 0},
      {"inside the first data block", m.blockStarts[0] + 9, 0},
      {"after the first data block", m.blockStarts[1], 50},
      {"in the head of the second", m.blockStarts[1] + 3, 50},
      {"inside the end block", m.blockStarts[3] + 10, 150},
  };
  for (const Cut& cut : cuts) {
    SCOPED_TRACE(cut.name);
    const auto read = platform::replay::readRecording(m.file.substr(0, cut.length), VERSION);
    ASSERT_TRUE(read) << read.failure().message;
    EXPECT_FALSE(read->end);
    EXPECT_EQ(read->polls, cut.polls);
  }
}

TEST(RecordingFile, ADamagedFileSaysHow) {
  const Made m = made();
  // Works on a copy, so each case has one damaged byte and leaves m.file whole for the next.
  auto changed = [&](std::size_t at, char to) {
    std::string file = m.file;
    file[at] = to;
    return file;
  };
  struct Damage {
    const char* name;
    std::string file;
    const char* programVersion;
    std::string error;
  };
  // The header block starts at byte 10, and damage is reported at the start of its block, not at
  // the byte that changed: byte 40 gives "damaged at byte 10". Flipping a bit with ^ 1 changes the
  // byte whatever its value. A false length has to be told as damage and not as a file cut short,
  // which the check in the block's head makes possible. For bytes after the end the place is the
  // first of them.
  const Damage damages[] = {
      {"empty", "", VERSION, "not a recording"},
      {"cut in the magic", m.file.substr(0, 5), VERSION, "not a recording"},
      {"cut in the version", m.file.substr(0, 9), VERSION, "cut short in its header"},
      {"cut before the header block", m.file.substr(0, 10), VERSION, "cut short in its header"},
      {"cut in the header block", m.file.substr(0, 200), VERSION, "cut short in its header"},
      {"wrong magic", changed(1, 'X'), VERSION, "not a recording"},
      {"another format", changed(8, 2), VERSION, "recording format 2, this program reads format 1"},
      {"another program", m.file, "1.2.0", "recorded by kelmoran 1.0.0, this is kelmoran 1.2.0"},
      {"a flipped byte in the header", changed(40, 'q'), VERSION, "damaged at byte 10"},
      {"a flipped byte in a data block",
       changed(m.blockStarts[1] + 12, static_cast<char>(m.file[m.blockStarts[1] + 12] ^ 1)),
       VERSION, "damaged at byte " + std::to_string(m.blockStarts[1])},
      {"a flipped byte in a block's length", changed(m.blockStarts[2] + 2, 0x7F), VERSION,
       "damaged at byte " + std::to_string(m.blockStarts[2])},
      {"a flipped byte in the end", changed(m.file.size() - 1, 0), VERSION,
       "damaged at byte " + std::to_string(m.blockStarts[3])},
      {"bytes after the end", m.file + "x", VERSION,
       "damaged at byte " + std::to_string(m.file.size())},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.name);
    const auto read = platform::replay::readRecording(damage.file, damage.programVersion);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.failure().message, damage.error);
  }
}

// The header of header(), then one data block of these token bytes, with its
// checks right, as a hostile file would have them.
std::string withTokens(const std::string& tokens) {
  RecordingWriter writer;
  std::string file = writer.start(header());
  // The check of a data block continues from the check of the block before it. The header's last
  // four bytes hold its check, lowest byte first, and are read back here as the start value.
  std::uint32_t crc = 0;
  for (int i = 0; i < 4; ++i) {
    crc |= static_cast<std::uint32_t>(static_cast<unsigned char>(file[file.size() - 4 + i]))
           << (8 * i);
  }
  std::string block(1, 'D');
  // The length takes four bytes, lowest first: 300 tokens give 2C 01 00 00.
  for (int i = 0; i < 4; ++i) block += static_cast<char>(tokens.size() >> (8 * i));
  // The head has a check of its own, the low 16 bits of the CRC over the letter and the length. It
  // has to be computed before the check bytes are appended.
  const std::uint32_t headCheck = platform::replay::crc32(block) & 0xFFFF;
  block += static_cast<char>(headCheck);
  block += static_cast<char>(headCheck >> 8);
  block += tokens;
  // Covers the head with its check and the tokens, starting from the header's value.
  crc = platform::replay::crc32(block, crc);
  for (int i = 0; i < 4; ++i) block += static_cast<char>(crc >> (8 * i));
  return file + block;
}

// Seven bits go in each byte, lowest first, with the top bit set while more follow. 300 gives AC
// 02, and 0 still gives one byte.
std::string varint(std::uint64_t value) {
  std::string out;
  for (; value >= 0x80; value >>= 7) out += static_cast<char>(0x80 | (value & 0x7F));
  return out + static_cast<char>(value);
}

std::string repeated(int count, const std::string& bytes) {
  std::string out;
  for (int i = 0; i < count; ++i) out += bytes;
  return out;
}

// Token bytes: a poll, a clock change of 0, the last event again, the last
// interval again.
const std::string POLL_TOKEN = "\x41", CLOCK_0 = std::string(1, '\0');
std::string same(std::uint64_t count) {
  return "\x48" + varint(count);
}
// The count is of further intervals, so a poll, a clock change and repeat(n) hold n + 1 polls.
std::string repeat(std::uint64_t count) {
  return "\x47" + varint(count);
}

// The comforts a run had come back from its header; the exact game's header
// is the one written before comforts were stated, so that every recording
// made without them reads, and is written, byte for byte as it was.
TEST(RecordingFile, TheHeaderStatesTheComforts) {
  RecordingHeader classic = header();
  const std::string classicFile = RecordingWriter().start(classic);
  // The three low bits switch one comfort each, so 0 to 7 run through every combination.
  for (int bits = 0; bits < 8; ++bits) {
    SCOPED_TRACE(bits);
    RecordingHeader stated = header();
    stated.comforts = {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
    RecordingWriter writer;
    std::string file = writer.start(stated);
    // All comforts share one byte, which is written only when at least one is on.
    EXPECT_EQ(file.size(), classicFile.size() + (bits == 0 ? 0 : 1));
    file += writer.finish({});
    const auto read = platform::replay::readRecording(file, VERSION);
    ASSERT_TRUE(read) << read.failure().message;
    EXPECT_EQ(read->header.comforts, stated.comforts);
    EXPECT_EQ(read->header.files, header().files);
  }
  // The exact game's header ends with its last file, a missing "hi.dat".
  EXPECT_EQ(classicFile.substr(classicFile.size() - 11, 7), std::string("hi.dat\0", 7));
}

// A comforts byte that no writer makes (none set, or one beyond those known)
// is damage, with every check of the file right.
TEST(RecordingFile, AnUnknownComfortIsDamage) {
  // No bit set, a bit beyond the three known ones, and a known bit together with an unknown one.
  for (const std::uint8_t bits : {std::uint8_t{0}, std::uint8_t{8}, std::uint8_t{0x81}}) {
    SCOPED_TRACE(bits);
    RecordingHeader stated = header();
    // At least one comfort has to be on here, or the header would have no comforts byte to
    // overwrite.
    stated.comforts = platform::PLAYER_COMFORTS;
    std::string file = RecordingWriter().start(stated);
    // The comforts byte is the header's last before the four bytes of check.
    file[file.size() - 5] = static_cast<char>(bits);
    // The check runs from byte 10 up to itself, so 14 bytes are left out: ten in front and four
    // behind. It is made anew so that the comforts byte alone can be the reason to refuse the
    // file.
    const std::uint32_t crc =
        platform::replay::crc32(std::string_view(file).substr(10, file.size() - 14));
    for (int i = 0; i < 4; ++i)
      file[file.size() - 4 + static_cast<std::size_t>(i)] = static_cast<char>(crc >> (8 * i));
    const auto read = platform::replay::readRecording(file, VERSION);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.failure().message, "damaged at byte 10");
  }
}

TEST(RecordingFile, AFileBeyondTheLimitsIsRefusedBeforeItTakesTheirRoom) {
  using platform::replay::MAX_RECORDING_POLLS;
  const std::string beyond = "holds more than 33554432 polls or 16777216 events, at byte ";
  // An empty data block takes 11 bytes, seven of head and four of check. What remains is the
  // header's length, which is where the data block starts.
  const std::size_t dataBlock = withTokens("").size() - 11;
  struct Case {
    const char* name;
    std::string file;
    std::string error;  // empty: read, with `polls`
    std::uint64_t polls;
  };
  // Seventeen runs of 2^20 make 17825792 events, past 16777216. A repeat counts towards the polls
  // but not as stored events: MAX_RECORDING_POLLS - 1 repeats after one interval reach the polls'
  // limit exactly and are read, and one poll more is refused. The last case pads with zeros until
  // the whole file, header and checks included, is one byte over the limit.
  const Case cases[] = {
      {"runs of one event past the events' limit",
       withTokens(POLL_TOKEN + CLOCK_0 + repeated(17, same(1u << 20))),
       beyond + std::to_string(dataBlock), 0},
      {"a repeat of 2^60", withTokens(POLL_TOKEN + CLOCK_0 + repeat(std::uint64_t{1} << 60)),
       beyond + std::to_string(dataBlock), 0},
      {"repeats that add up past the polls' limit",
       withTokens(repeated(3, POLL_TOKEN + CLOCK_0 + repeat(std::uint64_t{1} << 24))),
       beyond + std::to_string(dataBlock), 0},
      {"repeats up to the polls' limit",
       withTokens(POLL_TOKEN + CLOCK_0 + repeat(MAX_RECORDING_POLLS - 1)), "", MAX_RECORDING_POLLS},
      {"a poll past the polls' limit",
       withTokens(POLL_TOKEN + CLOCK_0 + repeat(MAX_RECORDING_POLLS - 1) + POLL_TOKEN),
       beyond + std::to_string(dataBlock), 0},
      {"a file one byte over the size limit",
       withTokens(
           std::string(platform::replay::MAX_RECORDING_BYTES + 1 - withTokens("").size(), '\0')),
       "larger than 8 MiB, the most a recording holds", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = platform::replay::readRecording(c.file, VERSION);
    if (c.error.empty()) {
      ASSERT_TRUE(read) << read.failure().message;
      EXPECT_EQ(read->polls, c.polls);
    } else {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.failure().message, c.error);
    }
  }
}

}  // namespace
