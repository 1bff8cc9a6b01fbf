// A call that ends while the contact list's poll opens a contact request,
// headless and in virtual time, with the screens nested as the running
// client nests them: the contact list modal over the login screen, the call
// prompt and then the call window over the list, the disconnection box over
// the call window, and the poll's contact request and received-file box
// over the list, wherever the call is. At every step the window on top has
// the keys (the pad and the soft keys), and the login screen never comes
// to the front while the session runs.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "calls/accept_dlg.h"
#include "calls/voip_rtc_dlg.h"
#include "contacts/contact_request_dlg.h"
#include "contacts/contacts_dlg.h"
#include "core/input.h"
#include "fake_rtc_client.h"
#include "res/resource_ids.h"
#include "shell/menu_bar.h"
#include "support/screen_steps.h"
#include "ui/list_menu_dlg.h"
#include "ui/message_box_dlg.h"
#include "ui/message_box_popup.h"
#include "voip/voip_engine.h"
#include "voip_fixture.h"

namespace voip_test {
namespace {

using dispatch_test::Build;
using gateway::FieldValue;
using test_support::Expect;
using test_support::Press;
using test_support::Step;

constexpr const char16_t* kDisconnected = u"The call was disconnected.";

// The login screen as the session sees it: modal over the main dialog,
// with its own soft keys. It counts the times it came to the front (was
// made the active window) and the soft-key commands it was given.
class WatchedLogin : public dispatch_test::FakeLogin {
 public:
  explicit WatchedLogin(CMainDlg* main) : FakeLogin(main) {}
  BOOL OnInitDialog() override {
    FakeLogin::OnInitDialog();
    popup::CreateBar(m_hWnd, IDR_MENU_EXIT, SHCMBF_HMENU);
    return TRUE;
  }
  bool sessionRunning = false;
  int cameToFront = 0;
  int commands = 0;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (sessionRunning && message == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE && ::GetActiveWindow() == m_hWnd) {
      ++cameToFront;
    }
    if (sessionRunning && message == WM_COMMAND) {
      ++commands;
      return 0;  // "Exit" would end the run
    }
    return FakeLogin::WindowProc(message, wParam, lParam);
  }
};

CContact GroupHeader(int group, const char16_t* name) {
  CContact c;
  c.Construct(0, group, CString(), CString(), CString(), 0, CString(), CString(), CString(), CString(), 0, 0, 0, 0,
              name);
  return c;
}

// When the far end hangs up, against the poll that opens the request.
enum class CallEnd {
  kBeforeThePoll,   // the box is up when the poll opens the request over it
  kBoxClosedFirst,  // the box was closed before the poll opens the request
  kAsThePollRuns,   // the hang-up and the poll come in one turn of the loop
  kUnderTheRequest  // the request is up when the box opens over it
};
// How the user closes "The call was disconnected.".
enum class BoxClose { kSoftKey, kEnter };

struct Case {
  const char* name;
  CallEnd end;
  BoxClose close;
};

const Case kCases[] = {
    {"HangUpBeforeThePollBoxClosedBySoftKey", CallEnd::kBeforeThePoll, BoxClose::kSoftKey},
    {"HangUpBeforeThePollBoxClosedByEnter", CallEnd::kBeforeThePoll, BoxClose::kEnter},
    {"BoxClosedBeforeThePollBySoftKey", CallEnd::kBoxClosedFirst, BoxClose::kSoftKey},
    {"BoxClosedBeforeThePollByEnter", CallEnd::kBoxClosedFirst, BoxClose::kEnter},
    {"HangUpAsThePollRunsBoxClosedBySoftKey", CallEnd::kAsThePollRuns, BoxClose::kSoftKey},
    {"HangUpAsThePollRunsBoxClosedByEnter", CallEnd::kAsThePollRuns, BoxClose::kEnter},
    {"HangUpUnderTheRequestBoxClosedBySoftKey", CallEnd::kUnderTheRequest, BoxClose::kSoftKey},
    {"HangUpUnderTheRequestBoxClosedByEnter", CallEnd::kUnderTheRequest, BoxClose::kEnter},
};

class CallUnderPollTest : public VoipSessionTest, public ::testing::WithParamInterface<Case> {
 protected:
  CallUnderPollTest() : VoipSessionTest(u"demo") {}
  void SetUp() override {
    VoipSessionTest::SetUp();
    gw.Script(PKT_ALLOW_CONTACT_REQUEST, {});
    // Two groups: Allow asks which one.
    Store().Insert(GroupHeader(0, u"Friends"));
    Store().Insert(GroupHeader(1, u"Family"));
  }
  void TearDown() override {
    list.reset();
    watchedLogin.reset();
    VoipSessionTest::TearDown();
  }

