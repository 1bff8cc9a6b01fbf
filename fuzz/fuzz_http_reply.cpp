// The replies of HTTP mode, through the real transport: a started CTransport
// in HTTP mode whose HTTP link is scripted from the input, so its own send
// thread runs its own exchange loop (the reply body cut into packets, a
// packet kept from one exchange to the next, the refused-reply check, the
// routing and the control packets, the login answer it queues) and posts
// what it routes. The harness then does what the windows do: it drains its
// message queue and takes every packet it was told about. Nothing may
// crash or hang, and afterwards no packet may be left in the incoming queue.
//
// Input: a count byte (1 to 4 exchanges, low two bits), then per exchange a
// flags byte (1 no connection, 2 not sent, 4 status other than 200, 8 the
// read after the body fails, 16 the request is a login), a chunk count
// (low three bits), and per chunk a 2-byte length and that many body bytes
// (each chunk is one read).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "core/message.h"
#include "core/window.h"
#include "inet/connmgr.h"
#include "net/packet_types.h"
#include "net/transport.h"
#include "net/transport_messages.h"
#include "support/scripted_http_link.h"

namespace {

struct Exchange {
  test_support::ScriptedReply reply;
  short type = PKT_GET_HELP;
};

std::vector<Exchange> Read(const std::uint8_t* data, std::size_t size) {
  std::vector<Exchange> out;
  if (size < 1) return out;
  const std::size_t count = 1 + (data[0] & 3);
  std::size_t pos = 1;
  while (out.size() < count && pos + 2 <= size) {
    Exchange e;
    const std::uint8_t flags = data[pos];
    const std::size_t chunks = data[pos + 1] & 7;
    pos += 2;
    e.reply.opens = !(flags & 1);
    e.reply.sends = !(flags & 2);
    e.reply.ok = !(flags & 4);
    e.reply.failsAtEnd = (flags & 8) != 0;
    if (flags & 16) e.type = PKT_LOGIN;
    for (std::size_t c = 0; c < chunks && pos + 2 <= size; ++c) {
      std::size_t n = (static_cast<std::size_t>(data[pos]) << 8) | data[pos + 1];
      pos += 2;
      if (n > size - pos) n = size - pos;
      e.reply.chunks.emplace_back(reinterpret_cast<const char*>(data + pos), n);
      pos += n;
    }
    out.push_back(std::move(e));
  }
  return out;
}

// Pumps this thread's messages, taking every packet a window was told about.
void Drain(CTransport& transport) {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_PACKET_ARRIVED) {
      std::vector<CPacket> taken;
      transport.TakePackets(m.hwnd, static_cast<short>(m.wParam), static_cast<short>(LOWORD(m.lParam)), taken);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static core::ScopedVirtualClock* clock = new core::ScopedVirtualClock();  // no idle poll on its own
  static const HWND main = CreateWindowEx(0, nullptr, u"main", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  static const HWND notify = CreateWindowEx(0, nullptr, u"notify", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  static const HWND screen = CreateWindowEx(0, nullptr, u"screen", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  (void)clock;

  const std::vector<Exchange> exchanges = Read(data, size);
  if (exchanges.empty()) return 0;
  test_support::ScriptedHttpLink link;
  std::vector<test_support::ScriptedReply> replies;
  for (const Exchange& e : exchanges) replies.push_back(e.reply);
  link.Script(replies);

  CTransport transport;
  transport.SetHttpLink(&link);
  if (!transport.Init()) std::abort();
  transport.SetMainWindow(main);
  transport.SetNotifyWindow(notify);
  transport.SetMode(TRANSPORT_HTTP);
  transport.SetHttpHost(u"gw.test");
  transport.SetLoginPassword(u"pass");
  if (!transport.EstablishConnection()) std::abort();
  for (const Exchange& e : exchanges) {
    if (!transport.SendPacket(CPacket(e.type, screen))) break;
    // The exchange (and any login answer it queued) is over when nothing
    // waits or is on its way; each answer past the script fails to open.
    // The harness sleeps between looks rather than spinning: a spin takes
    // the processor the send thread runs the exchange on.
    while (transport.IsSending()) std::this_thread::sleep_for(std::chrono::microseconds(50));
    Drain(transport);
  }
  // Every packet queued was announced before the exchange ended, and taken.
  if (transport.IncomingCount() != 0) std::abort();
  transport.Shutdown();
  Drain(transport);
  return 0;
}
