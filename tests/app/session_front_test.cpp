// What is in front while a session runs, headless, with keys only, against
// the test gateway's demo mode. The first session of a new device (the
// first-run message, the connection wizard, the welcome screen, the login
// of an account that is not activated and its code) must look as a later
// one does: whatever opens over the contact list is drawn over the contact
// list, never over a screen of the way in. And in any session the main
// dialog stays behind: the contact list's poll, its contact request and
// received-file box and an incoming-call prompt over either, ended in every
// order, never bring it (or its soft keys) in front.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "accounts/authen_acc_dlg.h"
#include "accounts/connect_type_dlg.h"
#include "accounts/login_dialog.h"
#include "accounts/login_welcome_dlg.h"
#include "app/main_dlg.h"
#include "calls/accept_dlg.h"
#include "calls/voip_screens.h"
#include "contacts/contact_request_dlg.h"
#include "contacts/contact_tree.h"
#include "contacts/contacts_dlg.h"
#include "contacts/main_menu_dlg.h"
#include "core/window.h"
#include "display/headless_display.h"
#include "messaging/chat_room_menu_dlg.h"
#include "res/resource_ids.h"
#include "store/settings_store.h"
#include "support/contact_list_probe.h"
#include "support/screen_steps.h"
#include "support/session_fixture.h"
#include "ui/edit_dialog.h"
#include "ui/message_box_dlg.h"
#include "ui/screen_metrics.h"

namespace {

using namespace test_support;

CContactsDlg* List() { return OnStack<CContactsDlg>(); }

bool ListReady() { return accounts_test::ContactListShown() && List()->AreKeysEnabled(); }

// The screen between the caption strip and the soft-key bar, row by row.
std::vector<COLORREF> ScreenBody() {
  std::vector<COLORREF> pixels;
  for (int y = GetCaptionH(); y < GetScreenH() - GetMenuH(); ++y) {
    for (int x = 0; x < GetScreenW(); ++x) pixels.push_back(display::ScreenPixel(x, y));
  }
  return pixels;
}

// Pixels of the screen body outside `popup` that differ from `before`.
int ChangedAround(const std::vector<COLORREF>& before, HWND popup) {
  RECT r{};
  ::GetWindowRect(popup, &r);
  const std::vector<COLORREF> now = ScreenBody();
  int changed = 0;
  std::size_t i = 0;
  for (int y = GetCaptionH(); y < GetScreenH() - GetMenuH(); ++y) {
    for (int x = 0; x < GetScreenW(); ++x, ++i) {
      const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
      if (!inside && now[i] != before[i]) ++changed;
    }
  }
  return changed;
}

class FirstRunSessionTest : public SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    WriteLoginSuccessRecord(0);  // a new device
  }

  // From the splash to the contact list of the account that is not
  // activated, with the right code given on the way.
  std::vector<Step> FirstSession() {
    std::vector<Step> steps = {
        Splash(),
        Expect(
            "the first-run message", [] { return BoxShown(Text(IDS_APP_NAME)); }, [] { Press(VK_TSOFT2); }),
        Expect(
            "the wizard, TCP focused", [] { return Active<CConnectTypeDlg>() && !Active<CConnectTypeDlg>()->IsBusy(); },
            [] { Press(VK_TSOFT2); }),
        Expect(
            "the welcome screen, Login focused", [] { return Active<CLoginWelcomeDlg>() != nullptr; },
            [] { Press(VK_TSOFT2); }),
    };
    std::vector<Step> signIn = SignIn(u"anna", u"anna1");
    // The login screen of the first run: in front and waiting.
    signIn.front().ready = [] {
      CLoginDialog* login = Active<CLoginDialog>();
      return login && !login->IsBusy() && login->GetLoginState() == CLoginDialog::LoginState::kIdle;
    };
    Append(steps, std::move(signIn));
    Append(steps,
           {
               Expect(
                   "the activation screen",
                   [] {
                     auto* screen = Top<CAuthenAccDlg>();
                     return screen && !screen->IsBusy() && ::GetActiveWindow() == screen->m_hWnd;
                   },
                   [] { Press(VK_RETURN); }),  // Enter Code
               Expect(
                   "the code", [] { return Top<CEditDialog>() != nullptr; }, [] { Type(u"1234"); }),
               Expect("Send", nullptr, [] { Press(VK_TSOFT2); }),
               Expect(
                   "activated", [] { return BoxShown(Text(IDS_SUCCESS)); }, [] { Press(VK_TSOFT1); }),
               Expect(
                   "the announcement", [] { return BoxShown(Text(IDS_ANNOUNCEMENT)); }, [] { Press(VK_TSOFT1); }),
               Expect(
                   "the contact list", [] { return accounts_test::ContactListShown(); },
                   [this] { clock->Advance(CContactsDlg::kKeysEnableMs); }),
               Expect("its keys on", [] { return ListReady(); }),
           });
    return steps;
  }
};

