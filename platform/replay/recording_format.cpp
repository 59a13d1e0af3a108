/*
 * Turns a run's events into a compact stream of checksummed blocks, and such a stream back into
 * events. On the way out, RecordingWriter::add encodes events into the current interval, which
 * begins at a POLL; equal events and equal intervals are counted instead of written again, and
 * flush wraps the pending tokens in a block. On the way in, readRecording checks each block and
 * passes data blocks to Decoder, which rebuilds runs with repeat counts. A running checksum links
 * the blocks, so they must be stored in the order they were made: start, then flushes, then
 * finish.
 */
#include "platform/replay/recording_format.h"

#include <array>

#include "platform/platform.h"

namespace platform::replay {

namespace {

// Token bytes of the data blocks.
constexpr std::uint8_t SMALL_CLOCK_LIMIT = 0x40;  // 0x00 ... 0x3F: a clock change of 0 ... 63
constexpr std::uint8_t CLOCK_TOKEN = 0x40;        // then a zigzag varint
constexpr std::uint8_t POLL_TOKEN = 0x41;
constexpr std::uint8_t TICKS_TOKEN = 0x42;  // then a varint
constexpr std::uint8_t KEY_TOKEN = 0x43;    // then character, scan code, 32-bit frame hash
constexpr std::uint8_t QUIT_TOKEN = 0x44;
constexpr std::uint8_t CONSOLE_TOKEN = 0x45;  // 0x45, 0x46: console not redirected, redirected
constexpr std::uint8_t REPEAT_TOKEN = 0x47;   // then a varint
constexpr std::uint8_t SAME_TOKEN = 0x48;     // then a varint: the last event again so many times
constexpr std::uint8_t SMALL_TICKS = 0x50;    // 0x50 ... 0x5F: 0 ... 15 ticks
constexpr std::uint8_t SMALL_TICKS_LIMIT = 16;
constexpr std::uint8_t SMALL_REPEAT = 0x80;  // 0x80 ... 0xFF: 1 ... 128 repeats
constexpr std::uint64_t SMALL_REPEAT_LIMIT = 128;

// A run of one event within an interval never gets near this; a file that
// claims more is damaged.
constexpr std::uint64_t MAX_SAME = 1u << 20;

// The header's last byte, when a comfort was on: one bit for each.
constexpr std::uint8_t FRESH_NAME_BIT = 1, GAME_OVER_CARD_BIT = 2, ARROW_KEYS_BIT = 4;
constexpr std::uint8_t COMFORT_BITS = FRESH_NAME_BIT | GAME_OVER_CARD_BIT | ARROW_KEYS_BIT;

// Kind (1 byte), payload length (4) and the low half of the CRC over those five (2).
constexpr std::size_t BLOCK_HEAD_BYTES = 7;
constexpr std::size_t CRC_BYTES = 4;

// The effect of eight shifts of the reflected CRC-32 for each byte value, built at compile time.
// Entry 128 moves its one bit down in seven shifts and takes the polynomial in the eighth, so it
// is 0xEDB88320.
constexpr std::array<std::uint32_t, 256> CRC_TABLE = [] {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}();

// Low byte first whatever the machine: 0x1234 in 2 bytes gives 34 12.
void putInteger(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i));
}

// Seven bits a byte, lowest first, with the top bit set while more follow: 300 gives AC 02.
void putVarint(std::string& out, std::uint64_t value) {
  while (value >= 0x80) {
    out += static_cast<char>(0x80 | (value & 0x7F));
    value >>= 7;
  }
  out += static_cast<char>(value);
}

void putText(std::string& out, std::string_view text) {
  putVarint(out, text.size());
  out.append(text);
}

// The flag byte keeps a file without bytes (0) apart from an empty one (1, then length 0).
void putFiles(std::string& out, const std::vector<DataFile>& files) {
  putVarint(out, files.size());
  for (const DataFile& file : files) {
    putText(out, file.name);
    out += static_cast<char>(file.bytes ? 1 : 0);
    if (file.bytes) putText(out, *file.bytes);
  }
}

