// Unsolicited packets end to end: the bytes are cut into packets as the
// receive thread does, routed by the transport (TCP or HTTP routing) to the
// main window, and handled by the main dialog's dispatcher, with or without
// the contact list screen open (the real screen: its presence, chat routing
// and group chat handling run, with real chat views). Whatever the gateway
// sends, nothing crashes, the session's kept rows stay within their caps,
// the incoming queue stays within its bounds, and the screen's tabs and
// chats stay in step.
//
// Input: a mode byte (bit 0: HTTP routing; bit 1: a contact list screen is
// open), then the packet stream.
//
// Like the main dialog, the screen is made once and kept: making it (its
// pictures, its tree, its first paint) costs many times the rest of an
// input. After each input it is brought back to a new screen's state the
// way the client gets there: every chat is closed as the chat menu's Close
// Chat closes it, the screen closes as it does when the session ends, and
// its tree is built again from the emptied contact store with the chat
// rooms item selected. An input that opens it puts it back where a new
// screen puts itself (the main dialog's screens, the session's contact
// list window) and shows it.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FUZZ_DISPATCHER_LSAN 1
#endif
#elif defined(__SANITIZE_ADDRESS__)
#define FUZZ_DISPATCHER_LSAN 1
#endif
#ifdef FUZZ_DISPATCHER_LSAN
#include <sanitizer/lsan_interface.h>
#endif

#include "afx/cdc.h"
#include "afx/cwnd.h"
#include "app/main_dlg.h"
#include "contacts/contacts_dlg.h"
#include "contacts/contacts_launch.h"
#include "core/clock.h"
#include "core/device_root.h"
#include "core/event_source.h"
#include "core/message.h"
#include "core/platform_reset.h"
#include "core/window.h"
#include "gdi/gdi.h"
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

// fontconfig loses a few bytes while it reads its configuration, once per
// process, when the first character the bundled face lacks is measured.
// Read here, with the leak checker told to ignore it: libFuzzer checks the
// heap whenever an input (run twice) ends with more blocks than it began,
// which the screen kept between inputs allows once its tree or chats reach
// a size not seen before.
void StartFontFallback() {
#ifdef FUZZ_DISPATCHER_LSAN
  __lsan::ScopedDisabler outsideTheChecks;
#endif
  HDC dc = ::CreateCompatibleDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
  SIZE size{};
  ::GetTextExtentPoint32(dc, u"\u4e00", 1, &size);
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
}

void Pump() {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
}

struct World {
  std::unique_ptr<core::ScopedVirtualClock> clock;
  std::unique_ptr<CMainDlg> main;
  // The contact list screen, hidden between the inputs that open it.
  std::unique_ptr<CContactsDlg> screen;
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
    StartFontFallback();
    MakeScreen();
    CloseScreen();
    main->ResetSession();
    ResetScreen();
    Pump();
  }

  void MakeScreen() {
    screen = std::make_unique<CContactsDlg>(main.get());
    if (!screen->Create(IDD_CONTACTS, main.get())) std::abort();
    closer.screen = screen->GetSafeHwnd();
  }

  // Shows the screen for an input, where a newly made screen would be: on
  // the main dialog's screens and the session's contact list window, in
  // front with the tree focused (its activation shows the current view).
  CContactsDlg& OpenScreen() {
    if (!screen->m_hWnd) {
      MakeScreen();  // never expected: nothing an input sends destroys it
    } else {
      main->GetDialogStack().Register(screen.get(), DIALOG_KIND_NORMAL);
      main->Session().SetContactsWindow(screen->m_hWnd);
      screen->ShowWindow(SW_SHOW);
    }
    return *screen;
  }

  // Every chat closed as the chat menu's Close Chat closes the current one:
  // the last tab is selected, and closing it makes the one before current.
  // Then the screen closes (it hides and leaves the main dialog's screens)
  // as all screens do when the session ends.
  void CloseScreen() {
    if (!screen->m_hWnd) return;
    CChatTabBar* bar = screen->GetTabBar();
    const int tabs = bar->GetCount();
    if (tabs > 1) {
      const ChatTab last = bar->GetTab(tabs - 1);
      bar->SelectTab(last.kind, last.name);
      ContactMenuResult close;
      close.action = u"Close Chat";
      for (int n = tabs; n > 1; --n) screen->ApplyChatMenuResult(close);
    }
    if (bar->GetCount() != 1 || bar->GetCurrent() != 0 || screen->GetChats().GetCount() != 0) std::abort();
    main->CloseAllDialogs();
  }

  // After the session was reset: the tree as a new screen builds it from
  // the empty store, the chat rooms item selected.
  void ResetScreen() {
    if (!screen->m_hWnd) return;
    CSession& session = main->Session();
    CContactTree& tree = screen->GetTree();
    tree.RebuildContactTree(session.Contacts(), session.Account().newMailCount);
    tree.SelectItem(tree.GetChatRoomsItem());
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static World* world = new World();  // the platform, the dialog and the screen live for the run
  if (size < 1) return 0;
  CMainDlg& main = *world->main;
  const bool http = (data[0] & 1) != 0;
  // The real contact list screen, with its own chat views: forwarded
  // presence, messages and group chat openings reach its handlers.
  CContactsDlg* contacts = nullptr;
  if ((data[0] & 2) != 0) {
    contacts = &world->OpenScreen();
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
      session.ServerMenuEntries().size() > CSession::kMaxServerMenuEntries ||
      session.HeldChat().Size() > ChatHold::kMaxRows || session.HeldChat().Bytes() > ChatHold::kMaxBytes) {
    std::abort();
  }

  // Back to a fresh session (and screen) for the next input.
  if (contacts) world->CloseScreen();
  main.Session().SetContactsWindow(nullptr);
  for (int tick = 0; tick < 3; ++tick) main.Session().Transport().AgeIncomingPackets();
  main.ResetSession();
  if (contacts) world->ResetScreen();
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
