// Unsolicited packets end to end: the bytes are cut into packets as the
// receive thread does, routed by the transport (TCP or HTTP routing) to the
// main window, and handled by the main dialog's dispatcher, with or without
// the contact list screen open (the real screen: its presence, chat routing
// and group chat handling run, with real chat views). Whatever the gateway
// sends, nothing crashes, the session's kept rows stay within their caps,
// the incoming queue stays within its bounds, and the screen's tabs and
// chats stay in step.
//
// Input: a mode byte (bit 0: HTTP routing; bits 1 and 2 both set: a contact
// list screen is open), then the packet stream. The screen is made and
// destroyed for each input that opens it, which costs many times the rest
// of an input, so a quarter of the inputs open it rather than a half.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "afx/cdc.h"
#include "afx/cwnd.h"
#include "app/main_dlg.h"
#include "contacts/contacts_dlg.h"
#include "core/clock.h"
#include "core/device_root.h"
#include "core/event_source.h"
#include "core/message.h"
#include "core/platform_reset.h"
#include "core/window.h"
#include "net/packet_stream.h"
#include "registry/registry_admin.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "shell/menu_bar.h"
#include "support/scratch_folder.h"
#include "ui/app_messages.h"
#include "ui/form_layout.h"

namespace {

// The thread's wake mechanism while the fuzzer runs: a box the dispatcher
// opens (an alert, an IM gateway notice) runs a modal loop, which waits here
// once its queue is empty; the box is then closed as Back would, so every
// input ends.
class BoxCloser : public core::EventSource {
 public:
  void Wait(std::uint64_t) override {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cv.wait_for(lock, std::chrono::milliseconds(1), [this] { return m_woken; });
    m_woken = false;
  }
  void Wake() override {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_woken = true;
    }
    m_cv.notify_one();
  }
  void OnIdle() override {
    // Only a box's modal loop waits on this thread (the input's own pump
    // peeks); the main dialog and the contact list screen stay open.
    HWND box = ::GetActiveWindow();
    if (box && box != main && !IsScreen(box)) ::PostMessage(box, WM_COMMAND, IDCANCEL, 0);
  }
  HWND main = nullptr;
  HWND screen = nullptr;

 private:
  std::mutex m_mutex;
  bool IsScreen(HWND window) const { return screen && window == screen; }

  std::condition_variable m_cv;
  bool m_woken = false;
};

struct World {
  std::unique_ptr<core::ScopedVirtualClock> clock;
  std::unique_ptr<CMainDlg> main;
  BoxCloser closer;
  World() {
    const std::filesystem::path root = fuzz_support::ScratchFolder("zintu-fuzz-dispatcher");
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    device_root::SetRoot(root);
    core::ResetPlatformForTests();
    res::RegisterAppResources();
    clock = std::make_unique<core::ScopedVirtualClock>();  // timers fire only if advanced: never
    main = std::make_unique<CMainDlg>();
    if (!main->Create(IDD_MAIN, nullptr)) std::abort();
    main->KillTimer(CMainDlg::kTimerSplash);
    closer.main = main->GetSafeHwnd();
    core::SetThreadEventSource(&closer);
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
  // The real contact list screen, with its own chat views: forwarded
  // presence, messages and group chat openings reach its handlers.
  std::unique_ptr<CContactsDlg> contacts;
  if ((data[0] & 6) == 6) {
    contacts = std::make_unique<CContactsDlg>(&main);
    if (!contacts->Create(IDD_CONTACTS, &main)) std::abort();
    world->closer.screen = contacts->GetSafeHwnd();
    Pump();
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

  // A tab and its chat are made and closed together: chat id i is tab i.
  if (contacts && contacts->m_hWnd && contacts->GetTabBar()->GetCount() - 1 != contacts->GetChats().GetCount()) {
    std::abort();
  }

  CSession& session = main.Session();
  if (session.ContactRequests().Size() > CSession::kMaxPendingContactRequests ||
      session.ReceivedFiles().Size() > CSession::kMaxReceivedFiles ||
      session.ServerMenuEntries().size() > CSession::kMaxServerMenuEntries) {
    std::abort();
  }

  // Back to a fresh session for the next input.
  world->closer.screen = nullptr;
  if (contacts && contacts->m_hWnd) {
    contacts->DestroyWindow();
  }
  contacts.reset();
  main.Session().SetContactsWindow(nullptr);
  for (int tick = 0; tick < 3; ++tick) main.Session().Transport().AgeIncomingPackets();
  main.ResetSession();
  RegistryWipe();
  Pump();
  // The thread would free the class layer's temporary wrappers when idle;
  // this pump never idles. Freed here, an input frees all it took, and
  // libFuzzer neither runs it again nor checks the whole heap for leaks.
  CDC::DeleteTempMap();
  CGdiObject::DeleteTempMap();
  CWnd::DeleteTempMap();
  return 0;
}
