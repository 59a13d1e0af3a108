// The real program with SDL's disk audio driver: a few seconds of the attract
// cycle, whose random boards of two colours soon clear a group, and the chain
// tune found in the samples it wrote.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "support/files.h"
#include "support/sound_samples.h"

namespace {

namespace fs = std::filesystem;

constexpr double SAMPLE_RATE_HZ = 48000.0;
// One note of the tunes: 6 music ticks.
constexpr double NOTE_SAMPLES = 6 * 2048.0 / 1193182.0 * SAMPLE_RATE_HZ;

// Runs the program in dir until its sound file holds the given seconds of
// samples (a slow start, as under the sanitizers on a busy machine, takes
// nothing from them) or a minute has passed, then asks it to end as a window
// manager would; returns its exit status.
int runForSound(const fs::path& dir, double seconds) {
  const fs::path file = dir / "audio.raw";
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    // Libraries to preload into the program (see scripts/test.sh).
    if (const char* preload = getenv("KELMORAN_TEST_PRELOAD")) setenv("LD_PRELOAD", preload, 1);
    execl(KELMORAN_BINARY, KELMORAN_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  const auto wanted = static_cast<std::uintmax_t>(seconds * SAMPLE_RATE_HZ) * sizeof(float);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  std::error_code error;
  while (std::chrono::steady_clock::now() < deadline &&
         !(fs::exists(file, error) && fs::file_size(file, error) >= wanted)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SoundOnDisk, AttractCyclePlaysTheChainTune) {
  const ScratchDirectory scratch;
  const fs::path& dir = scratch.path();
  for (const char* name : {"klmoran.bin", "hi.dat"}) {
    fs::copy_file(fs::path(KELMORAN_SOURCE_DIR) / "data" / name, dir / name,
                  fs::copy_options::overwrite_existing);
  }
  EXPECT_EQ(runForSound(dir, 4.0), 0);
  const std::vector<float> samples = readSamples(dir / "audio.raw");
  // The disk driver keeps the pace of a real device.
  ASSERT_GT(samples.size(), 2 * SAMPLE_RATE_HZ);

  float loudest = 0;
  for (float v : samples) {
    ASSERT_TRUE(std::isfinite(v));
    loudest = std::max(loudest, std::fabs(v));
  }
  // The default volume: the tunes peak near -18 dBFS.
  EXPECT_GT(loudest, 0.07F);
  EXPECT_LT(loudest, 0.2F);

  // The first group's tune: note 61 (2093 Hz), then falling by three semitones.
  const double falling[8] = {2093, 1760, 1480, 1245, 1047, 880, 740, 622};
  const auto window = static_cast<std::size_t>(NOTE_SAMPLES / 2);
  bool found = false;
  for (std::size_t start = 0; !found && start + 8 * NOTE_SAMPLES < samples.size(); start += 16) {
    if (std::fabs(pitch(samples, start, start + window, SAMPLE_RATE_HZ) - falling[0]) >
        falling[0] * 0.005)
      continue;
    found = true;
    for (int e = 1; e < 8; ++e) {
      const auto from = static_cast<std::size_t>(static_cast<double>(start) + e * NOTE_SAMPLES);
      found = found && std::fabs(pitch(samples, from, from + window, SAMPLE_RATE_HZ) - falling[e]) <
                           falling[e] * 0.01;
    }
  }
  EXPECT_TRUE(found) << "no chain tune in " << samples.size() << " samples";
}

}  // namespace
