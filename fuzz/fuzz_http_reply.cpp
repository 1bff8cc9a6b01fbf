// The replies of HTTP mode, through the real transport: a started CTransport
// in HTTP mode whose HTTP link is scripted from the input, so its own send
// thread runs its own exchange loop (the reply body cut into packets, a
// packet kept from one exchange to the next, the refused-reply check, the
// routing and the control packets, the login answer it queues) and posts
// what it routes. The harness then does what the windows do: it drains its
// message queue and takes every packet it was told about. Nothing may
// crash or hang, and afterwards no packet may be left in the incoming queue.
//
// One transport serves the whole run, with its threads and buffers: one per
// input would start three threads and take about 280 KB of buffers each
// time, and ASan's quarantine keeps every freed block, so the run grew
// towards its memory limit. Between inputs the harness ends the HTTP
// session the way the transport ends one itself: an exchange whose reply
// fails at its first read drops the packet kept for the next exchange, the
// session id and the logged-in state. With the dispatch count seeded back
// (the next request gets id 1), every input meets the same transport, and
// a saved input does alone what it did in the run.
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
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "core/device_root.h"
#include "core/message.h"
#include "core/window.h"
#include "inet/connmgr.h"
#include "net/packet_types.h"
#include "net/transport.h"
#include "net/transport_messages.h"
#include "support/scratch_folder.h"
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

class Harness {
 public:
  Harness() {
    // The debug log, which records every lost session, goes to a scratch
    // folder and not to the user's device root.
    m_root = fuzz_support::ScratchFolder("zintu-fuzz-http-reply");
    device_root::SetRoot(m_root);
    m_main = CreateWindowEx(0, nullptr, u"main", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    m_notify = CreateWindowEx(0, nullptr, u"notify", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    m_screen = CreateWindowEx(0, nullptr, u"screen", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    m_transport.SetHttpLink(&m_link);
    if (!m_transport.Init()) std::abort();
    m_transport.SetMainWindow(m_main);
    m_transport.SetNotifyWindow(m_notify);
    m_transport.SetMode(TRANSPORT_HTTP);
    m_transport.SetHttpHost(u"gw.test");
    m_transport.SetLoginPassword(u"pass");
    if (!m_transport.EstablishConnection()) std::abort();
    EndSession();  // the first input starts where every later one does
  }

  void Run(const std::vector<Exchange>& exchanges) {
    std::vector<test_support::ScriptedReply> replies;
    for (const Exchange& e : exchanges) replies.push_back(e.reply);
    m_link.Script(std::move(replies));
    for (const Exchange& e : exchanges) {
      if (!m_transport.SendPacket(CPacket(e.type, m_screen))) break;
      // The exchange (and any login answer it queued) is over when nothing
      // waits or is on its way; each answer past the script fails to open.
      WaitUntilSent();
      Drain(m_transport);
    }
    // Every packet queued was announced before the exchange ended, and taken.
    if (m_transport.IncomingCount() != 0) std::abort();
    EndSession();
  }

 private:
  // The send thread's loop wait and the receive thread's wait for a socket
  // (HTTP mode opens none); the download thread waits without a deadline.
  static constexpr std::size_t kIdleTimedWaits = 2;

  void WaitUntilSent() {
    // The harness sleeps between looks rather than spinning: a spin takes
    // the processor the send thread runs the exchange on. It takes what it
    // is told of meanwhile, as the UI thread does: an exchange whose
    // packets fill the incoming queue waits for room.
    while (m_transport.IsSending()) {
      Drain(m_transport);
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  }

  // Ends the session with a failed exchange, then waits until the send
  // thread is back in its loop wait (it counts the dispatch after the
  // exchange ends) before the count is seeded, so no count comes after.
  void EndSession() {
    m_link.Clear();  // replies the input scripted and no request took
    test_support::ScriptedReply fails;
    fails.failsAtEnd = true;
    m_link.Script({fails});
    if (!m_transport.SendPacket(CPacket(PKT_GET_HELP, m_screen))) std::abort();
    WaitUntilSent();
    if (!m_clock->AwaitTimedWaiters(kIdleTimedWaits, 10'000)) std::abort();
    m_transport.SeedDispatchCount(0);
    m_link.Clear();
    Drain(m_transport);
    if (m_transport.IncomingCount() != 0 || m_transport.IsLoggedIn() || !m_transport.GetSessionId().IsEmpty()) {
      std::abort();
    }
    // The log would grow by a line or two with every input. It is emptied,
    // not removed: a missing file is looked for through the whole folder.
    std::error_code ec;
    std::filesystem::resize_file(m_root / "bugfile.txt", 0, ec);
  }

  core::ScopedVirtualClock m_clock;  // no idle poll on its own
  std::filesystem::path m_root;
  HWND m_main = nullptr;
  HWND m_notify = nullptr;
  HWND m_screen = nullptr;
  test_support::ScriptedHttpLink m_link;
  CTransport m_transport;  // after the link it uses
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Harness* harness = new Harness();  // the transport and its threads live for the run
  const std::vector<Exchange> exchanges = Read(data, size);
  if (!exchanges.empty()) harness->Run(exchanges);
  return 0;
}
