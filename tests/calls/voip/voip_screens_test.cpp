// The prompt, the call window and the VoIP call form, headless and driven by
// keys sent to the screen in front (this fixture has no active top-level
// window for injected input) and by its soft keys: the main
// dialog's own engine over a scripted RTC client takes an offer from the
// test gateway, the prompt is answered with the action key, the call is
// held from the call window, hung up, and the disconnection box closed.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "app/dispatcher/dispatcher_fixture.h"
#include "calls/accept_dlg.h"
#include "calls/voip_call_dlg.h"
#include "calls/voip_rtc_dlg.h"
#include "calls/voip_screens.h"
#include "contacts/contact_request_dlg.h"
#include "contacts/contacts_launch.h"
#include "core/input.h"
#include "core/screen.h"
#include "fake_rtc_client.h"
#include "registry/registry.h"
#include "res/resource_ids.h"
#include "shell/menu_bar.h"
#include "support/screen_checks.h"
#include "support/screen_steps.h"
#include "ui/message_box.h"
#include "ui/message_box_dlg.h"
#include "ui/progress_dlg.h"
#include "voip/voip_client_factory.h"
#include "voip/voip_engine.h"

namespace voip_test {
namespace {

using dispatch_test::Build;
using gateway::FieldValue;

void SetSystemState(LPCTSTR keyName, LPCTSTR valueName, DWORD value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, keyName, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueEx(key, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
  RegCloseKey(key);
}

// A key press as the screen receives it from its focused control.
void Press(CWnd* screen, UINT vk) { screen->SendMessage(WM_KEYDOWN, vk, 0); }

class VoipScreensTest : public dispatch_test::DispatcherTest {
 protected:
  void SetUp() override {
    // The ring goes to SDL's silent driver.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SetRtcClientFactory([this] { return std::make_unique<FakeRtcClient>(rtc); });
    DispatcherTest::SetUp();
    gw.Script(PKT_VOIP_READY, {});
    gw.Script(PKT_VOIP_CALL, {});
    LoginReply reply;
    reply.sipServerList = u"1:10.0.0.5;";
    main->Session().SignIn(u"alice", u"pw", reply);
    main->Session().SetWifiPresent(true);
    OpenScreen();
  }
  void TearDown() override {
    DispatcherTest::TearDown();
    SetRtcClientFactory(nullptr);
  }

  // The offer is taken, registered and answered ready by the gateway.
  void OfferReady() {
    Handle(Build("PKT_VOIP_INCOMING", {FieldValue(1, "bob"), FieldValue(2, ""), FieldValue(3, 1),
                                       FieldValue(4, "10.0.0.5"), FieldValue(5, 2)}));
    ASSERT_EQ(rtc->EnabledNow(), 1u);
    rtc->Registration(rtc::RegistrationState::kRegistered, 200);
    ASSERT_TRUE(gw.WaitForRequest(PKT_VOIP_READY));
    const CPacket ready = test_support::Requests(gw, PKT_VOIP_READY).back();
    std::string error;
    auto ok = gateway::BuildPacket("PKT_OK", {}, ready.GetId(), &error);
    ASSERT_TRUE(ok) << error;
    Handle(*ok);
  }

  // A call arrives (the prompt's loop runs the later steps) and Enter
  // accepts it.
  void AcceptArrivingCall(dialog_test::Script& script, const std::shared_ptr<FakeSession>& session) {
    script
        .Then([this, &script, session] {
          script.Continue();
          rtc->Arrive(session);
        })
        .Then([] {
          auto* prompt = dialog_test::FindOne<CAcceptDlg>();
          ASSERT_NE(prompt, nullptr);
          Press(prompt, VK_RETURN);
        });
  }

  // The VoIP call form opened (its loop runs the later steps), then "Call
  // Now" pressed in VoIP mode.
  void OpenFormAndCallNow(dialog_test::Script& script) {
    script
        .Then([this, &script] {
          script.Continue();
          OpenVoIPCallDialog(main.get(), u"8613900001111");
        })
        .Then([] {
          auto* form = dialog_test::FindOne<CVoIPCallDlg>();
          ASSERT_NE(form, nullptr);
          Press(form, VK_DOWN);  // the check box (the origin is shown, not edited)
          Press(form, VK_DOWN);  // "Call Now"
          Press(form, VK_RETURN);
        });
  }

  std::shared_ptr<FakeRtcState> rtc = std::make_shared<FakeRtcState>();
};

TEST_F(VoipScreensTest, IncomingCallIsAcceptedHeldAndHungUpByKeys) {
  ASSERT_TRUE(main->Session().Voip()->IsInitialized());
  OfferReady();
  auto session = std::make_shared<FakeSession>();
  CString promptText;
  CString status;
  CString caption;
  CString boxText;
  bool windowStayed = false;

  dialog_test::Script script;
  script
      .Then([&] {
        script.Continue();  // the prompt's loop runs the next steps
        rtc->Arrive(session);
      })
      .Then([&] {
        auto* prompt = dialog_test::FindOne<CAcceptDlg>();
        ASSERT_NE(prompt, nullptr);
        promptText = prompt->GetText();
        Press(prompt, VK_RETURN);  // accept
      })
      .Then([&] {
        auto* window = dialog_test::FindOne<VoIPRTCDlg>();
        ASSERT_NE(window, nullptr);
        Press(window, VK_RETURN);  // Hold has the focus
      })
      .Then([&] {
        auto* window = dialog_test::FindOne<VoIPRTCDlg>();
        ASSERT_NE(window, nullptr);
        status = window->GetStatus();
        caption = window->GetHoldCaption();
        Press(window, VK_DOWN);
        Press(window, VK_RETURN);  // Hangup: the call ends, the window waits
      })
      .Then([&] {
        windowStayed = dialog_test::FindOne<VoIPRTCDlg>() != nullptr;
        script.Continue();  // the disconnection box's loop runs the next step
        rtc->Session(session, rtc::SessionState::kDisconnected);
      })
      .Then([&] {
        auto* box = dialog_test::FindOne<CPopupMsgDlg>();
        ASSERT_NE(box, nullptr);
        boxText = box->GetText();
        box->PostMessage(WM_COMMAND, ID_CLOSE_CLOSE, 0);
      });
  script.Start();
  ASSERT_TRUE(PollUntil([&] {
    Pump();
    return script.Done();
  }));
  Pump();

  EXPECT_EQ(promptText, u"bob call you ,Accept ?");
  EXPECT_EQ(session->answers, 1);
  EXPECT_EQ(status, u"Hold Success.");
  EXPECT_EQ(caption, u"UnHold");
  EXPECT_EQ(session->holds, std::vector<bool>{true});
  EXPECT_TRUE(windowStayed);
  EXPECT_EQ(session->terminations, std::vector<rtc::TerminateReason>{rtc::TerminateReason::kNormal});
  EXPECT_EQ(boxText, u"The call was disconnected.");
  EXPECT_EQ(dialog_test::FindOne<VoIPRTCDlg>(), nullptr);
  EXPECT_FALSE(main->Session().Voip()->IsBusy());
}

// A tap on a button does what Continue does on it: Hold toggles, Hangup
// ends the call and the window with it.
TEST_F(VoipScreensTest, TappedButtonsHoldAndHangUp) {
  ASSERT_TRUE(main->Session().Voip()->IsInitialized());
  OfferReady();
  auto session = std::make_shared<FakeSession>();
  const auto tap = [](VoIPRTCDlg* window, int item) {
    CWnd* button = window->GetItemControl(item);
    ASSERT_NE(button, nullptr);
    button->SendMessage(WM_LBUTTONUP, 0, 0);
  };
  CString caption;

  dialog_test::Script script;
  AcceptArrivingCall(script, session);
  script.Then([&] {
    auto* window = dialog_test::FindOne<VoIPRTCDlg>();
    ASSERT_NE(window, nullptr);
    tap(window, VoIPRTCDlg::ITEM_HOLD);
    caption = window->GetHoldCaption();
    tap(window, VoIPRTCDlg::ITEM_HANGUP);
  });
  script.Start();
  ASSERT_TRUE(PollUntil([&] {
    Pump();
    return script.Done();
  }));
  Pump();

  EXPECT_EQ(session->holds, std::vector<bool>{true});
  EXPECT_EQ(caption, u"UnHold");
  EXPECT_EQ(session->terminations, std::vector<rtc::TerminateReason>{rtc::TerminateReason::kNormal});
  EXPECT_EQ(dialog_test::FindOne<VoIPRTCDlg>(), nullptr);
}

TEST_F(VoipScreensTest, RejectedPromptTurnsTheCallDown) {
  OfferReady();
  bool rang = false;
  auto session = std::make_shared<FakeSession>();
  dialog_test::Script script;
  script
      .Then([&] {
        script.Continue();
        rtc->Arrive(session);
      })
      .Then([&] {
        auto* prompt = dialog_test::FindOne<CAcceptDlg>();
        ASSERT_NE(prompt, nullptr);
        rang = IsRinging();
        prompt->PostMessage(WM_COMMAND, ID_ACCEPTREJECT_REJECT, 0);
      });
  script.Start();
  ASSERT_TRUE(PollUntil([&] {
    Pump();
    return script.Done();
  }));
  Pump();
  EXPECT_EQ(session->answers, 0);
  EXPECT_EQ(session->terminations, std::vector<rtc::TerminateReason>{rtc::TerminateReason::kReject});
  EXPECT_TRUE(rang);
  EXPECT_FALSE(IsRinging());
}

TEST_F(VoipScreensTest, OutgoingCallFromTheFormIsConfirmedAnsweredAndHungUp) {
  SetSystemState(u"System\\State\\Hardware", u"Wifi", 19);
  auto session = std::make_shared<FakeSession>();
  CString searchText;
  CString confirmText;
  CString waitText;
  bool confirmSeen = false;
  INT_PTR result = 0;
  short lastReplyId = 0;
  auto replyOk = [&](std::size_t n, const char* text) {
    ASSERT_TRUE(PollUntil([&] { return test_support::Requests(gw, PKT_VOIP_CALL).size() >= n; }));
    const CPacket request = test_support::Requests(gw, PKT_VOIP_CALL)[n - 1];
    std::string error;
    lastReplyId = request.GetId();
    auto ok = gateway::BuildPacket("PKT_OK", {FieldValue(1, text)}, request.GetId(), &error);
    ASSERT_TRUE(ok) << error;
    ASSERT_TRUE(gw.SendUnsolicited(*ok));
  };

  dialog_test::Script script;
  script
      .Then([&] {
        script.Continue();
        result = OpenVoIPCallDialog(main.get(), u"8613900001111");
      })
      .Then([&] {
        auto* form = dialog_test::FindOne<CVoIPCallDlg>();
        ASSERT_NE(form, nullptr);
        Press(form, VK_DOWN);  // the check box (the origin is shown, not edited)
        Press(form, VK_DOWN);  // "Call Now"
        Press(form, VK_RETURN);
      })
      .Then([&] {
        auto* form = dialog_test::FindOne<CVoIPCallDlg>();
        ASSERT_NE(form, nullptr);
        if (form->GetProgress()) searchText = form->GetProgress()->GetText();
        rtc->Registration(rtc::RegistrationState::kRegistered, 200);
      })
      .Then([&] {
        replyOk(1, "Free call. Continue?");
        // Once the reply is announced, the next step queued behind it runs
        // inside the "Confirm" box it opens. The announcement is waited for
        // itself: the network thread queues the packet before it posts it.
        ASSERT_TRUE(PollUntil([&] {
          MSG m;
          return PeekMessage(&m, Main(), WM_PACKET_ARRIVED, WM_PACKET_ARRIVED, PM_NOREMOVE) &&
                 static_cast<WORD>(m.lParam) == static_cast<WORD>(lastReplyId);
        }));
        script.Continue();
      })
      .Then([&] {
        auto* box = dialog_test::FindOne<CPopupMsgDlg>();
        ASSERT_NE(box, nullptr);
        confirmSeen = true;
        confirmText = box->GetText();
        box->PostMessage(WM_COMMAND, ID_BACKCONTINUE_CONTINUE, 0);
      })
      .Then([&] {
        auto* form = dialog_test::FindOne<CVoIPCallDlg>();
        ASSERT_NE(form, nullptr);
        if (form->GetProgress()) waitText = form->GetProgress()->GetText();
        EXPECT_TRUE(form->IsTimerRunning());
        replyOk(2, "");
        script.Continue();  // the call window's loop runs the next step
        rtc->Arrive(session);
      })
      .Then([&] {
        auto* window = dialog_test::FindOne<VoIPRTCDlg>();
        ASSERT_NE(window, nullptr);
        Press(window, VK_DOWN);
        window->PostMessage(WM_COMMAND, ID_CONTINUE_CONTINUE, 0);  // Hangup by the soft key
      })
      .Then([&] {
        EXPECT_EQ(dialog_test::FindOne<VoIPRTCDlg>(), nullptr);
        auto* form = dialog_test::FindOne<CVoIPCallDlg>();
        ASSERT_NE(form, nullptr);
        EXPECT_FALSE(form->IsTimerRunning());
        form->PostMessage(WM_COMMAND, ID_BACK_BACK, 0);
      });
  script.Start();
  ASSERT_TRUE(PollUntil([&] {
    Pump();
    return script.Done();
  }));
  Pump();

  EXPECT_EQ(searchText, u"Search server to register");
  EXPECT_EQ(confirmText, u"Free call. Continue?");
  EXPECT_EQ(waitText, u"Please wait VOIP call... ");
  const auto calls = test_support::Requests(gw, PKT_VOIP_CALL);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].GetField(5).GetByte(), VOIP_CALL_FIRST_REQUEST);
  EXPECT_EQ(calls[1].GetField(5).GetByte(), VOIP_CALL_CONFIRMED);
  EXPECT_EQ(session->answers, 1);
  EXPECT_EQ(session->terminations, std::vector<rtc::TerminateReason>{rtc::TerminateReason::kNormal});
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(rtc->EnabledNow(), 0u);
}

TEST_F(VoipScreensTest, WifiThatIsNotReadyStopsTheCallWithItsReason) {
  SetSystemState(u"System\\State\\Hardware", u"Wifi", 11);
  CString info;
  dialog_test::Script script;
  script
      .Then([&] {
        script.Continue();
        OpenVoIPCallDialog(main.get(), u"8613900001111");
      })
      .Then([&] {
        auto* form = dialog_test::FindOne<CVoIPCallDlg>();
        ASSERT_NE(form, nullptr);
        Press(form, VK_DOWN);
        Press(form, VK_DOWN);
        script.Continue();  // the box's loop runs the next step
        Press(form, VK_RETURN);
      })
      .Then([&] {
        auto* box = dialog_test::FindOne<CPopupMsgDlg>();
        ASSERT_NE(box, nullptr);
        info = box->GetText();
        box->PostMessage(WM_COMMAND, ID_CONTINUE_CONTINUE, 0);
      })
      .Then([&] {
        auto* form = dialog_test::FindOne<CVoIPCallDlg>();
        ASSERT_NE(form, nullptr);
        form->PostMessage(WM_COMMAND, ID_BACK_BACK, 0);
      });
  script.Start();
  ASSERT_TRUE(PollUntil([&] {
    Pump();
    return script.Done();
  }));
  Pump();
  EXPECT_EQ(info, u"wifi connecting,please try it later.");
  EXPECT_TRUE(rtc->profiles.empty());
}

// Back on the progress window while the first of two servers registers:
// the registration is dropped, and its unregistering (which the client
// reports afterwards) tries no next server and tells the form nothing.
TEST_F(VoipScreensTest, CancelledRegistrationTriesNoNextServer) {
  SetSystemState(u"System\\State\\Hardware", u"Wifi", 19);
  LoginReply reply;
  reply.sipServerList = u"1:10.0.0.5;2:10.0.0.6;";
  main->Session().SignIn(u"alice", u"pw", reply);
  CString searchText;
  std::size_t enabledWhileSearching = 0;
  bool formStayed = false;
  bool usable = false;
  bool boxShown = true;
  dialog_test::Script script;
  OpenFormAndCallNow(script);
  script
      .Then([&] {
        auto* form = dialog_test::FindOne<CVoIPCallDlg>();
        ASSERT_NE(form, nullptr);
        ASSERT_NE(form->GetProgress(), nullptr);
        searchText = form->GetProgress()->GetText();
        enabledWhileSearching = rtc->EnabledNow();
        form->GetProgress()->SendMessage(WM_COMMAND, ID_BACK_BACK, 0);  // Back on the progress window
        rtc->Flush();                                                   // the client's unregistering events
        Pump();
      })
      .Then([&] {
        auto* form = dialog_test::FindOne<CVoIPCallDlg>();
        formStayed = form != nullptr;
        usable = form && !form->IsBusy() && !test_support::ShownProgress(form->GetProgress()) && form->UsesVoip();
        boxShown = dialog_test::FindOne<CPopupMsgDlg>() != nullptr;
        if (form) form->PostMessage(WM_COMMAND, ID_BACK_BACK, 0);
      });
  script.Start();
  ASSERT_TRUE(PollUntil([&] {
    Pump();
    return script.Done();
  }));
  Pump();
  EXPECT_EQ(searchText, u"Search server to register");
  EXPECT_EQ(enabledWhileSearching, 1u);
  EXPECT_TRUE(formStayed);
  EXPECT_TRUE(usable);
  EXPECT_FALSE(boxShown) << "no \"Register Failed.\"";
  EXPECT_EQ(rtc->profiles.size(), 1u) << "no second server tried";
  EXPECT_EQ(rtc->EnabledNow(), 0u);
  EXPECT_FALSE(main->Session().Voip()->IsBusy());
}

// Back in the gateway's "Confirm" box: the registration is dropped, the
// confirmed request never goes, and the form stays open in VoIP mode.
TEST_F(VoipScreensTest, BackInConfirmUnregistersAndKeepsTheFormInVoipMode) {
  SetSystemState(u"System\\State\\Hardware", u"Wifi", 19);
  short replyId = 0;
  bool formStayed = false;
  bool usable = false;
  bool voipMode = false;
  dialog_test::Script script;
  OpenFormAndCallNow(script);
  script.Then([&] { rtc->Registration(rtc::RegistrationState::kRegistered, 200); })
      .Then([&] {
        ASSERT_TRUE(PollUntil([&] { return !test_support::Requests(gw, PKT_VOIP_CALL).empty(); }));
        replyId = test_support::Requests(gw, PKT_VOIP_CALL).front().GetId();
        std::string error;
        auto ok = gateway::BuildPacket("PKT_OK", {FieldValue(1, "Free call. Continue?")}, replyId, &error);
        ASSERT_TRUE(ok) << error;
        ASSERT_TRUE(gw.SendUnsolicited(*ok));
        // The next step runs inside the "Confirm" box the reply opens.
        ASSERT_TRUE(PollUntil([&] {
          MSG m;
          return PeekMessage(&m, Main(), WM_PACKET_ARRIVED, WM_PACKET_ARRIVED, PM_NOREMOVE) &&
                 static_cast<WORD>(m.lParam) == static_cast<WORD>(replyId);
        }));
        script.Continue();
      })
      .Then([&] {
        auto* box = dialog_test::FindOne<CPopupMsgDlg>();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->GetText(), u"Free call. Continue?");
        EXPECT_EQ(rtc->EnabledNow(), 1u);
        box->PostMessage(WM_COMMAND, ID_BACKCONTINUE_BACK, 0);
      })
      .Then([&] {
        auto* form = dialog_test::FindOne<CVoIPCallDlg>();
        formStayed = form != nullptr;
        usable =
            form && !form->IsBusy() && !test_support::ShownProgress(form->GetProgress()) && !form->IsTimerRunning();
        voipMode = form && form->UsesVoip() && !form->IsItemFocusable(CVoIPCallDlg::ITEM_ORIGIN);
        if (form) form->PostMessage(WM_COMMAND, ID_BACK_BACK, 0);
      });
  script.Start();
  ASSERT_TRUE(PollUntil([&] {
    Pump();
    return script.Done();
  }));
  Pump();
  EXPECT_TRUE(formStayed);
  EXPECT_TRUE(usable);
  EXPECT_TRUE(voipMode);
  EXPECT_EQ(rtc->EnabledNow(), 0u) << "unregistered";
  const auto calls = test_support::Requests(gw, PKT_VOIP_CALL);
  ASSERT_EQ(calls.size(), 1u) << "no confirmed request";
  EXPECT_EQ(calls[0].GetField(5).GetByte(), VOIP_CALL_FIRST_REQUEST);
}

