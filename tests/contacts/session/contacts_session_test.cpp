// The whole application, headless and driven by keys only, against the demo
// gateway over loopback TCP: the login reaches the contact list, the tree
// shows every network's presence, and logging out or losing the session
// closes the screen cleanly.

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <set>
#include <thread>

#include "accounts/login_dialog.h"
#include "app/main_dlg.h"
#include "contacts/contacts_dlg.h"
#include "contacts/main_menu_dlg.h"
#include "core/clock.h"
#include "core/input.h"
#include "demo_data.h"
#include "display/headless_display.h"
#include "net/packet_types.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "store/settings_store.h"
#include "support/contact_list_probe.h"
#include "support/script_driver.h"
#include "support/session_fixture.h"
#include "tcp_gateway.h"
#include "ui/dialogs/dialog_test_support.h"
#include "ui/message_box_dlg.h"
#include "ui/progress_dlg.h"

namespace {

using test_support::ScriptDriver;
using test_support::Step;

using accounts_test::LoginScreenIdle;
using accounts_test::TopDialog;

CLoginDialog* Login() { return accounts_test::LoginScreen(); }
bool LoginIdle() { return LoginScreenIdle(); }
CWnd* Top() { return TopDialog(); }
CContactsDlg* Screen() { return accounts_test::ContactListInFront(); }

CPopupMsgDlg* Box(const CString& title) {
  auto* box = dynamic_cast<CPopupMsgDlg*>(Top());
  return box && box->m_hWnd && ::IsWindowVisible(box->m_hWnd) && box->GetTitle() == title ? box : nullptr;
}

void Press(UINT vk) { core::InjectKeyPress(vk); }

// The session fixture (tests/support) sets the platform, the clock, the
// demo gateway and the device's settings up.
class ContactsSessionTest : public test_support::SessionFixture {
 protected:
  // Splash, sign in as demo, and wait for the list with its keys on.
  std::vector<Step> SignedIn() {
    return {
        {"the splash", [] { return GetMainDlg() && GetMainDlg()->m_hWnd; },
         [this] { clock->Advance(CMainDlg::kSplashMs); }},
        {"the login screen", [] { return LoginIdle(); }, [] { core::InjectText(u"demo"); }},
        {"password", nullptr, [] { Press(VK_DOWN); }},
        {"type it", [] { return Login()->GetFocusIndex() == CLoginDialog::ITEM_PASSWORD; },
         [] {
           core::InjectText(u"demo");
           for (int i = 0; i < 3; ++i) Press(VK_DOWN);
         }},
        {"Login focused", [] { return Login()->GetFocusIndex() == CLoginDialog::ITEM_LOGIN; },
         [] { Press(VK_TSOFT2); }},
        {"the contact list", [] { return Screen() != nullptr; },
         [this] { clock->Advance(CContactsDlg::kKeysEnableMs); }},
        {"keys on", [] { return Screen() && Screen()->AreKeysEnabled(); }, nullptr},
    };
  }

  // Runs the application; true when every step acted.
  bool Run(std::vector<Step> steps, std::string* failure = nullptr) {
    ScriptDriver driver(std::move(steps));
    if (idleHook) driver.SetIdleHook(idleHook);
    {
      CMainDlg main;
      main.DoModal();
    }
    if (failure) *failure = driver.Failure();
    return driver.Finished();
  }

