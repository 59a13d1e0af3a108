// The bomb tune through the real speaker on SDL's disk audio driver: at the
// default volume its peaks are comfortable on headphones, and at the top of the
// range they still do not clip.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/sdl/speaker.h"
#include "platform/sound/gain.h"
#include "runtime/music.h"
#include "runtime/screen.h"
#include "runtime/services.h"
#include "sound/tunes.h"
#include "support/files.h"
#include "support/host_start.h"
#include "support/sound_samples.h"
#include "support/speaker_host.h"

namespace {

namespace fs = std::filesystem;

// The peak of the bomb tune played at this volume, in dBFS.
double bombTunePeak(int volume) {
  const ScratchDirectory scratch;
  const fs::path file = scratch / "audio.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  {
    const std::unique_ptr<platform::Speaker> speaker = platform::openSpeaker(volume, false);
    SpeakerHost host(*speaker);
    startServicesOn(host);
    playMusic(BOMB_TUNE);  // in the foreground: returns when the last note starts
    playMusic("mf t255 l4 p4");
    stopServices();
  }
  const std::vector<float> samples = readSamples(file);
  float peak = 0;
  for (float v : samples) peak = std::max(peak, std::fabs(v));
  // The tune lasts 96 ticks, about 0.16 s.
  EXPECT_GT(samples.size(), 7000u);
  return 20 * std::log10(peak);
}

TEST(SoundLevel, TheBombTuneIsComfortableAtTheDefaultAndNeverClips) {
  struct Case {
    int volume;
    double lowest, highest;  // dBFS
  };
  const Case cases[] = {
      {platform::sound::DEFAULT_VOLUME, -20, -16},
      {platform::sound::MAX_VOLUME, -6, -0.5},
  };
  for (const Case& c : cases) {
    const double peak = bombTunePeak(c.volume);
    std::printf("bomb tune at volume %d: peak %.1f dBFS\n", c.volume, peak);
    EXPECT_GE(peak, c.lowest) << c.volume;
    EXPECT_LE(peak, c.highest) << c.volume;
  }
}

}  // namespace
