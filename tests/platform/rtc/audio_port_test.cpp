// The audio port's ring: a tone that SDL's disk driver (which keeps time)
// writes to a file, and silence without a sound device.

#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "rtc/audio_port.h"

namespace {

class AudioPortRing : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("ring_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_AUDIODRIVER");
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::filesystem::path dir_;
};

TEST_F(AudioPortRing, PlaysARingToneThroughTheSoundDevice) {
  const std::filesystem::path out = dir_ / "speaker.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
  {
    rtc::AudioPort ring(rtc::AudioPort::Use::kRing);
    ASSERT_TRUE(ring.HasDevices()) << SDL_GetError();
    // Half a second of the tone, however long the device takes to write it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::error_code error;
    while (std::filesystem::file_size(out, error) < rtc::AudioPort::kSampleRate &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  std::ifstream file(out, std::ios::binary);
  std::vector<std::int16_t> samples(rtc::AudioPort::kSampleRate / 2);
  file.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 2));
  ASSERT_EQ(file.gcount(), static_cast<std::streamsize>(samples.size() * 2));
  int loud = 0;
  int crossings = 0;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    if (std::abs(samples[i]) > 1000) ++loud;
    if ((samples[i - 1] < 0) != (samples[i] < 0)) ++crossings;
  }
  EXPECT_GT(loud, static_cast<int>(samples.size()) / 4);
  // 440 Hz and 480 Hz together: some 460 crossings a second each way.
  EXPECT_GT(crossings, 300);
  EXPECT_LT(crossings, 700);
}

TEST_F(AudioPortRing, WithoutASoundDeviceTheRingIsSilentAndHarmless) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  rtc::AudioPort ring(rtc::AudioPort::Use::kRing);
  EXPECT_FALSE(ring.HasDevices());
  ring.Play(nullptr, 0);
}

}  // namespace
