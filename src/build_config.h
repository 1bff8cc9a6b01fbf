#pragma once

// Values fixed when the client is built (CMake cache values).
namespace build_config {

// Host name of the service's gateway used until the registry names another.
const char16_t* DefaultGatewayHost();

}  // namespace build_config
