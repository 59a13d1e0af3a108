// readRecording over any file, most of them with their checks right (the
// mutator mends the block lengths, head checks and the chained CRC-32 after
// each change), so that the tokens themselves are tried: a file is read or
// refused, never more polls or events than the limits, every run inside the
// events, the polls those of its runs, and what is read written again reads
// the same.
#include <algorithm>
#include <string>

#include "platform/replay/recording_format.h"
#include "support/fuzz_support.h"
#include "support/recording_edit.h"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace {

using platform::replay::Take;

constexpr const char* VERSION = "1.0.0";
constexpr std::size_t PREFIX_BYTES = 10;  // the magic and the format version
constexpr std::size_t HEAD_BYTES = 7;
constexpr std::size_t CRC_BYTES = 4;
// Events spelled out beyond this are not written again: the check would take
// the run's time, not find more.
constexpr std::size_t REWRITE_EVENTS = 200000;

void put(std::string& bytes, std::size_t at, std::uint64_t value, int count) {
  for (int i = 0; i < count; ++i)
    bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
}

// The blocks of the file as they come, each length cut to what is there, with
// every check made right again; a last block that does not fit is dropped.
std::string mended(std::string bytes) {
  if (bytes.size() < PREFIX_BYTES) return bytes;
  std::copy(platform::replay::MAGIC.begin(), platform::replay::MAGIC.end(), bytes.begin());
  std::uint32_t crc = 0;
  std::size_t at = PREFIX_BYTES;
  while (bytes.size() - at >= HEAD_BYTES + CRC_BYTES) {
    std::uint64_t length = 0;
    for (int i = 0; i < 4; ++i)
      length |= static_cast<std::uint64_t>(
                    static_cast<unsigned char>(bytes[at + 1 + static_cast<std::size_t>(i)]))
                << (8 * i);
    length = std::min<std::uint64_t>(length, bytes.size() - at - HEAD_BYTES - CRC_BYTES);
    put(bytes, at + 1, length, 4);
    put(bytes, at + 5, platform::replay::crc32(std::string_view(bytes).substr(at, 5)) & 0xFFFF, 2);
    crc = platform::replay::crc32(std::string_view(bytes).substr(at, HEAD_BYTES + length), crc);
    put(bytes, at + HEAD_BYTES + length, crc, 4);
    at += HEAD_BYTES + length + CRC_BYTES;
  }
  bytes.resize(at);
  return bytes;
}

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t maxSize, unsigned int seed) {
  size = LLVMFuzzerMutate(data, size, maxSize);
  // One change in eight keeps its checks broken, to try them too.
  if (seed % 8 == 0) return size;
  const std::string bytes = mended(std::string(reinterpret_cast<const char*>(data), size));
  std::copy(bytes.begin(), bytes.end(), data);
  return bytes.size();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto read = platform::replay::readRecording(fuzz::bytesOf(data, size), VERSION);
  if (!read) return 0;
  const platform::replay::Recording& recording = *read;
  fuzz::require(recording.polls <= platform::replay::MAX_RECORDING_POLLS, "polls within the limit");
  fuzz::require(recording.events.size() <= platform::replay::MAX_RECORDING_EVENTS,
                "events within the limit");
  std::uint64_t polls = 0, spelledOut = 0;
  for (const auto& run : recording.runs) {
    fuzz::require(run.count > 0 && run.repeat > 0, "a run holds events");
    fuzz::require(std::uint64_t{run.first} + run.count <= recording.events.size(),
                  "a run lies within the events");
    fuzz::require(run.repeat == 1 || recording.events[run.first].take == Take::POLL,
                  "only an interval repeats");
    const auto begin = recording.events.begin() + run.first;
    const auto pollsInRun = static_cast<std::uint64_t>(std::count_if(
        begin, begin + run.count, [](const auto& e) { return e.take == Take::POLL; }));
    fuzz::require(pollsInRun <= 1 && (pollsInRun == 0 || begin->take == Take::POLL),
                  "a poll starts a run");
    polls += pollsInRun * run.repeat;
    spelledOut += run.count * run.repeat;
  }
  fuzz::require(polls == recording.polls, "the polls are those of the runs");
  if (spelledOut > REWRITE_EVENTS) return 0;
  const auto events = recordingedit::eventsOf(recording);
  const auto again =
      platform::replay::readRecording(recordingedit::encode(recording, events), VERSION);
  fuzz::require(static_cast<bool>(again), "what is read is written again");
  fuzz::require(recordingedit::eventsOf(*again) == events, "and reads the same");
  fuzz::require(again->header.files == recording.header.files, "with the same data files");
  return 0;
}
