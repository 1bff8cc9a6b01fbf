// The audio port's ring: a tone that SDL's disk driver (which keeps time)
// writes to a file, and silence without a sound device, whose complaints
// stay off the terminal.

#include <gtest/gtest.h>

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "rtc/audio_messages.h"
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
    unsetenv("AUDIODEV");
    rtc::SetAudioMessageSink(nullptr);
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

std::vector<std::string> g_audioMessages;
void KeepAudioMessage(const char* line) { g_audioMessages.emplace_back(line); }

// ALSA's library complains on stderr about a device it cannot open (on a
// machine without sound: every device). Those lines go to the program's
// sink instead; the port is silent, as without any device.
TEST_F(AudioPortRing, TheSoundLibrarysComplaintsGoToTheSinkNotTheTerminal) {
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  setenv("AUDIODEV", "no-such-pcm", 1);  // a device ALSA does not know, sound card or not
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) GTEST_SKIP() << "no ALSA on this machine: " << SDL_GetError();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  g_audioMessages.clear();
  rtc::SetAudioMessageSink(&KeepAudioMessage);
  const std::filesystem::path err = dir_ / "stderr.txt";
  std::fflush(stderr);
  const int saved = ::dup(2);
  const int file = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(file, 0);
  ::dup2(file, 2);
  ::close(file);
  bool devices = true;
  {
    rtc::AudioPort ring(rtc::AudioPort::Use::kRing);
    devices = ring.HasDevices();
  }
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  EXPECT_FALSE(devices);
  std::ifstream in(err);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written.find("ALSA"), std::string::npos) << written;
  ASSERT_FALSE(g_audioMessages.empty());
  bool named = false;
  for (const std::string& m : g_audioMessages) named = named || m.find("no-such-pcm") != std::string::npos;
  EXPECT_TRUE(named) << g_audioMessages.front();
}

}  // namespace
