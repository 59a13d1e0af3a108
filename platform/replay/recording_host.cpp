/*
 * Sits between the program and the real host, letting each call through and turning its answer
 * into an event for the writer. Events gather in the writer until a flush, which a keystroke, a
 * second of clock time or the quit request brings on; write then appends the finished block to the
 * copy in memory and to the descriptor. Music ticks are counted on the device's side and become an
 * event at the program's next lock.
 */
#include "platform/replay/recording_host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform::replay {

namespace {

RecordingHost* activeRecorder = nullptr;

// Even without keys, the file is flushed once a second of clock time, so that
// a run cut short loses at most that.
constexpr std::int32_t FLUSH_HUNDREDTHS = 100;

}  // namespace

// Only a regular file is read: anything else the game refuses, as it refuses
// a missing file.
std::vector<DataFile> readDataFiles(const std::vector<std::string>& names) {
  std::vector<DataFile> files;
  for (const std::string& name : names) {
    DataFile file{name, std::nullopt};
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang here, before fstat could
    // turn it down.
    const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat status {};
    if (fd >= 0 && fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
      std::string bytes;
      char buffer[65536];
      ssize_t count = 0;
      while ((count = read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<std::size_t>(count));
      // A read that ends in an error leaves the file without bytes, the same as a missing one.
      if (count == 0) file.bytes = std::move(bytes);
    }
    if (fd >= 0) close(fd);
    files.push_back(std::move(file));
  }
  return files;
}

RecordingHost::RecordingHost(Host& inner, const RecordingHeader& header,
                             std::vector<std::string> filesLeft, int fd)
    : inner_(inner), comforts_(header.comforts), filesLeft_(std::move(filesLeft)), fd_(fd) {
  activeRecorder = this;
  write(writer_.start(header));
}

RecordingHost::~RecordingHost() {
  activeRecorder = nullptr;
}

void RecordingHost::write(const std::string& bytes) {
  bytes_ += bytes;
  // bytes_ grows even without a descriptor or after a failure, since snapshot is built from it.
  if (fd_ < 0 || !written_) return;
  if (bytes_.size() > MAX_RECORDING_BYTES) {
    written_ = failureOf(largerThanARecording());
    return;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t count = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      written_ = count < 0 ? systemFailure(errno) : failureOf("nothing written");
      return;
    }
    done += static_cast<std::size_t>(count);
  }
}

RecordingEnd RecordingHost::endNow() const {
  return {pixels_ != nullptr ? frameHash64(pixels_) : 0, readDataFiles(filesLeft_)};
}

void RecordingHost::finish() {
  write(writer_.finish(endNow()));
}

std::string RecordingHost::snapshot(std::uint64_t watchFromPoll) {
  flush();
  // Finishing a copy leaves the real writer's CRC chain and open interval untouched, so recording
  // goes on after a snapshot.
  RecordingWriter copy = writer_;
  RecordingEnd end = endNow();
  end.watchFromPoll = watchFromPoll;
  return bytes_ + copy.finish(end);
}

void RecordingHost::attachFrame(const std::uint8_t* pixels, const Palette* palette) {
  pixels_ = pixels;
  inner_.attachFrame(pixels, palette);
}

void RecordingHost::poll() {
  if (onPoll_) onPoll_();
  inner_.poll();
  add({Take::POLL, 0, 0});
  ++polls_;
  // Keys reach the program only here, at a poll, as they would have from the
  // host's own buffer.
  bool taken = false;
  Keystroke key;
  while (inner_.keys().pop(key)) {
    // A key that finds the buffer full is left out of the recording too: the replay stops if a
    // recorded key does not fit.
    if (!keys_.push(key)) continue;
    // Character 13 with scan code 28 gives 13 + 28 * 256 = 7181; the replay takes the two bytes
    // apart again.
    add({Take::KEY, key.character | key.scanCode << 8,
         pixels_ != nullptr ? frameHash32(pixels_) : 0});
    taken = true;
  }
  if (taken) flush();
}

void RecordingHost::lineEntry(bool waiting) {
  inner_.lineEntry(waiting);
  if (waiting && comforts_.freshName) keys_.clear();
}

std::int32_t RecordingHost::clockHundredths() {
  const std::int32_t reading = inner_.clockHundredths();
  // Readings of 500 and then 505 are stored as 500 and 5. Past midnight the change is negative,
  // and the replay wraps it back into the day.
  add({Take::CLOCK, reading - lastReading_, 0});
  lastReading_ = reading;
  if (flushedReading_ < 0) flushedReading_ = reading;
  if (hundredthsBetween(flushedReading_, reading) >= FLUSH_HUNDREDTHS) {
    flushedReading_ = reading;
    flush();
  }
  return reading;
}

bool RecordingHost::quitRequested() {
  const bool quit = inner_.quitRequested();
  if (quit && !quitSeen_) {
    quitSeen_ = true;
    add({Take::QUIT, 0, 0});
    flush();
  }
  return quit;
}

bool RecordingHost::consoleRedirected() {
  const bool redirected = inner_.consoleRedirected();
  add({Take::CONSOLE, redirected ? 1 : 0, 0});
  return redirected;
}

void RecordingHost::lock() {
  inner_.tones().lock();
  // Read after the device's lock is held, because tick changes ticks_ under it. With 7 ticks at
  // the last lock and 10 now, the event holds 3, and the replay runs the handler three times.
  add({Take::TICKS, static_cast<std::int32_t>(ticks_ - ticksAtLock_), 0});
  ticksAtLock_ = ticks_;
}

void RecordingHost::startMusicTimer(TickHandler handler) {
  handler_ = handler;
  inner_.tones().startMusicTimer(&RecordingHost::tick);
}

void RecordingHost::stopMusicTimer() {
  handler_ = nullptr;
  inner_.tones().stopMusicTimer();
}

// Runs on the device's side with its lock held, as the handler would.
void RecordingHost::tick() {
  RecordingHost& self = *activeRecorder;
  if (self.handler_ == nullptr) return;
  ++self.ticks_;
  self.handler_();
}

}  // namespace platform::replay
