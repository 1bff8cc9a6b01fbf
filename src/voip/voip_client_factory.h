#pragma once

// Where the main dialog's VoIP engine gets its RTC client: the real one over
// the SIP stack, unless a test installed a scripted one.

#include <functional>
#include <memory>

#include "rtc/rtc_client.h"

using RtcClientFactory = std::function<std::unique_ptr<rtc::IRTCClient>()>;

// Null restores the real client.
void SetRtcClientFactory(RtcClientFactory factory);
std::unique_ptr<rtc::IRTCClient> CreateVoipRtcClient();