  // The offer is taken, registered and answered ready by the gateway; the
  // SIP call then arrives and the prompt runs its loop.
  void OfferAndRing() {
    Handle(Build("PKT_VOIP_INCOMING", {FieldValue(1, "alice"), FieldValue(2, ""), FieldValue(3, 1),
                                       FieldValue(4, "10.0.0.5"), FieldValue(5, 2)}));
    ASSERT_EQ(rtc->EnabledNow(), 1u);
    rtc->Registration(rtc::RegistrationState::kRegistered, 200);
    ASSERT_TRUE(gw.WaitForRequest(PKT_VOIP_READY));
    Answer(PKT_VOIP_READY);
    Pump();
    rtc->Arrive(session);
  }

  // The gateway answers the last request of that type with PKT_OK; the
  // loop running then handles it.
  void Answer(short type) {
    const CPacket request = test_support::Requests(gw, type).back();
    std::string error;
    auto ok = gateway::BuildPacket("PKT_OK", {FieldValue(1, "ok")}, request.GetId(), &error);
    ASSERT_TRUE(ok) << error;
    Deliver(*ok);
  }

  // Seconds since the contact list opened.
  void AdvanceTo(int seconds) {
    const std::uint64_t at = start + static_cast<std::uint64_t>(seconds) * 1000;
    const std::uint64_t now = (**clock_).NowMs();
    ASSERT_GE(at, now);
    clock_->Advance(at - now);
  }
  // A step that moves time on; the timers then due fire before the next.
  Step At(int seconds, std::function<void()> then = nullptr) {
    return Expect("at " + std::to_string(seconds) + " s", nullptr, [this, seconds, then] {
      AdvanceTo(seconds);
      if (then) then();
    });
  }

  // The topmost shown window that can take the keys: what the user sees.
  HWND Front() const {
    for (HWND h = ::GetWindow(main->m_hWnd, GW_HWNDFIRST); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
      if (!::IsWindowVisible(h) || (::GetWindowLongPtr(h, GWL_EXSTYLE) & WS_EX_NOACTIVATE)) continue;
      return h;
    }
    return nullptr;
  }
  // The window on top has the keys: it is the active window, the focus is
  // in it, the soft keys are its own and it takes input.
  bool FrontOwnsTheKeys(HWND expected) const {
    if (!expected || Front() != expected || ::GetActiveWindow() != expected) return false;
    const HWND focus = ::GetFocus();
    if (focus != expected && !::IsChild(expected, focus)) return false;
    return shell::FrontMenuBar() == ::SHFindMenuBar(expected) && ::IsWindowEnabled(expected);
  }
  // A step that waits until `window()` is in front with the keys, then acts.
  Step InFront(std::string name, std::function<HWND()> window, std::function<void()> act = nullptr) {
    return Expect(
        std::move(name), [this, window] { return FrontOwnsTheKeys(window()); }, std::move(act));
  }

  static HWND Box(const CString& text) {
    for (CPopupMsgDlg* box : dialog_test::FindVisible<CPopupMsgDlg>()) {
      if (box->GetText() == text) return box->m_hWnd;
    }
    return nullptr;
  }
  template <class T>
  static HWND Shown() {
    T* window = dialog_test::FindOne<T>();
    return window ? window->m_hWnd : nullptr;
  }
  HWND List() const { return list && list->m_hWnd ? list->m_hWnd : nullptr; }

  // Runs the steps with the login screen modal over the main dialog and the
  // contact list modal over it, until the last step acted.
  void RunSession(std::vector<Step> road) {
    std::vector<Step> steps;
    steps.push_back(Expect(
        "the login screen", [this] { return watchedLogin->m_hWnd && FrontOwnsTheKeys(watchedLogin->m_hWnd); },
        [this] {
          start = (**clock_).NowMs();
          watchedLogin->sessionRunning = true;
          list = std::make_unique<CContactsDlg>(watchedLogin.get());
          list->DoModal();
        }));
    steps.push_back(InFront("the contact list", [this] { return List(); }));
    test_support::Append(steps, std::move(road));
    steps.push_back(Expect("the end", nullptr, [this] { watchedLogin->sessionRunning = false; }));
    test_support::ScriptDriver driver(std::move(steps), std::chrono::seconds(60));
    watchedLogin = std::make_unique<WatchedLogin>(main.get());
    watchedLogin->DoModal();
    EXPECT_TRUE(driver.Finished()) << driver.Failure();
    EXPECT_EQ(watchedLogin->cameToFront, 0) << "the login screen came to the front during the session";
    EXPECT_EQ(watchedLogin->commands, 0) << "the login screen's soft keys took a key during the session";
  }