// Equal events give equal bytes, which lets the writer find repeats by comparing strings. The
// frame hash is part of a key's token, so the same key with another hash is a different token.
std::string encode(const Event& event) {
  std::string out;
  switch (event.take) {
    case Take::POLL:
      out += static_cast<char>(POLL_TOKEN);
      break;
    case Take::CLOCK:
      if (event.value >= 0 && event.value < SMALL_CLOCK_LIMIT) {
        out += static_cast<char>(event.value);
      } else {
        out += static_cast<char>(CLOCK_TOKEN);
        const auto value = static_cast<std::int64_t>(event.value);
        // Zigzag folds the sign into the lowest bit, so small negative changes stay short: -1
        // becomes 1, and 64 becomes 128.
        putVarint(out, static_cast<std::uint64_t>((value << 1) ^ (value >> 63)));
      }
      break;
    case Take::TICKS:
      if (event.value < SMALL_TICKS_LIMIT) {
        out += static_cast<char>(SMALL_TICKS + event.value);
      } else {
        out += static_cast<char>(TICKS_TOKEN);
        putVarint(out, static_cast<std::uint64_t>(event.value));
      }
      break;
    case Take::KEY:
      out += static_cast<char>(KEY_TOKEN);
      putInteger(out, static_cast<std::uint64_t>(event.value), 2);
      putInteger(out, event.frameHash, 4);
      break;
    case Take::QUIT:
      out += static_cast<char>(QUIT_TOKEN);
      break;
    case Take::CONSOLE:
      out += static_cast<char>(CONSOLE_TOKEN + (event.value != 0 ? 1 : 0));
      break;
  }
  return out;
}

// Reads one block payload or header field after another; any read past the end
// marks the reader failed.
class Cursor {
 public:
  explicit Cursor(std::string_view bytes) : bytes_(bytes) {}
  bool failed() const { return failed_; }
  bool done() const { return at_ == bytes_.size(); }
  std::uint64_t integer(int count) {
    if (bytes_.size() - at_ < static_cast<std::size_t>(count)) return fail();
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i)
      value |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(bytes_[at_++])) << (8 * i);
    return value;
  }
  std::uint8_t byte() { return static_cast<std::uint8_t>(integer(1)); }
  std::uint64_t varint() {
    std::uint64_t value = 0;
    // Ten bytes at most (shifts 0 to 63); a tenth that still asks for more fails.
    for (int shift = 0; shift < 64; shift += 7) {
      const std::uint8_t b = byte();
      if (failed_) return 0;
      value |= static_cast<std::uint64_t>(b & 0x7F) << shift;
      if ((b & 0x80) == 0) return value;
    }
    return fail();
  }
  std::string text() {
    const std::uint64_t size = varint();
    // The length is compared with what is left before anything is copied, so a damaged length
    // cannot ask for a huge string.
    if (failed_ || bytes_.size() - at_ < size) return fail(), std::string();
    const std::string text(bytes_.substr(at_, size));
    at_ += size;
    return text;
  }
  std::vector<DataFile> files() {
    std::vector<DataFile> files;
    const std::uint64_t count = varint();
    // Stops at the first failed read, so a count far too large ends with the bytes.
    for (std::uint64_t i = 0; i < count && !failed_; ++i) {
      DataFile file{text(), std::nullopt};
      if (byte() != 0) file.bytes = text();
      files.push_back(std::move(file));
    }
    return files;
  }

 private:
  // Moves to the end, so that later reads fail too and a caller may check failed() once after
  // several fields.
  std::uint64_t fail() {
    failed_ = true;
    at_ = bytes_.size();
    return 0;
  }
  std::string_view bytes_;
  std::size_t at_ = 0;
  bool failed_ = false;
};

// Turns the token bytes of the data blocks, one block after another, into
// events and runs.
class Decoder {
 public:
  // Fills the caller's recording in place; open_ carries over from block to block, since flush may
  // cut an interval in two.
  explicit Decoder(Recording& recording) : recording_(recording) {}