// ---- Windows over a call, and what arrives underneath --------------------------------------------

// The contact list's part here: its poll opens the contact request and the
// received-file box over itself, whatever is in front.
class PollingScreen : public CStackedDialog {
 public:
  static constexpr UINT kFileArrived = WM_APP + 11;
  static constexpr UINT kRequestArrived = WM_APP + 12;
  explicit PollingScreen(CWnd* parent) : CStackedDialog(IDD_CONTACTS, parent) {}

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kFileArrived) {
      AskConfirmation(this, IDR_MENU_NO_OK, u"File Receive", u"anna sent you a file");
      return 0;
    }
    if (message == kRequestArrived) {
      RunContactRequest(this, u"ivan", u"http://pages.test/ivan");
      return 0;
    }
    return CStackedDialog::WindowProc(message, wParam, lParam);
  }
};

class CallSeamsTest : public VoipScreensTest {
 protected:
  void SetUp() override {
    VoipScreensTest::SetUp();
    // The list screen sits over the screen the fixture opened.
    screen = std::make_unique<PollingScreen>(main.get());
    ASSERT_TRUE(screen->Create(IDD_CONTACTS, main.get()));
    ::SetActiveWindow(screen->m_hWnd);
  }
  void TearDown() override {
    screen.reset();
    VoipScreensTest::TearDown();
  }

