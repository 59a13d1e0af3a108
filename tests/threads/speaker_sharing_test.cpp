// The music player's queue shared between the game and the speaker's tick
// thread: SDL's audio callback (on SDL's disk driver) and the silent speaker's
// clock thread. The test command also runs this under ThreadSanitizer.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/sdl/speaker.h"
#include "platform/sound/gain.h"
#include "runtime/music.h"
#include "runtime/services.h"
#include "support/host_start.h"
#include "support/speaker_host.h"

namespace {

class SpeakerSharing : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    speaker = GetParam() ? platform::openSilentSpeaker()
                         : platform::openSpeaker(platform::sound::DEFAULT_VOLUME, false);
    if (!GetParam()) {
      const char* driver = SDL_GetCurrentAudioDriver();
      ASSERT_NE(driver, nullptr) << "no audio device: " << SDL_GetError();
      ASSERT_EQ(std::string(driver), "disk");
    }
    host = std::make_unique<SpeakerHost>(*speaker);
    startServicesOn(*host);
  }
  void TearDown() override {
    stopServices();
    host.reset();
    speaker.reset();
  }

  std::unique_ptr<platform::ToneDevice> speaker;
  std::unique_ptr<SpeakerHost> host;
};

TEST_P(SpeakerSharing, TunesQueuedByTheGamePlayOutOnTheTickThread) {
  // Each call queues more than the ring holds, so the game waits for room
  // while the tick thread takes notes out.
  for (int i = 0; i < 4; ++i) {
    playMusic("MB T255 L64 O5 CDEFGABAGFEDCDEFGABAGFEDCDEFGABAGFEDC");
    EXPECT_GT(queuedNotes(0), 0);
  }
  // A foreground tune returns once all but its last note have started.
  playMusic("MF T255 L64 O3 CDE");
  EXPECT_LE(queuedNotes(0), 1);
  while (soundActive()) speaker->waitForTick();
  EXPECT_EQ(queuedNotes(0), 0);
  // The bell takes the timer over and gives it back.
  soundBell();
  EXPECT_FALSE(soundActive());
  playMusic("MF T255 L64 O4 C");
  while (soundActive()) speaker->waitForTick();
  EXPECT_EQ(queuedNotes(0), 0);
}

INSTANTIATE_TEST_SUITE_P(Speakers, SpeakerSharing, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Silent" : "Device"; });

}  // namespace