  std::function<void()> idleHook;
};

TEST_F(ContactsSessionTest, LoginReachesTheListShowingEveryNetworksPresence) {
  std::set<int> images;
  int groups = 0;
  auto steps = SignedIn();
  steps.push_back({"look at the tree", nullptr, [&] {
                     CContactTree& tree = Screen()->GetTree();
                     EXPECT_EQ(0, tree.GetSelectedImage()) << "Chat Rooms selected";
                     for (HTREEITEM g = tree.GetRootItem(); g; g = tree.GetNextSiblingItem(g)) {
                       if (tree.FindGroup(static_cast<int>(tree.GetItemData(g))) == g) ++groups;
                       for (HTREEITEM c = tree.GetChildItem(g); c; c = tree.GetNextSiblingItem(c)) {
                         int image = 0, selected = 0;
                         tree.GetItemImage(c, image, selected);
                         images.insert(image);
                       }
                     }
                     display::Settle();
                     EXPECT_TRUE(display::WriteSnapshot(dialog_test::SnapshotFolder() / "contact_list.png"));
                   }});
  std::string failure;
  EXPECT_TRUE(Run(std::move(steps), &failure)) << failure;
  const auto& account = *gateway::demo::FindAccount("demo");
  EXPECT_EQ(static_cast<int>(account.groups.size()), groups);
  // Someone on each of the five networks, online and offline somewhere.
  for (int first : {5, 9, 13, 17, 21}) {
    bool network = false;
    for (int i = 0; i < 4; ++i) network = network || images.count(first + i) > 0;
    EXPECT_TRUE(network) << "no contact with icons " << first << "-" << first + 3;
  }
  bool offline = false, online = false;
  for (int image : images) (IsOfflineImage(image) ? offline : online) = true;
  EXPECT_TRUE(offline);
  EXPECT_TRUE(online);
}

TEST_F(ContactsSessionTest, LogoutShowsItsProgressAndEndsTheApplicationAboutTwoSecondsLater) {
  std::atomic<std::uint64_t> logoutAt{0};
  CString title, text;
  std::atomic<bool> stop{false};
  std::thread timeKeeper;
  std::atomic<bool> loggingOut{false};
  std::atomic<std::uint64_t> endedAt{0};
  idleHook = [&] {
    if (loggingOut && core::NowMs() < logoutAt + CContactsDlg::kLogoutQuitMs) clock->Advance(50);
  };
  auto steps = SignedIn();
  steps.push_back({"the Menu soft key", nullptr, [] { Press(VK_TSOFT1); }});
  // The menu of the Chat Rooms item; Up from its first item wraps to "Exit".
  steps.push_back({"Exit in the menu",
                   [] {
                     auto* menu = dynamic_cast<CMainMenuDlg*>(Top());
                     return menu && ::IsWindowVisible(menu->m_hWnd);
                   },
                   [] {
                     Press(VK_UP);
                     Press(VK_RETURN);
                   }});
  steps.push_back({"the progress window on its thread",
                   [] {
                     CContactsDlg* screen =
                         dynamic_cast<CContactsDlg*>(Top()) ? dynamic_cast<CContactsDlg*>(Top()) : nullptr;
                     if (!screen) {
                       // The progress window is on top of the stack now.
                       CMainDlg* main = GetMainDlg();
                       for (const auto& e : main->GetDialogStack().Snapshot()) {
                         if (auto* s = dynamic_cast<CContactsDlg*>(e.dialog)) screen = s;
                       }
                     }
                     return screen && screen->IsLoggingOut() && screen->GetProgress() && screen->GetProgress()->m_hWnd;
                   },
                   [&] {
                     CContactsDlg* screen = nullptr;
                     for (const auto& e : GetMainDlg()->GetDialogStack().Snapshot()) {
                       if (auto* s = dynamic_cast<CContactsDlg*>(e.dialog)) screen = s;
                     }
                     title = screen->GetProgress()->GetTitle();
                     text = screen->GetProgress()->GetText();
                     logoutAt = core::NowMs();
                     // Time goes on while the application waits: the quit
                     // timer, then the wait before the window closes.
                     // Until the quit timer fires, time goes on in small
                     // steps whenever the application is idle; then, while
                     // the screen waits before closing the progress window,
                     // from deadline to deadline up to the end of that wait.
                     loggingOut = true;
                     HWND window = screen->m_hWnd;
                     const std::uint64_t waitEnds =
                         logoutAt + CContactsDlg::kLogoutQuitMs + CContactsDlg::kCloseProgressWaitMs;
                     timeKeeper = std::thread([&, window, waitEnds] {
                       while (!stop && ::IsWindow(window)) {
                         const std::uint64_t now = core::NowMs();
                         const std::uint64_t next = (*clock)->NextDeadline();
                         if (now >= logoutAt + CContactsDlg::kLogoutQuitMs && now < waitEnds &&
                             next != core::kNoDeadline && next <= waitEnds && next > now) {
                           clock->Advance(next - now);
                         } else {
                           (*clock)->AwaitTimedWaiters(64, 2);  // a short look again
                         }
                       }
                       endedAt = core::NowMs();
                     });
                   }});
  // The application ends by itself: this step is never reached.
  steps.push_back({"the end", [] { return false; }, nullptr});
  Run(std::move(steps));
  stop = true;
  if (timeKeeper.joinable()) timeKeeper.join();
  EXPECT_EQ(res::LoadStringResource(IDS_LOGOUT), title);
  EXPECT_EQ(res::LoadStringResource(IDS_LOGGING_OUT), text);
  ASSERT_NE(0u, logoutAt);
  const std::uint64_t took = endedAt - logoutAt;
  EXPECT_EQ(2000u, took) << "the quit timer plus the wait before the progress window closes";
  bool sent = false;
  for (short t : gw.ReceivedTypes()) sent = sent || t == PKT_LOGOUT;
  EXPECT_TRUE(sent);
}

TEST_F(ContactsSessionTest, LostSessionClosesTheScreenAndReturnsToTheLogin) {
  HWND screenWindow = nullptr;
  auto steps = SignedIn();
  steps.push_back({"the connection drops", nullptr, [&] {
                     screenWindow = Screen()->m_hWnd;
                     gw.CloseConnection();
                   }});
  steps.push_back({"the connection error", [] { return Box(res::LoadStringResource(IDS_ERROR)) != nullptr; },
                   [] { Press(VK_TSOFT1); }});
  steps.push_back(
      {"the login screen again", [] { return LoginIdle(); }, [&] { EXPECT_FALSE(::IsWindow(screenWindow)); }});
  std::string failure;
  EXPECT_TRUE(Run(std::move(steps), &failure)) << failure;
}

}  // namespace
