#pragma once

// The sound library's own messages. SDL opens the sound device through
// ALSA's library where that is its back end, and the library writes every
// complaint straight to stderr: on a machine without a sound device, eight
// lines for each device opened (no card 0, no "default" device), while the
// port goes on silently as it should. Routed, they go to a sink of the
// program's choice instead (none: they are dropped).

namespace rtc {

// Takes one message, without a line end. Called on whichever thread opens
// a sound device.
using AudioMessageSink = void (*)(const char* line);

// The sink for the messages routed from now on (null: dropped).
void SetAudioMessageSink(AudioMessageSink sink);

// Installs the routing in ALSA's library once per process, when that
// library is on the machine (nothing otherwise: then SDL does not use it
// either). AudioPort calls it before it opens a device.
void RouteAudioMessages();

}  // namespace rtc
