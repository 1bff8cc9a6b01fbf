#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/main_dlg.h"
#include "core/clock.h"
#include "display/headless_display.h"
#include "registry/registry_admin.h"
#include "res/resource_ids.h"
#include "store/settings_store.h"
#include "ui/dialogs/dialog_test_support.h"
#include "ui/message_box.h"
#include "ui/message_box_dlg.h"
#include "ui/progress_dlg.h"
#include "ui/stacked_dialog.h"

namespace {

using dialog_test::FindOne;
using dialog_test::Script;

std::vector<std::string> g_closed;

// An ordinary screen that notes when it is told to close.
class FakeScreen : public CStackedDialog {
 public:
  FakeScreen(std::string name, CWnd* parent, DialogKind kind = DIALOG_KIND_NORMAL)
      : CStackedDialog(IDD_CONTACTS, parent, kind), name_(std::move(name)) {}
  void OnCancel() override {
    g_closed.push_back(name_);
    if (!stubborn) CStackedDialog::OnCancel();
  }
  bool stubborn = false;  // ignores IDCANCEL entirely

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_PROGRESS_CANCELLED) g_closed.push_back(name_ + "'s progress");
    return CStackedDialog::WindowProc(message, wParam, lParam);
  }

 private:
  std::string name_;
};

// Stands in for the login screen: it tells the main dialog it is open for
// exactly as long as its window lives, and notes the box answers it gets.
class FakeLogin : public CDialog {
 public:
  explicit FakeLogin(CMainDlg* main) : CDialog(IDD_LOGIN, main), main_(main) {}
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    main_->Session().SetLoginDialog(this);
    return TRUE;
  }
  std::vector<UINT> received;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_POPUP_DISMISSED || message == WM_POPUP_CONFIRMED) received.push_back(message);
    if (message == WM_DESTROY) main_->Session().ClearLoginDialog(this);
    return CDialog::WindowProc(message, wParam, lParam);
  }

 private:
  CMainDlg* main_;
};

class MainDlgTest : public dialog_test::DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    g_closed.clear();
    clock_ = std::make_unique<core::ScopedVirtualClock>();
    main_ = std::make_unique<CMainDlg>();
    ASSERT_TRUE(main_->Create(IDD_MAIN, nullptr));
  }
  void TearDown() override {
    main_.reset();
    clock_.reset();
    DialogFixture::TearDown();
  }

  std::unique_ptr<core::ScopedVirtualClock> clock_;
  std::unique_ptr<CMainDlg> main_;
};

CContact SomeContact(int id) {
  CContact c;
  c.Construct(id, 0, u"Ann", u"", u"ann", PRESENCE_ONLINE, u"", u"", u"", u"", 0, 0, 0, 0, u"");
  return c;
}

TEST_F(MainDlgTest, TheMainDialogIsTheSharedHub) {
  EXPECT_EQ(GetMainDlg(), main_.get());
  EXPECT_EQ(GetTransport(), &main_->Session().Transport());
  EXPECT_EQ(GetSession(), &main_->Session());
  EXPECT_EQ(main_->Session().Transport().GetMainWindow(), main_->GetSafeHwnd());
  EXPECT_EQ(main_->StatusText(), u"Loading...");
  EXPECT_TRUE(main_->IsShowingSplash());
  main_.reset();
  EXPECT_EQ(GetMainDlg(), nullptr);
  EXPECT_EQ(GetTransport(), nullptr);
}

TEST_F(MainDlgTest, TheSplashIsDrawnCentredAboveTheMiddle) {
  display::Settle();
  ASSERT_TRUE(display::WriteSnapshot(dialog_test::SnapshotFolder() / "splash.png"));
  // The 118 x 140 splash sits at (W/2 - 59, H/2 - 70 - 26) of the dialog,
  // whose client area starts under the 24-pixel caption strip: its bubble
  // fills the top 62 rows, and "Loading..." falls in the clear band below.
  const int top = 24 + 64;
  int coloured = 0;
  for (int y = top; y < top + 62; y += 4) {
    for (int x = 61; x < 61 + 118; x += 4) {
      if (display::ScreenPixel(x, y) != RGB(255, 255, 255)) ++coloured;
    }
  }
  EXPECT_GT(coloured, 100);
  // Nothing of it above that place.
  for (int x = 0; x < 240; x += 3) EXPECT_EQ(display::ScreenPixel(x, top - 4), RGB(255, 255, 255));
  // The status text is drawn on the middle row of the client area, under the bubble.
  int text = 0;
  for (int x = 61; x < 61 + 118; ++x) {
    if (display::ScreenPixel(x, 24 + 135) != RGB(255, 255, 255)) ++text;
  }
  EXPECT_GT(text, 0);
}

TEST_F(MainDlgTest, AnEmptyHotKeyListLoadsNoEmoticons) {
  EXPECT_TRUE(main_->Session().Emoticons().aliases().empty());
  EXPECT_TRUE(main_->Session().Emoticons().bitmaps().empty());
}

