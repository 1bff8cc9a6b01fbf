// Unsolicited packets end to end: the bytes are cut into packets as the
// receive thread does, routed by the transport (TCP or HTTP routing) to the
// main window, and handled by the main dialog's dispatcher, with or without
// the contact list screen open. Whatever the gateway sends, nothing
// crashes, the session's kept rows stay within their caps, and the incoming
// queue stays within its bounds.
//
// Input: a mode byte (bit 0: HTTP routing; bit 1: a contact list screen is
// open), then the packet stream.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/main_dlg.h"
#include "core/clock.h"
#include "core/device_root.h"
#include "core/message.h"
#include "core/platform_reset.h"
#include "core/window.h"
#include "net/packet_stream.h"
#include "registry/registry_admin.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "ui/app_messages.h"

namespace {

// Takes the rows forwarded to it, as the contact list screen does.
class ContactsStandIn : public CWnd {
 public:
  explicit ContactsStandIn(HWND main) : main_(main) {
    CWnd::CreateEx(0, nullptr, u"contacts", WS_POPUP, 0, 0, 10, 10, nullptr, 0);
  }
  ~ContactsStandIn() override {
    if (m_hWnd) DestroyWindow();
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_PACKET_ARRIVED) {
      std::vector<CPacket> rows;
      GetTransport()->TakePackets(main_, static_cast<short>(wParam), static_cast<short>(LOWORD(lParam)), rows);
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }

 private:
  HWND main_;
};

struct World {
  std::unique_ptr<core::ScopedVirtualClock> clock;
  std::unique_ptr<CMainDlg> main;
  World() {
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "zintu-fuzz-dispatcher";
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    device_root::SetRoot(root);
    core::ResetPlatformForTests();
    res::RegisterAppResources();
    clock = std::make_unique<core::ScopedVirtualClock>();  // timers fire only if advanced: never
    main = std::make_unique<CMainDlg>();
    if (!main->Create(IDD_MAIN, nullptr)) std::abort();
    main->KillTimer(CMainDlg::kTimerSplash);
    // Small bounds, so the inputs reach them.
    main->Session().Transport().SetIncomingLimits(64, 64 * 1024);
  }
};

void Pump() {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static World* world = new World();  // the platform and the dialog live for the run
  if (size < 1) return 0;
  CMainDlg& main = *world->main;
  const bool http = (data[0] & 1) != 0;
  std::unique_ptr<ContactsStandIn> contacts;
  if (data[0] & 2) {
    contacts = std::make_unique<ContactsStandIn>(main.GetSafeHwnd());
    main.Session().SetContactsWindow(contacts->GetSafeHwnd());
  }

  CPacketStream stream;
  stream.Append(data + 1, size - 1);
  for (int packets = 0; packets < 512; ++packets) {
    CPacket packet;
    if (stream.Next(packet) != CPacketStream::Result::kPacket) break;
    if (http) {
      main.Session().Transport().RouteHttpPacket(packet);
    } else {
      main.Session().Transport().RouteTcpPacket(packet);
    }
    if (main.Session().Transport().IncomingCount() > 64) std::abort();
  }
  Pump();

  CSession& session = main.Session();
  if (session.ContactRequests().Size() > CSession::kMaxPendingContactRequests ||
      session.ReceivedFiles().Size() > CSession::kMaxReceivedFiles ||
      session.ServerMenuEntries().size() > CSession::kMaxServerMenuEntries) {
    std::abort();
  }

  // Back to a fresh session for the next input.
  main.Session().SetContactsWindow(nullptr);
  contacts.reset();
  for (int tick = 0; tick < 3; ++tick) main.Session().Transport().AgeIncomingPackets();
  main.ResetSession();
  RegistryWipe();
  Pump();
  return 0;
}