  // The topmost shown window that can take the keys: what the user sees on top.
  HWND Front() const {
    for (HWND h = ::GetWindow(main->m_hWnd, GW_HWNDFIRST); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
      if (!::IsWindowVisible(h) || (::GetWindowLongPtr(h, GWL_EXSTYLE) & WS_EX_NOACTIVATE)) continue;
      return h;
    }
    return nullptr;
  }

  // The window on top owns the keys (the action key, the pad and the soft
  // keys), and nothing whose screen ended is left on screen: every shown
  // window is a live screen on the open-dialog stack (or the hub under
  // them), and every shown soft-key strip belongs to a shown window.
  void ExpectFrontOwnsTheKeys(HWND expected, const std::string& when) {
    SCOPED_TRACE(when);
    const HWND front = Front();
    EXPECT_EQ(front, expected);
    EXPECT_EQ(::GetActiveWindow(), front);
    const HWND focus = ::GetFocus();
    EXPECT_TRUE(focus == front || ::IsChild(front, focus));
    EXPECT_EQ(shell::FrontMenuBar(), ::SHFindMenuBar(front));
    for (HWND h : core::AllWindows()) {
      if (!::IsWindowVisible(h) || ::GetParent(h) == nullptr) continue;
      if (::GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD) continue;
      if (::GetWindowLongPtr(h, GWL_EXSTYLE) & WS_EX_NOACTIVATE) {
        EXPECT_TRUE(::IsWindowVisible(::GetParent(h))) << "a soft-key strip of a window that ended";
        continue;
      }
      CWnd* object = CWnd::FromHandlePermanent(h);
      const bool live =
          object == main.get() || object == main->LoginDialog() || main->GetDialogStack().Contains(object);
      EXPECT_TRUE(live) << "a window left on screen after it ended";
    }
  }