TEST_F(MainDlgTest, MailCountWithTheContactListClosedOnlyStoresIt) {
  main_->SendMessage(WM_MAIL_COUNT, 3, 0);
  EXPECT_EQ(main_->Session().Account().newMailCount, 3);
}

TEST_F(MainDlgTest, ResetSessionFreesTheLoginReplyButKeepsTheOpenLoginDialog) {
  FakeLogin login(main_.get());
  Script script;
  CWnd* topAfterReset = nullptr;
  script.Then([&] {
    LoginReply reply;
    reply.announcement = u"Hello";
    reply.newMailCount = 7;
    main_->Session().SignIn(u"ann", u"secret", reply);
    main_->Session().SetContactsWindow(main_->GetSafeHwnd());
    main_->Session().Contacts().Insert(SomeContact(5));
    main_->ResetSession();
    topAfterReset = main_->GetTopDialog();
    login.EndDialog(IDOK);
  });
  script.Start();
  login.DoModal();
  EXPECT_TRUE(main_->Session().UserName().IsEmpty());
  EXPECT_TRUE(main_->Session().UserPassword().IsEmpty());
  EXPECT_TRUE(main_->Session().Account().announcement.IsEmpty());
  EXPECT_EQ(main_->Session().Account().newMailCount, 0);
  EXPECT_EQ(main_->Session().ContactsWindow(), nullptr);
  EXPECT_EQ(main_->Session().Contacts().GetCount(), 0);
  // Alerts and prompts of the next login still find their owner.
  EXPECT_EQ(topAfterReset, &login);
  // Once the login dialog is gone, nobody is on top.
  EXPECT_EQ(main_->GetTopDialog(), nullptr);
}

TEST_F(MainDlgTest, GatewayLostWithOnlyTheLoginDialogOpenDoesNothing) {
  FakeLogin login(main_.get());
  Script script;
  bool boxShown = true;
  script.Then([&] { main_->PostMessage(WM_GATEWAY_LOST); }).Then([&] {
    boxShown = FindOne<CPopupMsgDlg>() != nullptr;
    login.EndDialog(IDOK);
  });
  script.Start();
  login.DoModal();
  EXPECT_FALSE(boxShown);
  EXPECT_TRUE(g_closed.empty());
}

// Three screens and a progress window over the login dialog; the session
// ends from outside.
struct LossCase {
  const char* name;
  bool byGateway;  // the gateway ended the session rather than the link failing
  UINT text;
};

TEST_F(MainDlgTest, ALostSessionClosesEveryScreenFromTheTopThenShowsTheError) {
  for (const LossCase& c :
       {LossCase{"link lost", false, IDS_CONNECTION_ERROR}, LossCase{"session ended", true, IDS_CONNECTION_LOST}}) {
    SCOPED_TRACE(c.name);
    g_closed.clear();
    main_->Session().Contacts().Insert(SomeContact(9));
    FakeLogin login(main_.get());
    FakeScreen a("A", &login), b("B", &a), cScreen("C", &b);
    std::unique_ptr<CProgressDlg> progress;
    Script script;
    CString boxText;
    HWND boxParent = nullptr;
    HWND loginHwnd = nullptr;
    std::size_t stackDuringBox = 99;
    CWnd* topDuringBox = nullptr;
    script.Then([&] {
      script.Continue();
      a.DoModal();
    });
    script.Then([&] {
      script.Continue();
      b.DoModal();
    });
    script.Then([&] {
      script.Continue();
      cScreen.DoModal();
    });
    script.Then([&] {
      progress = std::make_unique<CProgressDlg>(&cScreen);
      progress->SetModeless(1);
      ASSERT_TRUE(progress->Create(IDD_PROGRESS, &cScreen));
      ASSERT_EQ(main_->GetDialogStack().Size(), 4u);
      loginHwnd = login.GetSafeHwnd();
      if (c.byGateway) {
        script.Continue();  // the next step runs inside the error box
        main_->OnSessionEnded();
      } else {
        main_->PostMessage(WM_GATEWAY_LOST);
      }
    });
    script.Then([&] {
      // Runs inside the error box's loop.
      CPopupMsgDlg* box = FindOne<CPopupMsgDlg>();
      ASSERT_NE(box, nullptr);
      boxText = box->GetText();
      boxParent = box->m_pParentWnd ? box->m_pParentWnd->GetSafeHwnd() : nullptr;
      stackDuringBox = main_->GetDialogStack().Size();
      topDuringBox = main_->GetTopDialog();
      core::InjectKeyPress(VK_RETURN);  // Back
      login.PostMessage(WM_COMMAND, IDOK);
    });
    script.Start();
    login.DoModal();

    EXPECT_TRUE(script.Done());
    EXPECT_FALSE(progress->IsWindow());
    EXPECT_EQ(g_closed, (std::vector<std::string>{"C's progress", "C", "B", "A"}));
    EXPECT_EQ(boxText, res::LoadStringResource(c.text));
    EXPECT_EQ(boxParent, loginHwnd);
    EXPECT_EQ(stackDuringBox, 1u);  // only the error box itself
    EXPECT_NE(topDuringBox, nullptr);
    EXPECT_EQ(login.received, std::vector<UINT>{WM_POPUP_DISMISSED});
    EXPECT_EQ(main_->Session().Transport().GetNotifyWindow(), loginHwnd);
    EXPECT_EQ(main_->Session().Contacts().GetCount(), 0);
    EXPECT_TRUE(main_->GetDialogStack().Empty());
  }
}

