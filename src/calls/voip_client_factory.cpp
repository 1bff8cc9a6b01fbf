/*
 * Creates RTC clients through a replaceable factory, copied under its lock and called after
 * release; an empty one means rtc::CreateRtcClient.
 */
#include "calls/voip_client_factory.h"

#include "core/guarded.h"

namespace {
Guarded<RtcClientFactory> g_factory;
}  // namespace

void SetRtcClientFactory(RtcClientFactory factory) { *g_factory.Lock() = std::move(factory); }

std::unique_ptr<rtc::IRTCClient> CreateVoipRtcClient() {
  const RtcClientFactory factory = *g_factory.Lock();
  return factory ? factory() : rtc::CreateRtcClient();
}