  std::shared_ptr<FakeSession> session = std::make_shared<FakeSession>();
  std::unique_ptr<WatchedLogin> watchedLogin;
  std::unique_ptr<CContactsDlg> list;
  std::uint64_t start = 0;
};

// The road of a session with a call: alice calls at 8 s and the call is
// taken with Enter; the far end hangs up around 30 s; ivan's contact
// request (queued at 25 s) comes with the poll at 30 s; a file arrives at
// 35 s. Every way the hang-up and the poll can meet, and both ways of
// closing the disconnection box, end the same: the request takes Down, Up
// and Enter on Allow, the group chooser comes, the allow goes to the
// gateway, and the boxes due later still show.
TEST_P(CallUnderPollTest, TheRequestOverAnEndedCallTakesTheKeysAndLaterBoxesShow) {
  const Case& c = GetParam();
  const auto hangUp = [this] { rtc->Session(session, rtc::SessionState::kDisconnected); };
  const auto queueRequest = [this] { main->Session().ContactRequests().Push({u"ivan", u"http://pages.test/ivan"}); };
  const auto closeBox = [close = c.close] { Press(close == BoxClose::kSoftKey ? VK_TSOFT1 : VK_RETURN); };
  const std::size_t allowsBefore = test_support::Requests(gw, PKT_ALLOW_CONTACT_REQUEST).size();

  std::vector<Step> road = {
      At(8, [this] { OfferAndRing(); }),
      InFront(
          "the call prompt", [] { return Shown<CAcceptDlg>(); }, [] { Press(VK_RETURN); }),
      InFront("the call window", [] { return Shown<VoIPRTCDlg>(); }),
      At(10),
      At(20),
      At(25, queueRequest),
  };
  switch (c.end) {
    case CallEnd::kBeforeThePoll:
      road.push_back(At(28, hangUp));
      road.push_back(InFront("the disconnection box", [] { return Box(kDisconnected); }));
      road.push_back(At(30));
      break;
    case CallEnd::kBoxClosedFirst:
      road.push_back(At(28, hangUp));
      road.push_back(InFront(
          "the disconnection box", [] { return Box(kDisconnected); }, closeBox));
      road.push_back(InFront(
          "the list after the call", [this] { return List(); }, [] { EXPECT_EQ(Shown<VoIPRTCDlg>(), nullptr); }));
      road.push_back(At(30));
      break;
    case CallEnd::kAsThePollRuns:
      road.push_back(At(30, hangUp));
      break;
    case CallEnd::kUnderTheRequest:
      road.push_back(At(30));
      road.push_back(InFront("the request over the call window", [] { return Shown<CContactReqDlg>(); }));
      road.push_back(At(32, hangUp));
      road.push_back(InFront(
          "the disconnection box over the request", [] { return Box(kDisconnected); }, closeBox));
      road.push_back(Expect("the call window gone", [] { return Shown<VoIPRTCDlg>() == nullptr; }));
      break;
  }
  test_support::Append(
      road,
      {
          InFront("the contact request", [] { return Shown<CContactReqDlg>(); }),
          At(35,
             [this] {
               main->Session().ReceivedFiles().Push({u"alice sent you a file", u""});
             }),
          At(45, [] { Press(VK_DOWN); }),
          Expect(
              "Reject focused",
              [] {
                auto* r = dialog_test::FindOne<CContactReqDlg>();
                return r && r->GetFocusIndex() == CContactReqDlg::ITEM_REJECT;
              },
              [] { Press(VK_UP); }),
          Expect(
              "Allow focused",
              [] {
                auto* r = dialog_test::FindOne<CContactReqDlg>();
                return r && r->GetFocusIndex() == CContactReqDlg::ITEM_ALLOW;
              },
              [] { Press(VK_RETURN); }),
          InFront(
              "Add to Group", [] { return Shown<CListMenuDlg>(); }, [] { Press(VK_RETURN); }),
          Expect(
              "the allow sent",
              [this, allowsBefore] {
                return test_support::Requests(gw, PKT_ALLOW_CONTACT_REQUEST).size() > allowsBefore;
              },
              [this] { Answer(PKT_ALLOW_CONTACT_REQUEST); }),
          // The file's box comes once the request is answered.
          InFront(
              "the received file", [] { return Box(u"alice sent you a file"); }, [] { Press(VK_TSOFT1); }),  // "No"
      });
  if (c.end == CallEnd::kBeforeThePoll || c.end == CallEnd::kAsThePollRuns) {
    road.push_back(InFront(
        "the disconnection box, at last", [] { return Box(kDisconnected); }, closeBox));
  }
  test_support::Append(
      road, {
                InFront(
                    "back on the list", [this] { return List(); },
                    [this] {
                      EXPECT_EQ(Shown<VoIPRTCDlg>(), nullptr);
                      main->Session().ReceivedFiles().Push({u"bob sent you a file", u""});
                      AdvanceTo(60);
                    }),
                InFront(
                    "a later file's box", [] { return Box(u"bob sent you a file"); }, [] { Press(VK_TSOFT1); }),
                InFront("the list again", [this] { return List(); }),
            });
  RunSession(std::move(road));
  const auto allows = test_support::Requests(gw, PKT_ALLOW_CONTACT_REQUEST);
  ASSERT_EQ(allows.size(), allowsBefore + 1);
  EXPECT_EQ(allows.back().GetField(1).GetString(), CString(u"ivan"));
}

INSTANTIATE_TEST_SUITE_P(Roads, CallUnderPollTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace voip_test
