#pragma once

// The gateway program's console: one command per line, read from its
// standard input, so a person trying the client can make the gateway send
// what it sends on its own (alerts, presence, messages, an ended session...).
//
//   PKT_ALERT 1=1 2="Maintenance at noon"   any packet to the client, as
//                                           BuildPacketFromText reads it
//   close                                   drops the client's connection
//   help                                    lists the commands
//
// Empty lines and lines starting with '#' are ignored.

#include <string>
#include <string_view>

namespace gateway {

class TcpGateway;

// Runs one console line against the gateway; returns what to print (empty
// for a line that does nothing).
std::string RunConsoleCommand(TcpGateway& gateway, std::string_view line);

}  // namespace gateway
