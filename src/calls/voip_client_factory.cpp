#include "calls/voip_client_factory.h"

#include <mutex>

namespace {
std::mutex g_factoryMutex;
RtcClientFactory g_factory;
}  // namespace

void SetRtcClientFactory(RtcClientFactory factory) {
  std::lock_guard<std::mutex> lock(g_factoryMutex);
  g_factory = std::move(factory);
}

std::unique_ptr<rtc::IRTCClient> CreateVoipRtcClient() {
  RtcClientFactory factory;
  {
    std::lock_guard<std::mutex> lock(g_factoryMutex);
    factory = g_factory;
  }
  return factory ? factory() : rtc::CreateRtcClient();
}