  // False when the bytes are not tokens as the writer makes them, or hold
  // more than a recording may (overLimit()).
  bool overLimit() const { return overLimit_; }
  bool decode(std::string_view payload) {
    Cursor in(payload);
    while (!in.done()) {
      const std::uint8_t token = in.byte();
      if (token < SMALL_CLOCK_LIMIT) {
        if (!add({Take::CLOCK, token, 0})) return false;
      } else if (token >= SMALL_REPEAT) {
        if (!repeat(token - SMALL_REPEAT + 1)) return false;
      } else if (token >= SMALL_TICKS && token < SMALL_TICKS + SMALL_TICKS_LIMIT) {
        if (!add({Take::TICKS, token - SMALL_TICKS, 0})) return false;
      } else if (token == CLOCK_TOKEN) {
        const std::uint64_t zigzag = in.varint();
        const auto value =
            static_cast<std::int64_t>(zigzag >> 1) ^ -static_cast<std::int64_t>(zigzag & 1);
        if (value < -HUNDREDTHS_PER_DAY || value > HUNDREDTHS_PER_DAY) return false;
        if (!add({Take::CLOCK, static_cast<std::int32_t>(value), 0})) return false;
      } else if (token == POLL_TOKEN) {
        open_ = false;
        if (!repeatable(1) || !add({Take::POLL, 0, 0})) return false;
        ++recording_.polls;
      } else if (token == TICKS_TOKEN) {
        const std::uint64_t ticks = in.varint();
        if (ticks > INT32_MAX || !add({Take::TICKS, static_cast<std::int32_t>(ticks), 0}))
          return false;
      } else if (token == KEY_TOKEN) {
        const auto key = static_cast<std::int32_t>(in.integer(2));
        if (!add({Take::KEY, key, static_cast<std::uint32_t>(in.integer(4))})) return false;
      } else if (token == QUIT_TOKEN) {
        if (!add({Take::QUIT, 0, 0})) return false;
      } else if (token == CONSOLE_TOKEN || token == CONSOLE_TOKEN + 1) {
        if (!add({Take::CONSOLE, token - CONSOLE_TOKEN, 0})) return false;
      } else if (token == REPEAT_TOKEN) {
        const std::uint64_t count = in.varint();
        if (count == 0 || !repeat(count)) return false;
      } else if (token == SAME_TOKEN) {
        const std::uint64_t count = in.varint();
        if (count == 0 || count > MAX_SAME || !open_ || recording_.events.empty() ||
            recording_.events.back().take == Take::POLL) {
          return false;
        }
        // Checked for the whole count first, so no add in the loop below can fail.
        if (recording_.events.size() + count > MAX_RECORDING_EVENTS) return limit();
        // A copy, since adding may reallocate the events and leave a reference dangling.
        const Event again = recording_.events.back();
        for (std::uint64_t i = 0; i < count; ++i) add(again);
      } else {
        return false;
      }
      // Looked at after the token was handled: a token cut short may have added an event made of
      // zeros, but false makes readRecording drop the whole recording.
      if (in.failed()) return false;
    }
    return true;
  }

 private:
  // A POLL starts a run; anything else belongs to the run in progress, which
  // must still be open (a repeated interval takes nothing more).
  bool add(const Event& event) {
    if (recording_.events.size() >= MAX_RECORDING_EVENTS) return limit();
    // Events before the first poll get a run of their own, with no POLL at its head; repeat
    // refuses that run.
    if (event.take == Take::POLL || recording_.runs.empty()) {
      recording_.runs.push_back({static_cast<std::uint32_t>(recording_.events.size()), 0, 1});
      open_ = true;
    }
    if (!open_) return false;
    recording_.events.push_back(event);
    ++recording_.runs.back().count;
    return true;
  }

  // Whether `count` more polls stay within the limit.
  bool repeatable(std::uint64_t count) {
    return count <= MAX_RECORDING_POLLS - recording_.polls || limit();
  }

  bool limit() {
    overLimit_ = true;
    return false;
  }

  // Raises the last run's repeat count instead of copying its events: after POLL and CLOCK, byte
  // 81 makes repeat 3 and adds 2 polls. The run is then closed, as a later event would otherwise
  // seem to occur in every round.
  bool repeat(std::uint64_t count) {
    if (recording_.runs.empty() || !repeatable(count)) return false;
    EventRun& run = recording_.runs.back();
    if (recording_.events[run.first].take != Take::POLL) return false;
    run.repeat += count;
    recording_.polls += count;
    open_ = false;
    return true;
  }

  Recording& recording_;
  bool open_ = false;
  bool overLimit_ = false;
};

std::string damagedAt(std::size_t offset) {
  return "damaged at byte " + std::to_string(offset);
}

}  // namespace

std::string largerThanARecording() {
  return "larger than " + std::to_string(MAX_RECORDING_BYTES >> 20) +
         " MiB, the most a recording holds";
}

