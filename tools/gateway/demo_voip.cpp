/*
 * Answers the gateway's login and request callbacks and turns the two call packets into calls
 * placed by m_farEnd. Install starts the far end, then hangs Lookup and Handle on the gateway.
 * Offer stores a caller's name that a later ready packet picks up in Ready, while CallRequest
 * needs no offer first. m_mutex guards the server name and the offered caller; the fields Tick
 * uses have no lock, so Tick belongs to one thread.
 */
#include "demo_voip.h"

#include "catalogue.h"
#include "net/packet_types.h"

namespace gateway::demo {
namespace {

ScriptedReply Answer(const char* type, short field, const std::string& text) {
  // A packet that cannot be built becomes a default CPacket, so the caller still gets one reply.
  std::optional<CPacket> packet = BuildPacket(type, {{field, text}}, 0, nullptr);
  return {packet.value_or(CPacket()), ReplyId::kRequest};
}
ScriptedReply Ok(const std::string& text) { return Answer("PKT_OK", 1, text); }
ScriptedReply Error(const std::string& text) { return Answer("PKT_ERROR", 2, text); }

std::optional<std::string> DemoPassword(const std::string& user) {
  const DemoAccount* account = FindAccount(user);
  if (!account) return std::nullopt;
  return account->password;
}

}  // namespace

DemoVoip::DemoVoip(std::shared_ptr<DemoState> state) : m_state(std::move(state)), m_farEnd(&DemoPassword) {}

std::shared_ptr<DemoVoip> DemoVoip::Install(TcpGateway& gateway, std::shared_ptr<DemoState> state,
                                            std::uint16_t sipPort) {
  auto voip = std::make_shared<DemoVoip>(std::move(state));
  // Started before the handlers are set, so on failure the gateway keeps those it had. Each lambda
  // holds a shared_ptr, which keeps this object alive as long as the handler exists.
  if (!voip->m_farEnd.Start(sipPort)) return nullptr;
  gateway.SetAccountLookup([voip](const std::string& user) { return voip->Lookup(user); });
  gateway.SetRequestHandler([voip](const CPacket& request) { return voip->Handle(request); });
  return voip;
}

std::string DemoVoip::ServerList() const { return std::to_string(kServerId) + ":" + ServerName() + ";"; }

void DemoVoip::SetServerName(std::string name) {
  std::lock_guard lock(m_mutex);
  m_serverName = std::move(name);
}

std::string DemoVoip::ServerName() const {
  {
    // The inner block drops the lock before the far end is asked for its host.
    std::lock_guard lock(m_mutex);
    if (!m_serverName.empty()) return m_serverName;
  }
  return m_farEnd.Host();
}

std::optional<LoginAccount> DemoVoip::Lookup(const std::string& user) {
  std::optional<LoginAccount> account = m_state->Lookup(user);
  if (!account) return account;
  // The same reply with the SIP server list in its field 5.
  CPacket reply(account->loginOk.GetType(), nullptr);
  // Field 5 is left out of the copy and added anew below, so the list replaces an old one instead
  // of standing beside it.
  for (const auto& [number, field] : account->loginOk.GetFields()) {
    if (number != 5) reply.AddField(field);
  }
  if (auto servers = BuildPacket("PKT_LOGIN_OK", {{5, ServerList()}}, 0, nullptr)) {
    reply.AddField(servers->GetField(5));
  }
  account->loginOk = reply;
  return account;
}

std::vector<ScriptedReply> DemoVoip::Handle(const CPacket& request) {
  switch (request.GetType()) {
    case PKT_VOIP_CALL:
      return CallRequest(request);
    case PKT_VOIP_READY:
      return Ready(request);
    default:
      return m_state->Handle(request);
  }
}

bool DemoVoip::Offer(TcpGateway& gateway, const std::string& caller) {
  std::optional<CPacket> offer =
      BuildPacket("PKT_VOIP_INCOMING", {{1, caller}, {2, ""}, {3, kServerId}, {4, ServerName()}, {5, 2}}, 0, nullptr);
  if (!offer) return false;
  {
    // Stored before the offer is sent: the client's ready packet may be handled on another thread
    // before SendUnsolicited returns.
    std::lock_guard lock(m_mutex);
    m_offeredCaller = caller;
  }
  return gateway.SendUnsolicited(*offer);
}

// The client registered for the offered call: the caller's call goes out.
std::vector<ScriptedReply> DemoVoip::Ready(const CPacket& request) {
  std::string caller;
  {
    std::lock_guard lock(m_mutex);
    caller = m_offeredCaller;
  }
  const std::string user = m_state->CurrentUser();
  if (caller.empty()) return {Error("No call is waiting for you.")};
  // A SetServerName between the offer and this answer makes the client's name stale and ends here.
  if (request.GetField(3).GetString().ToUtf8() != ServerName()) return {Error("Unknown SIP server.")};
  if (!m_farEnd.Call(user, caller, kCallDelay)) return {Error("You are not registered for calls.")};
  return {Ok("")};
}

// First the terms, then, once confirmed, the call: the gateway calls the
// client on the callee's behalf.
std::vector<ScriptedReply> DemoVoip::CallRequest(const CPacket& request) {
  const std::string callee = request.GetField(2).GetString().ToUtf8();
  if (request.GetField(4).GetString().ToUtf8() != ServerName()) return {Error("Unknown SIP server.")};
  if (request.GetField(5).GetByte() == VOIP_CALL_FIRST_REQUEST) {
    return {Ok("Calls to " + callee + " over Wi-Fi are free on the demo gateway. Continue?")};
  }
  if (!m_farEnd.Call(m_state->CurrentUser(), callee, kCallDelay)) return {Error("You are not registered for calls.")};
  return {Ok("")};
}

void DemoVoip::Tick(TcpGateway& gateway, bool demoSignedIn, std::chrono::steady_clock::time_point now) {
  if (!gateway.Connected() || !demoSignedIn) {
    // Forgetting the number makes a new sign-in on the same connection start the wait again.
    m_connection = -1;
    return;
  }
  if (gateway.Connections() != m_connection) {
    m_connection = gateway.Connections();
    m_signedInAt = now;
    m_offered = false;
    return;
  }
  // Signed in at second 0, the offer goes out at the first tick from second 8 on. A failed Offer
  // leaves m_offered false, so the next tick tries again.
  if (!m_offered && now - m_signedInAt >= kOfferAfter) m_offered = Offer(gateway, kDemoCaller);
}

}  // namespace gateway::demo