// The rooms list (Enter on Chat Rooms) and the contact menu (the Menu
// key): around each, the contact list's own pixels, as in a later session.
TEST_F(FirstRunSessionTest, PopupsOfTheFirstSessionAreDrawnOverTheContactList) {
  std::vector<COLORREF> list;
  auto steps = FirstSession();
  Append(steps,
         {
             Expect(
                 "the list as it looks",
                 [] {
                   display::Settle();
                   return true;
                 },
                 [&] {
                   list = ScreenBody();
                   EXPECT_TRUE(display::WriteSnapshot(dialog_test::SnapshotFolder() / "first_run_contact_list.png"));
                   List()->GetTree().SelectItem(List()->GetTree().GetChatRoomsItem());
                   Press(VK_RETURN);
                 }),
             Expect(
                 "the rooms list", [] { return Active<CChatRoomMenuDlg>() != nullptr; },
                 [&] {
                   display::Settle();
                   EXPECT_EQ(0, ChangedAround(list, Active<CChatRoomMenuDlg>()->m_hWnd))
                       << "the rooms list is drawn over another screen";
                   EXPECT_TRUE(display::WriteSnapshot(dialog_test::SnapshotFolder() / "first_run_rooms_list.png"));
                   Press(VK_TBACK);
                 }),
             Expect(
                 "the Chat Rooms menu", [] { return Active<CMainMenuDlg>() != nullptr; }, [] { Press(VK_TSOFT1); }),
             Expect(
                 "the list again", [] { return Active<CContactsDlg>() != nullptr; },
                 [&] {
                   display::Settle();
                   list = ScreenBody();
                   Press(VK_TSOFT1);  // Menu
                 }),
             Expect(
                 "the menu", [] { return Active<CMainMenuDlg>() != nullptr; },
                 [&] {
                   display::Settle();
                   EXPECT_EQ(0, ChangedAround(list, Active<CMainMenuDlg>()->m_hWnd))
                       << "the menu is drawn over another screen";
                   Press(VK_TSOFT1);
                 }),
             Expect("back on the list", [] { return Active<CContactsDlg>() != nullptr; }),
         });
  RunApplication(std::move(steps));
}

// ---- The main dialog behind the session ----------------------------------------------------------

// The topmost shown window that can take the keys: what the user sees.
HWND Front() {
  const std::vector<HWND> shown = core::GetTopLevelWindows();  // bottom first
  for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
    if (::GetWindowLongPtr(*it, GWL_EXSTYLE) & WS_EX_NOACTIVATE) continue;
    return *it;
  }
  return nullptr;
}

template <class T>
HWND ActiveHwnd() {
  T* window = Active<T>();
  return window && Front() == window->m_hWnd ? window->m_hWnd : nullptr;
}

CPopupMsgDlg* FileBox() {
  CPopupMsgDlg* box = Active<CPopupMsgDlg>();
  return box && box->GetText() == u"alice sent you a file" ? box : nullptr;
}

// Which screen the incoming call comes over, and which of the two the user
// (or the gateway's reply) ends first.
enum class Under { kRequest, kFileBox };
enum class FirstEnded { kPrompt, kScreenUnder };

struct FrontCase {
  const char* name;
  Under under;
  FirstEnded first;
};

const FrontCase kFrontCases[] = {
    {"CallOverTheRequestRejectedFirst", Under::kRequest, FirstEnded::kPrompt},
    {"CallOverTheRequestThatEndsUnderIt", Under::kRequest, FirstEnded::kScreenUnder},
    {"CallOverTheFileBoxRejectedFirst", Under::kFileBox, FirstEnded::kPrompt},
    {"CallOverTheFileBoxThatEndsUnderIt", Under::kFileBox, FirstEnded::kScreenUnder},
};

