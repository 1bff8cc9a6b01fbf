#include "rtc/audio_messages.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace rtc {
namespace {

std::atomic<AudioMessageSink> g_sink{nullptr};

// ALSA's handler type and setter (alsa/error.h), looked up at run time so
// that the program needs neither ALSA's headers nor its library.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler handler);

void OnAlsaMessage(const char* file, int line, const char* function, int err, const char* fmt, ...) {
  if (!g_sink.load() || !fmt) return;
  char text[512];
  int used = std::snprintf(text, sizeof text, "ALSA %s:%d:(%s) ", file ? file : "?", line, function ? function : "?");
  if (used < 0 || used >= static_cast<int>(sizeof text)) used = 0;
  va_list args;
  va_start(args, fmt);
  const int more = std::vsnprintf(text + used, sizeof text - static_cast<std::size_t>(used), fmt, args);
  va_end(args);
  if (more > 0) used = std::min<int>(used + more, static_cast<int>(sizeof text) - 1);
  if (err != 0) std::snprintf(text + used, sizeof text - static_cast<std::size_t>(used), " (error %d)", err);
  if (AudioMessageSink sink = g_sink.load()) sink(text);
}

}  // namespace

void SetAudioMessageSink(AudioMessageSink sink) { g_sink.store(sink); }

void RouteAudioMessages() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The same library SDL loads: one copy per process, so the handler set
    // here is the one SDL's calls meet. It stays loaded for the handler.
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa) return;
    auto set = reinterpret_cast<AlsaSetErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (set) set(&OnAlsaMessage);
  });
}

}  // namespace rtc