  template <class T>
  HWND Shown() {
    T* window = dialog_test::FindOne<T>();
    return window ? window->m_hWnd : nullptr;
  }

  void Run(dialog_test::Script& script) {
    script.Start();
    ASSERT_TRUE(PollUntil([&] {
      Pump();
      return script.Done();
    }));
    Pump();
  }

  std::unique_ptr<PollingScreen> screen;
  std::shared_ptr<FakeSession> session = std::make_shared<FakeSession>();
};

// What opens over the call window, the prompt and the boxes, and what ends
// underneath them: at each step the window on top has the keys.
TEST_F(CallSeamsTest, TheWindowOnTopOwnsTheKeysWhateverArrivesOrEndsUnderneath) {
  enum class Event { kFileArrived, kRequestArrived, kCallEnded, kPromptTimesOut, kPromptRejected };
  struct Case {
    const char* name;
    bool accept;                // the call window is on top (else the prompt)
    std::vector<Event> events;  // in order, each with its check
  };
  const Case cases[] = {
      {"a file box over the call window, then the far end hangs up", true, {Event::kFileArrived, Event::kCallEnded}},
      {"a contact request over the call window, then the far end hangs up",
       true,
       {Event::kRequestArrived, Event::kCallEnded}},
      {"a file box over the prompt, then Reject", false, {Event::kFileArrived, Event::kPromptRejected}},
      {"a contact request over the prompt, which times out", false, {Event::kRequestArrived, Event::kPromptTimesOut}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    session = std::make_shared<FakeSession>();
    OfferReady();
    HWND over = nullptr;  // the box or request that arrived
    dialog_test::Script script;
    script.Then([&] {
      script.Continue();  // the prompt's loop runs the next steps
      rtc->Arrive(session);
    });
    if (c.accept) {
      script.Then([&] {
        script.Continue();  // the call window's loop
        Press(dialog_test::FindOne<CAcceptDlg>(), VK_RETURN);
      });
    }
    script.Then(
        [&] { ExpectFrontOwnsTheKeys(c.accept ? Shown<VoIPRTCDlg>() : Shown<CAcceptDlg>(), "the call's window"); });
    for (Event e : c.events) {
      switch (e) {
        case Event::kFileArrived:
        case Event::kRequestArrived:
          script.Then([&, e] {
            // The poll's box opens in front; the next step runs in its loop.
            screen->PostMessage(e == Event::kFileArrived ? PollingScreen::kFileArrived
                                                         : PollingScreen::kRequestArrived);
            script.Continue();
          });
          script.Then([&] {
            over = Front();
            ASSERT_TRUE(over == Shown<CPopupMsgDlg>() || over == Shown<CContactReqDlg>());
            ExpectFrontOwnsTheKeys(over, "what arrived is on top");
          });
          break;
        case Event::kCallEnded:
          script.Then([&] {
            script.Continue();  // the disconnection box's loop
            rtc->Session(session, rtc::SessionState::kDisconnected);
          });
          script.Then([&] {
            CPopupMsgDlg* box = nullptr;
            for (CPopupMsgDlg* shown : dialog_test::FindVisible<CPopupMsgDlg>()) {
              if (shown->GetText() == u"The call was disconnected.") box = shown;
            }
            ASSERT_NE(box, nullptr);
            ExpectFrontOwnsTheKeys(box->m_hWnd, "the disconnection box");
            box->SendMessage(WM_COMMAND, ID_CLOSE_CLOSE, 0);
          });
          script.Then([&] {
            EXPECT_EQ(Shown<VoIPRTCDlg>(), nullptr);
            ExpectFrontOwnsTheKeys(over, "the call's window ended under the box");
          });
          break;
        case Event::kPromptTimesOut:
          script.Then([&] {
            clock_->Advance(CAcceptDlg::kTimeoutMs);
            Pump();  // timers come when nothing else is queued
          });
          script.Then([&] {
            // The call is turned down at once, with the request still up.
            EXPECT_EQ(session->terminations, std::vector<rtc::TerminateReason>{rtc::TerminateReason::kTimeout});
            EXPECT_EQ(Shown<CAcceptDlg>(), nullptr);
            ExpectFrontOwnsTheKeys(over, "the prompt timed out under the request");
          });
          break;
        case Event::kPromptRejected:
          script.Then([&] { dialog_test::FindOne<CAcceptDlg>()->SendMessage(WM_COMMAND, ID_ACCEPTREJECT_REJECT, 0); });
          script.Then([&] {
            EXPECT_EQ(session->terminations, std::vector<rtc::TerminateReason>{rtc::TerminateReason::kReject});
            ExpectFrontOwnsTheKeys(over, "the prompt was turned down under the box");
          });
          break;
      }
    }
    // The soft key of what is on top closes it, and the list has the keys.
    script.Then([&] {
      if (dialog_test::FindOne<CPopupMsgDlg>()) {
        core::InjectKeyPress(VK_TSOFT2);  // "Ok"
      } else {
        ::SendMessage(over, WM_COMMAND, IDCANCEL, 0);
      }
    });
    script.Then([&] { ExpectFrontOwnsTheKeys(screen->m_hWnd, "back on the list"); });
    Run(script);
    if (!c.accept && session->terminations.empty()) session->Terminate(rtc::TerminateReason::kNormal);
    rtc->Session(session, rtc::SessionState::kDisconnected);
    Pump();
  }
}

// The session ends under a box over the call window: every window goes,
// and the connection error is in front of the login screen with the keys.
TEST_F(CallSeamsTest, ALostSessionLeavesOnlyTheLoginScreenWithItsBox) {
  dispatch_test::FakeLogin& loginScreen = OpenLogin();
  OfferReady();
  dialog_test::Script script;
  script
      .Then([&] {
        script.Continue();
        rtc->Arrive(session);
      })
      .Then([&] {
        script.Continue();
        Press(dialog_test::FindOne<CAcceptDlg>(), VK_RETURN);
      })
      .Then([&] {
        screen->PostMessage(PollingScreen::kFileArrived);
        script.Continue();
      })
      .Then([&] {
        script.Continue();  // the connection error's loop
        main->ReturnToLogin();
      })
      .Then([&] {
        EXPECT_EQ(Shown<VoIPRTCDlg>(), nullptr);
        EXPECT_FALSE(screen->IsWindowVisible());
        auto* box = dialog_test::FindOne<CPopupMsgDlg>();
        ASSERT_NE(box, nullptr);
        ExpectFrontOwnsTheKeys(box->m_hWnd, "the connection error");
        core::InjectKeyPress(VK_TSOFT1);  // "Back"
      })
      .Then([&] { EXPECT_EQ(::GetActiveWindow(), loginScreen.m_hWnd); });
  Run(script);
}

// The call window's two tips are whole in both orientations (in portrait
// "...please hangup" takes a second line and the rows below move down),
// and it leaves no pixel of an earlier frame.
TEST_F(VoipScreensTest, CallWindowShowsItsTipsWholeInBothOrientations) {
  OfferReady();
  auto session = std::make_shared<FakeSession>();
  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    test_support::LeaveEarlierFrame();
    Pump();
    auto* window = dialog_test::FindOne<VoIPRTCDlg>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(std::vector<std::string>{}, test_support::CutLabels(window->m_hWnd));
    EXPECT_EQ(0, test_support::EarlierFramePixels(window->m_hWnd));
  };
  dialog_test::Script script;
  script
      .Then([&] {
        script.Continue();
        rtc->Arrive(session);
      })
      .Then([&] {
        script.Continue();
        Press(dialog_test::FindOne<CAcceptDlg>(), VK_RETURN);
      })
      .Then([&] { check("portrait"); })
      .Then([&] {
        core::RotateScreen();
        check("landscape");
        core::RotateScreen();
        check("portrait again");
      })
      .Then([&] {
        script.Continue();
        rtc->Session(session, rtc::SessionState::kDisconnected);
      })
      .Then([&] { dialog_test::FindOne<CPopupMsgDlg>()->PostMessage(WM_COMMAND, ID_CLOSE_CLOSE, 0); });
  script.Start();
  ASSERT_TRUE(PollUntil([&] {
    Pump();
    return script.Done();
  }));
  Pump();
  EXPECT_EQ(dialog_test::FindOne<VoIPRTCDlg>(), nullptr);
}
}  // namespace
}  // namespace voip_test