class MainBehindSessionTest : public SessionFixture, public ::testing::WithParamInterface<FrontCase> {
 protected:
  // Looked at every idle moment of the session: the main dialog is neither
  // in front, nor active, nor on show under the screens.
  void Watch() {
    CMainDlg* main = GetMainDlg();
    if (!watching || !main || !main->m_hWnd) return;
    ++moments;
    if (Front() == main->m_hWnd || ::GetActiveWindow() == main->m_hWnd) ++mainInFront;
    if (::IsWindowVisible(main->m_hWnd)) ++mainShown;
  }

  // The incoming-call prompt over the top screen, as the call engine opens it.
  static Step CallComes() {
    return Expect("alice calls", nullptr,
                  [] { RunIncomingCallPrompt(GetMainDlg()->GetTopDialog(), u"alice call you ,Accept ?"); });
  }
  // Ends the prompt with Reject, or the screen under it as its reply or a
  // lost session would (its IDCANCEL).
  static Step End(std::string name, std::function<HWND()> window, bool reject) {
    return Expect(
        std::move(name), [window] { return window() != nullptr; },
        [window, reject] {
          if (reject) {
            Press(VK_TSOFT2);
          } else {
            ::PostMessage(window(), WM_COMMAND, IDCANCEL, 0);
          }
        });
  }

  bool watching = false;
  int moments = 0;
  int mainInFront = 0;
  int mainShown = 0;
};

TEST_P(MainBehindSessionTest, TheMainDialogNeverComesInFront) {
  const FrontCase c = GetParam();
  auto steps = LoggedInSession([this] {
    watching = true;
    clock->Advance(CContactsDlg::kKeysEnableMs);
  });
  const auto prompt = [] { return ActiveHwnd<CAcceptDlg>(); };
  const auto request = [] { return ActiveHwnd<CContactReqDlg>(); };
  const auto fileBox = [] { return FileBox() && Front() == FileBox()->m_hWnd ? FileBox()->m_hWnd : nullptr; };
  const auto list = [] { return ListReady() ? ActiveHwnd<CContactsDlg>() : nullptr; };
  const auto promptAndUnder = [&](std::function<HWND()> under) {
    auto underHwnd = std::make_shared<HWND>(nullptr);
    std::vector<Step> out = {
        Expect(
            "the screen the call comes over", [under] { return under() != nullptr; },
            [under, underHwnd] { *underHwnd = under(); }),
        CallComes(),
    };
    if (c.first == FirstEnded::kPrompt) {
      out.push_back(End("the prompt in front", prompt, true));
      out.push_back(End("the screen under it in front again", under, false));
    } else {
      out.push_back(Expect(
          "the prompt in front", [prompt] { return prompt() != nullptr; },
          [underHwnd] { ::PostMessage(*underHwnd, WM_COMMAND, IDCANCEL, 0); }));
      // The screen under the prompt ended: the prompt keeps the front.
      out.push_back(End(
          "the prompt still in front",
          [prompt, underHwnd] { return ::IsWindowVisible(*underHwnd) ? nullptr : prompt(); }, true));
    }
    return out;
  };
  Append(steps, {
                    Expect(
                        "its keys on", [] { return ListReady(); },
                        [this] {
                          GetMainDlg()->Session().ContactRequests().Push({u"ivan", u"http://pages.test/ivan"});
                          GetMainDlg()->Session().ReceivedFiles().Push({u"alice sent you a file", u""});
                          clock->Advance(CContactsDlg::kPollMs);
                        }),
                });
  if (c.under == Under::kRequest) {
    Append(steps, promptAndUnder(request));
    steps.push_back(End("the file box", fileBox, false));
  } else {
    steps.push_back(End("the request", request, false));
    Append(steps, promptAndUnder(fileBox));
  }
  Append(steps, {
                    Expect("back on the list", list, [] { Press(VK_DOWN); }),
                    Expect("Down on the list", list, [this] { clock->Advance(CContactsDlg::kPollMs); }),
                    Expect("the list after the next poll", list, [this] { watching = false; }),
                });
  RunApplication(std::move(steps), [this] { Watch(); });
  EXPECT_GT(moments, 0);
  EXPECT_EQ(mainInFront, 0) << "the main dialog came in front of the session";
  EXPECT_EQ(mainShown, 0) << "the main dialog was on show under the session";
}

INSTANTIATE_TEST_SUITE_P(Orders, MainBehindSessionTest, ::testing::ValuesIn(kFrontCases),
                         [](const ::testing::TestParamInfo<FrontCase>& info) { return std::string(info.param.name); });

}  // namespace
