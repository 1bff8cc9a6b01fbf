#include "build_config.h"

#ifndef ZINTU_GATEWAY_HOST
#define ZINTU_GATEWAY_HOST "localhost"
#endif

#define ZINTU_WIDEN2(x) u##x
#define ZINTU_WIDEN(x) ZINTU_WIDEN2(x)

namespace build_config {

const char16_t* DefaultGatewayHost() { return ZINTU_WIDEN(ZINTU_GATEWAY_HOST); }

}  // namespace build_config