TEST_F(MainDlgTest, SessionEndedWithoutAnyScreenDoesNothing) {
  main_->OnSessionEnded();
  display::Settle();
  EXPECT_EQ(FindOne<CPopupMsgDlg>(), nullptr);
}

TEST_F(MainDlgTest, AScreenThatIgnoresCancelIsStillTakenOffTheStack) {
  FakeScreen lower("lower", main_.get()), stubborn("stubborn", main_.get());
  stubborn.stubborn = true;
  ASSERT_TRUE(lower.Create(IDD_CONTACTS, main_.get()));
  ASSERT_TRUE(stubborn.Create(IDD_CONTACTS, main_.get()));
  ASSERT_EQ(main_->GetDialogStack().Size(), 2u);
  main_->CloseAllDialogs();
  EXPECT_EQ(g_closed, (std::vector<std::string>{"stubborn", "lower"}));
  EXPECT_TRUE(main_->GetDialogStack().Empty());
}

TEST_F(MainDlgTest, CloseAlertDialogsClosesAlertsAndNoticesOnly) {
  FakeScreen screen("screen", main_.get());
  FakeScreen alert1("alert1", main_.get(), DIALOG_KIND_ALERT);
  FakeScreen notice("notice", main_.get(), DIALOG_KIND_IM_SESSION);
  FakeScreen alert2("alert2", main_.get(), DIALOG_KIND_ALERT);
  for (FakeScreen* d : {&screen, &alert1, &notice, &alert2}) ASSERT_TRUE(d->Create(IDD_ALERT, main_.get()));
  main_->GetDialogStack().CloseAlerts();
  EXPECT_EQ(g_closed, (std::vector<std::string>{"alert2", "notice", "alert1"}));
  auto left = main_->GetDialogStack().Snapshot();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].dialog, &screen);
}

TEST_F(MainDlgTest, TheTopDialogSkipsProgressAlertAndNoticeBoxes) {
  FakeLogin login(main_.get());
  FakeScreen screen("screen", main_.get());
  FakeScreen progress("progress", main_.get(), DIALOG_KIND_PROGRESS);
  FakeScreen alert("alert", main_.get(), DIALOG_KIND_ALERT);
  Script script;
  std::vector<CWnd*> tops;
  script.Then([&] {
    ASSERT_TRUE(progress.Create(IDD_PROGRESS, main_.get()));
    ASSERT_TRUE(alert.Create(IDD_ALERT, main_.get()));
    tops.push_back(main_->GetTopDialog());  // only a progress window and an alert
    main_->GetDialogStack().Register(&screen, DIALOG_KIND_NORMAL);
    main_->GetDialogStack().Unregister(&alert);
    main_->GetDialogStack().Register(&alert, DIALOG_KIND_ALERT);
    tops.push_back(main_->GetTopDialog());       // the screen under the alert
    main_->GetDialogStack().Unregister(&login);  // never on the stack: changes nothing
    EXPECT_EQ(main_->GetDialogStack().Size(), 3u);
    login.EndDialog(IDOK);
  });
  script.Start();
  login.DoModal();
  EXPECT_EQ(tops, (std::vector<CWnd*>{&login, &screen}));
}

}  // namespace

namespace {

// A settings save that fails (here: its temporary file's name is taken by a
// folder, as a full disk would fail it) is told to the user in one box,
// however many saves failed meanwhile.
TEST_F(MainDlgTest, AFailedSettingsSaveIsToldOnce) {
  FakeLogin login(main_.get());
  Script script;
  const std::filesystem::path blocker = RegistryFilePath().string() + ".tmp";
  int boxesSeen = 0;
  CString boxText;
  script.Then([&] {
    std::filesystem::create_directories(blocker);
    WriteShowOffline(1);
    WriteSoundSetting(1);
  });
  script.Then([&] {
    // Inside the box's loop.
    CPopupMsgDlg* box = FindOne<CPopupMsgDlg>();
    ASSERT_NE(box, nullptr);
    ++boxesSeen;
    boxText = box->GetText();
    core::InjectKeyPress(VK_RETURN);
  });
  script.Then([&] {
    EXPECT_EQ(FindOne<CPopupMsgDlg>(), nullptr);
    login.PostMessage(WM_COMMAND, IDOK);
  });
  script.Start();
  login.DoModal();
  EXPECT_TRUE(script.Done());
  EXPECT_EQ(boxesSeen, 1);
  EXPECT_EQ(boxText, res::LoadStringResource(IDS_SETTINGS_NOT_SAVED));
  std::filesystem::remove(blocker);
}

}  // namespace
