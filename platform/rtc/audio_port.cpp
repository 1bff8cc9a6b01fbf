#include "rtc/audio_port.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace rtc {
namespace {
// Half a second of audio either way at most; beyond it the oldest is dropped.
constexpr std::size_t kMaxQueued = AudioPort::kSampleRate / 2;
}  // namespace

AudioPort::AudioPort() {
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
  m_playback = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  want.callback = &AudioPort::OnCapture;
  m_capture = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
  if (m_playback) SDL_PauseAudioDevice(m_playback, 0);
  if (m_capture) SDL_PauseAudioDevice(m_capture, 0);
}

AudioPort::~AudioPort() {
  if (m_playback) SDL_CloseAudioDevice(m_playback);
  if (m_capture) SDL_CloseAudioDevice(m_capture);
  if (m_sdlAudio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioPort::Play(const std::int16_t* samples, std::size_t count) {
  if (!m_playback) return;
  std::lock_guard<std::mutex> lock(m_mutex);
  m_toSpeaker.insert(m_toSpeaker.end(), samples, samples + count);
  while (m_toSpeaker.size() > kMaxQueued) m_toSpeaker.pop_front();
}

std::vector<std::int16_t> AudioPort::TakeFrame() {
  std::vector<std::int16_t> frame(kFrameSamples, 0);
  std::lock_guard<std::mutex> lock(m_mutex);
  const std::size_t n = std::min<std::size_t>(kFrameSamples, m_fromMicrophone.size());
  std::copy_n(m_fromMicrophone.begin(), n, frame.begin());
  m_fromMicrophone.erase(m_fromMicrophone.begin(), m_fromMicrophone.begin() + static_cast<std::ptrdiff_t>(n));
  return frame;
}

void AudioPort::OnPlayback(void* self, std::uint8_t* stream, int len) {
  auto* port = static_cast<AudioPort*>(self);
  auto* out = reinterpret_cast<std::int16_t*>(stream);
  const std::size_t want = static_cast<std::size_t>(len) / sizeof(std::int16_t);
  std::lock_guard<std::mutex> lock(port->m_mutex);
  const std::size_t n = std::min(want, port->m_toSpeaker.size());
  std::copy_n(port->m_toSpeaker.begin(), n, out);
  port->m_toSpeaker.erase(port->m_toSpeaker.begin(), port->m_toSpeaker.begin() + static_cast<std::ptrdiff_t>(n));
  std::fill(out + n, out + want, std::int16_t{0});
}

void AudioPort::OnCapture(void* self, std::uint8_t* stream, int len) {
  auto* port = static_cast<AudioPort*>(self);
  const auto* in = reinterpret_cast<const std::int16_t*>(stream);
  const std::size_t count = static_cast<std::size_t>(len) / sizeof(std::int16_t);
  std::lock_guard<std::mutex> lock(port->m_mutex);
  port->m_fromMicrophone.insert(port->m_fromMicrophone.end(), in, in + count);
  while (port->m_fromMicrophone.size() > kMaxQueued) port->m_fromMicrophone.pop_front();
}

}  // namespace rtc
