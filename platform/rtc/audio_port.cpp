/*
 * Connects SDL's audio callbacks, which run on SDL's own threads, to the rest of the program
 * through two sample queues under one lock. Play fills the speaker queue and OnPlayback drains it;
 * OnCapture fills the microphone queue and TakeFrame drains it. Neither side waits for samples: a
 * short queue is made up with zeros and a long one loses its oldest. In ring use OnPlayback leaves
 * the queues alone and has FillRing compute the tone.
 */
#include "rtc/audio_port.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "rtc/audio_messages.h"

namespace rtc {
namespace {
// Half a second of audio either way at most; beyond it the oldest is dropped.
constexpr std::size_t kMaxQueued = AudioPort::kSampleRate / 2;
// The ring: 440 Hz and 480 Hz together, at about a quarter of full scale.
constexpr double kRingLowHz = 440.0;
constexpr double kRingHighHz = 480.0;
constexpr double kRingAmplitude = 4000.0;
constexpr double kPi = 3.14159265358979323846;
}  // namespace

AudioPort::AudioPort(Use use) : m_use(use) {
  // Where there is no sound device, ALSA's complaints would fill the
  // terminal: they go to the program's sink instead.
  RouteAudioMessages();
  m_sdlAudio = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  if (!m_sdlAudio) return;
  SDL_AudioSpec want;
  std::memset(&want, 0, sizeof(want));
  want.freq = kSampleRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kFrameSamples;
  want.userdata = this;
  SDL_AudioSpec have;
  want.callback = &AudioPort::OnPlayback;
  // With 0 for the allowed changes SDL converts to the format asked for, so the callbacks can
  // count on 16-bit mono at 8000 Hz and `have` need not be read.
  m_playback = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (m_use == Use::kCall) {
    want.callback = &AudioPort::OnCapture;
    m_capture = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
  }
  if (m_playback) SDL_PauseAudioDevice(m_playback, 0);
  if (m_capture) SDL_PauseAudioDevice(m_capture, 0);
}

AudioPort::~AudioPort() {
  // The callbacks hold a raw pointer to this object, so the devices are closed before its queues
  // are destroyed.
  if (m_playback) SDL_CloseAudioDevice(m_playback);
  if (m_capture) SDL_CloseAudioDevice(m_capture);
  if (m_sdlAudio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioPort::Play(const std::int16_t* samples, std::size_t count) {
  if (!m_playback) return;
  auto queued = m_samples.Lock();
  queued->toSpeaker.insert(queued->toSpeaker.end(), samples, samples + count);
  while (queued->toSpeaker.size() > kMaxQueued) queued->toSpeaker.pop_front();
}

std::vector<std::int16_t> AudioPort::TakeFrame() {
  // The frame starts as zeros: with 100 samples queued it holds those 100 and then 60 zeros.
  std::vector<std::int16_t> frame(kFrameSamples, 0);
  auto queued = m_samples.Lock();
  std::deque<std::int16_t>& from = queued->fromMicrophone;
  const std::size_t n = std::min<std::size_t>(kFrameSamples, from.size());
  std::copy_n(from.begin(), n, frame.begin());
  from.erase(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(n));
  return frame;
}

void AudioPort::FillRing(std::int16_t* out, std::size_t count) {
  constexpr std::uint64_t kOn = static_cast<std::uint64_t>(kSampleRate) * kRingOnMs / 1000;
  constexpr std::uint64_t kCycle = kOn + static_cast<std::uint64_t>(kSampleRate) * kRingOffMs / 1000;
  for (std::size_t i = 0; i < count; ++i, ++m_ringSample) {
    // At 8000 Hz kOn is 8000 and kCycle 24000: sample 30000 is at 6000 in its cycle and sounds,
    // sample 10000 is silent.
    const std::uint64_t inCycle = m_ringSample % kCycle;
    if (inCycle >= kOn) {
      out[i] = 0;
      continue;
    }
    // Time restarts with each cycle and both tones complete whole periods in the one second on, so
    // the sound starts and stops near zero, without a click.
    const double t = static_cast<double>(inCycle) / kSampleRate;
    const double value = std::sin(2 * kPi * kRingLowHz * t) + std::sin(2 * kPi * kRingHighHz * t);
    // Two sines add up to 2 at most, so halving keeps the peak within 4000.
    out[i] = static_cast<std::int16_t>(value * kRingAmplitude / 2);
  }
}

void AudioPort::OnPlayback(void* self, std::uint8_t* stream, int len) {
  auto* port = static_cast<AudioPort*>(self);
  auto* out = reinterpret_cast<std::int16_t*>(stream);
  const std::size_t want = static_cast<std::size_t>(len) / sizeof(std::int16_t);
  if (port->m_use == Use::kRing) {
    port->FillRing(out, want);
    return;
  }
  auto queued = port->m_samples.Lock();
  std::deque<std::int16_t>& to = queued->toSpeaker;
  const std::size_t n = std::min(want, to.size());
  std::copy_n(to.begin(), n, out);
  to.erase(to.begin(), to.begin() + static_cast<std::ptrdiff_t>(n));
  // SDL does not clear the buffer beforehand, so what the queue cannot fill is written as silence.
  std::fill(out + n, out + want, std::int16_t{0});
}

void AudioPort::OnCapture(void* self, std::uint8_t* stream, int len) {
  auto* port = static_cast<AudioPort*>(self);
  const auto* in = reinterpret_cast<const std::int16_t*>(stream);
  const std::size_t count = static_cast<std::size_t>(len) / sizeof(std::int16_t);
  auto queued = port->m_samples.Lock();
  std::deque<std::int16_t>& from = queued->fromMicrophone;
  from.insert(from.end(), in, in + count);
  while (from.size() > kMaxQueued) from.pop_front();
}

}  // namespace rtc
