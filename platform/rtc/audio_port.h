#pragma once

// AudioPort: the call's sound between the network and the device: 8 kHz
// mono 16-bit samples, a speaker fed from received audio and a microphone
// read for sending. Without a sound device (or when SDL cannot open one)
// the port plays nothing and captures silence; the call goes on.

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace rtc {

class AudioPort {
 public:
  static constexpr int kSampleRate = 8000;
  static constexpr int kFrameSamples = 160;  // 20 ms

  AudioPort();
  ~AudioPort();
  AudioPort(const AudioPort&) = delete;
  AudioPort& operator=(const AudioPort&) = delete;

  // Queues received samples for the speaker (bounded: the oldest go).
  void Play(const std::int16_t* samples, std::size_t count);
  // One frame from the microphone, silence where none was captured.
  std::vector<std::int16_t> TakeFrame();
  bool HasDevices() const { return m_playback != 0 || m_capture != 0; }

 private:
  static void OnPlayback(void* self, std::uint8_t* stream, int len);
  static void OnCapture(void* self, std::uint8_t* stream, int len);

  std::uint32_t m_playback = 0;
  std::uint32_t m_capture = 0;
  bool m_sdlAudio = false;
  std::mutex m_mutex;
  std::deque<std::int16_t> m_toSpeaker;
  std::deque<std::int16_t> m_fromMicrophone;
};

}  // namespace rtc