// Undoing the final inversion on entry lets a checksum go on: crc32(b, crc32(a, 0)) equals the CRC
// of a followed by b.
std::uint32_t crc32(std::string_view bytes, std::uint32_t crc) {
  crc = ~crc;
  for (char c : bytes) crc = CRC_TABLE[(crc ^ static_cast<std::uint8_t>(c)) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// FNV-1a over the whole frame; the products wrap modulo 2^32, as the hash defines.
std::uint32_t frameHash32(const std::uint8_t* pixels) {
  std::uint32_t hash = 2166136261u;
  for (int i = 0; i < FRAME_BYTES; ++i) hash = (hash ^ pixels[i]) * 16777619u;
  return hash;
}

std::uint64_t frameHash64(const std::uint8_t* pixels) {
  std::uint64_t hash = 14695981039346656037ull;
  for (int i = 0; i < FRAME_BYTES; ++i) hash = (hash ^ pixels[i]) * 1099511628211ull;
  return hash;
}

// Head, payload, running CRC: 3 payload bytes make a block of 14. The two-byte check lets a reader
// detect a wrong length before using it, and crc_ covers this head and payload after those of the
// earlier blocks, so a block lost or moved also shows.
std::string RecordingWriter::block(char kind, const std::string& payload) {
  std::string out(1, kind);
  putInteger(out, payload.size(), 4);
  putInteger(out, crc32(out) & 0xFFFF, 2);
  out += payload;
  crc_ = crc32(out, crc_);
  putInteger(out, crc_, 4);
  return out;
}

std::string RecordingWriter::start(const RecordingHeader& header) {
  std::string payload;
  putText(payload, header.programVersion);
  putVarint(payload, static_cast<std::uint64_t>(header.refreshHz));
  putFiles(payload, header.files);
  // With CLASSIC comforts the byte is left out, and readRecording then leaves the comforts at
  // their default.
  if (header.comforts != CLASSIC) {
    const Comforts& c = header.comforts;
    payload += static_cast<char>((c.freshName ? FRESH_NAME_BIT : 0) |
                                 (c.gameOverCard ? GAME_OVER_CARD_BIT : 0) |
                                 (c.arrowKeys ? ARROW_KEYS_BIT : 0));
  }
  std::string out(MAGIC);
  putInteger(out, FORMAT_VERSION, 2);
  return out + block('H', payload);
}

// A POLL ends the interval before it and starts the next in current_; currentWritten_ is how much
// of current_ earlier flushes have put into blocks.
void RecordingWriter::add(const Event& event) {
  if (event.take == Take::POLL) {
    closeInterval();
    current_ = encode(event);
    currentWritten_ = 0;
    return;
  }
  std::string token = encode(event);
  if (token == lastToken_ && current_.size() > currentWritten_) {
    ++sameCount_;
    return;
  }
  closeSame();
  current_ += token;
  lastToken_ = std::move(token);
}

// A run of the same event: the event once, then how many more.
void RecordingWriter::closeSame() {
  // Three equal tokens 05 become 05 48 02; two are written out as 05 05.
  if (sameCount_ == 1) current_ += lastToken_;
  if (sameCount_ > 1) {
    current_ += static_cast<char>(SAME_TOKEN);
    putVarint(current_, sameCount_);
  }
  sameCount_ = 0;
}

void RecordingWriter::closeInterval() {
  closeSame();
  lastToken_.clear();
  if (current_.empty()) return;
  // An interval of which flush has written a part cannot become a repeat, because its start is
  // already in the stream.
  if (currentWritten_ == 0 && current_ == last_) {
    ++repeats_;
  } else {
    emitRepeats();
    emit(std::string_view(current_).substr(currentWritten_));
    last_ = current_;
  }
  current_.clear();
}

void RecordingWriter::emitRepeats() {
  if (repeats_ == 0) return;
  // 1 gives 80 and 128 gives FF; 129 takes the long form 47 81 01.
  if (repeats_ <= SMALL_REPEAT_LIMIT) {
    pending_ += static_cast<char>(SMALL_REPEAT + repeats_ - 1);
  } else {
    pending_ += static_cast<char>(REPEAT_TOKEN);
    putVarint(pending_, repeats_);
  }
  repeats_ = 0;
}

// May be called in the middle of an interval: its tokens so far go out, and the rest follow in a
// later block. lastToken_ is cleared, so the next event is written in full after the cut.
std::string RecordingWriter::flush() {
  closeSame();
  lastToken_.clear();
  emitRepeats();
  emit(std::string_view(current_).substr(currentWritten_));
  currentWritten_ = current_.size();
  if (pending_.empty()) return {};
  std::string out = block('D', pending_);
  pending_.clear();
  return out;
}

std::string RecordingWriter::finish(const RecordingEnd& end) {
  std::string payload;
  putInteger(payload, end.screenHash, 8);
  putFiles(payload, end.files);
  putVarint(payload, end.watchFromPoll);
  // A separate statement because both calls advance crc_: in one sum their order would be
  // unspecified, and the end block could be checksummed first.
  std::string out = flush();
  return out + block('E', payload);
}

// Goes through the blocks until the end block or the last whole one. Damage gives a failure with
// the offset of its block, but bytes that just stop after the header block give the events so far
// and no end.
Result<Recording> readRecording(std::string_view bytes, std::string_view programVersion) {
  if (bytes.size() > MAX_RECORDING_BYTES) return failureOf(largerThanARecording());
  if (bytes.size() < MAGIC.size() || bytes.substr(0, MAGIC.size()) != MAGIC) {
    return failureOf("not a recording");
  }
  Recording recording;
  std::size_t at = MAGIC.size();
  Cursor prefix(bytes.substr(at, 2));
  const auto version = static_cast<std::uint16_t>(prefix.integer(2));
  if (prefix.failed()) {
    return failureOf("cut short in its header");
  }
  if (version != FORMAT_VERSION) {
    return failureOf("recording format " + std::to_string(version) +
                     ", this program reads format " + std::to_string(FORMAT_VERSION));
  }
  at += 2;
  Decoder decoder(recording);
  std::uint32_t crc = 0;
  bool headerRead = false;
  while (at < bytes.size() && !recording.end) {
    const std::size_t left = bytes.size() - at;
    if (left < BLOCK_HEAD_BYTES) break;
    Cursor head(bytes.substr(at, BLOCK_HEAD_BYTES));
    const char kind = static_cast<char>(head.byte());
    const std::uint64_t length = head.integer(4);
    if (head.integer(2) != (crc32(bytes.substr(at, 5)) & 0xFFFF)) {
      return failureOf(damagedAt(at));
    }
    // length holds at most 32 bits in a 64-bit integer, so the sum does not wrap; a block that
    // runs past the end counts as cut short, not damaged.
    if (left - BLOCK_HEAD_BYTES < length + CRC_BYTES) break;
    crc = crc32(bytes.substr(at, BLOCK_HEAD_BYTES + length), crc);
    Cursor tail(bytes.substr(at + BLOCK_HEAD_BYTES + length, CRC_BYTES));
    if (tail.integer(4) != crc) {
      return failureOf(damagedAt(at));
    }
    Cursor payload(bytes.substr(at + BLOCK_HEAD_BYTES, length));
    bool whole = true;
    if (!headerRead) {
      recording.header.programVersion = payload.text();
      recording.header.refreshHz = static_cast<int>(payload.varint());
      recording.header.files = payload.files();
      bool knownComforts = true;
      if (!payload.failed() && !payload.done()) {
        const std::uint8_t bits = payload.byte();
        // Zero is refused too: the byte is there only when a comfort was on.
        knownComforts = (bits & ~COMFORT_BITS) == 0 && bits != 0;
        recording.header.comforts = {(bits & FRESH_NAME_BIT) != 0, (bits & GAME_OVER_CARD_BIT) != 0,
                                     (bits & ARROW_KEYS_BIT) != 0};
      }
      whole = kind == 'H' && !payload.failed() && payload.done() && knownComforts;
      headerRead = whole;
      if (whole && recording.header.programVersion != programVersion) {
        return failureOf("recorded by kelmoran " + recording.header.programVersion +
                         ", this is kelmoran " + std::string(programVersion));
      }
    } else if (kind == 'D') {
      whole = decoder.decode(bytes.substr(at + BLOCK_HEAD_BYTES, length));
    } else if (kind == 'E') {
      RecordingEnd end;
      end.screenHash = payload.integer(8);
      end.files = payload.files();
      end.watchFromPoll = payload.varint();
      whole = !payload.failed() && payload.done();
      recording.end = std::move(end);
    } else {
      whole = false;
    }
    // Asked before whole, since decode returns false in both cases and this reason is the more
    // exact.
    if (decoder.overLimit()) {
      return failureOf("holds more than " + std::to_string(MAX_RECORDING_POLLS) + " polls or " +
                       std::to_string(MAX_RECORDING_EVENTS) + " events, at byte " +
                       std::to_string(at));
    }
    if (!whole) {
      return failureOf(damagedAt(at));
    }
    at += BLOCK_HEAD_BYTES + length + CRC_BYTES;
  }
  if (!headerRead) {
    return failureOf("cut short in its header");
  }
  // The end block closes the recording; bytes after it count as damage.
  if (recording.end && at != bytes.size()) {
    return failureOf(damagedAt(at));
  }
  return recording;
}

}  // namespace platform::replay
