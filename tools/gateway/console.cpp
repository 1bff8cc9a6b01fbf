/*
 * Turns one console line into an action on the gateway. The line is trimmed and checked against
 * the built-in words; anything else is parsed into a packet and sent to the client, and the
 * returned text tells the outcome.
 */
#include "console.h"

#include <optional>

#include "catalogue.h"
#include "tcp_gateway.h"

namespace gateway {

namespace {

std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  // A blank line has to end here, since substr throws when it starts at npos.
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

constexpr const char* kHelp =
    "commands:\n"
    "  PKT_<NAME> <field>=<value> ...   send a packet to the client\n"
    "      values: 42, \"text\" (\\\" and \\\\ escape), hex:00ff\n"
    "      e.g. PKT_ALERT 1=1 2=\"Maintenance at noon\"\n"
    "           PKT_IM_STATUS 1=4 2=2 3=\"Signed in elsewhere\"\n"
    "           PKT_PRESENCE 1=101 2=4\n"
    "           PKT_SESSION_ENDED\n"
    "  close                            drop the client's connection\n"
    "  help                             this list";

}  // namespace

std::string RunConsoleCommand(TcpGateway& gateway, std::string_view line) {
  line = Trim(line);
  if (line.empty() || line.front() == '#') return {};
  if (line == "help") return kHelp;
  if (line == "close") {
    gateway.CloseConnection();
    return "connection closed";
  }
  std::string error;
  const std::optional<CPacket> packet = BuildPacketFromText(line, 0, &error);
  if (!packet) return "not sent: " + error;
  // Described before sending because both outcomes print it; kToClient picks the client-side
  // widths for PKT_MESSAGE, which has an entry for each direction.
  const std::string described = Decode(*packet, Direction::kToClient).ToString();
  if (!gateway.SendUnsolicited(*packet)) return "not sent (no client connected): " + described;
  return "sent " + described;
}

}  // namespace gateway
