#pragma once

// AudioPort: the phone's sound through the device: 8 kHz mono 16-bit
// samples. For a call, a speaker fed from received audio and a microphone
// read for sending; for the ring of an incoming call, the speaker only,
// playing a generated ring tone (two tones together, 1 s on, 2 s off)
// until the port goes. Without a sound device (or when SDL cannot open one)
// the port plays nothing and captures silence; the call goes on, and an
// incoming call is signalled by its prompt alone.

#include <cstdint>
#include <deque>
#include <vector>

#include "core/guarded.h"

namespace rtc {

class AudioPort {
 public:
  static constexpr int kSampleRate = 8000;
  static constexpr int kFrameSamples = 160;  // 20 ms

  enum class Use { kCall, kRing };
  static constexpr int kRingOnMs = 1000;
  static constexpr int kRingOffMs = 2000;

  explicit AudioPort(Use use = Use::kCall);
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
  // The ring tone's next samples (audio thread).
  void FillRing(std::int16_t* out, std::size_t count);
  static void OnCapture(void* self, std::uint8_t* stream, int len);

  std::uint32_t m_playback = 0;
  std::uint32_t m_capture = 0;
  bool m_sdlAudio = false;
  Use m_use = Use::kCall;
  std::uint64_t m_ringSample = 0;  // samples of the ring played so far
  struct Samples {
    std::deque<std::int16_t> toSpeaker;
    std::deque<std::int16_t> fromMicrophone;
  };
  Guarded<Samples> m_samples;
};

}  // namespace rtc
