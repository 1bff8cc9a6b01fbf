// Server alerts, IM gateway notices and the session ended by the gateway:
// what is shown over which screen, and that an alert's answer is never
// taken by a screen for the answer to its own question.

#include <algorithm>

#include "dispatcher_fixture.h"
#include "store/contact.h"
#include "ui/alert_box.h"
#include "ui/message_box.h"
#include "ui/message_box_dlg.h"
#include "ui/notice_box.h"

namespace dispatch_test {
namespace {

using dialog_test::FindOne;
using dialog_test::FindVisible;
using dialog_test::Script;
using gateway::FieldValue;

CPacket Alert(int level, const char* text) { return Build("PKT_ALERT", {FieldValue(1, level), FieldValue(2, text)}); }

struct SeenAlert {
  bool shown = false;
  CString title;
  CString text;
  UINT menu = 0;
  int type = -1;
  CWnd* parent = nullptr;
};

// A script step that notes the alert on screen and presses a key on it.
std::function<void()> NoteAlertAndPress(SeenAlert* seen, UINT key) {
  return [seen, key] {
    CAlertMsgDlg* box = FindOne<CAlertMsgDlg>();
    if (box) {
      seen->shown = true;
      seen->title = box->GetTitle();
      seen->text = box->GetText();
      seen->menu = box->GetMenuId();
      seen->type = box->GetType();
      seen->parent = box->m_pParentWnd;
    }
    core::InjectKeyPress(key);
  };
}

TEST_F(DispatcherTest, AlertLevelsPickTitleSoftKeyAndColourAndShowOverTheScreenInFront) {
  struct Case {
    int level;
    const char16_t* title;
    UINT menu;
    int type;
  };
  const Case cases[] = {
      {1, u"Info", IDR_MENU_CONTINUE, ALERT_TYPE_INFO},
      {2, u"Warning", IDR_MENU_CLOSE, ALERT_TYPE_ERROR},
      {3, u"Error", IDR_MENU_BACK, ALERT_TYPE_ERROR},
  };
  OpenLogin();
  OpenScreen();  // underneath: not the one in front
  QuestionScreen& front = OpenScreen();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    front.heard.clear();
    Deliver(Alert(c.level, "Maintenance at noon"));
    SeenAlert seen;
    Script script;
    script.Then(NoteAlertAndPress(&seen, VK_TSOFT1));
    script.Start();
    Pump();
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.title, c.title);
    EXPECT_EQ(seen.text, u"Maintenance at noon");
    EXPECT_EQ(seen.menu, c.menu);
    EXPECT_EQ(seen.type, c.type);
    EXPECT_EQ(seen.parent, &front);
    EXPECT_EQ(FindOne<CAlertMsgDlg>(), nullptr);
    EXPECT_EQ(Waiting(PKT_ALERT), 0u);
    // The screen in front is told to activate again once the box is gone.
    ASSERT_FALSE(front.heard.empty());
    EXPECT_EQ(front.heard.back().message, static_cast<UINT>(WM_ACTIVATE));
    EXPECT_EQ(front.heard.back().wParam, static_cast<WPARAM>(WA_ACTIVE));
  }
}

TEST_F(DispatcherTest, AlertOverTheLoginDialogWhenNoScreenIsOpen_NothingWithoutEither) {
  // No login dialog and no screen: the alert is taken and nothing is shown.
  Handle(Alert(2, "Nobody sees this"));
  EXPECT_EQ(Waiting(PKT_ALERT), 0u);
  EXPECT_TRUE(FindVisible<CAlertMsgDlg>().empty());

  FakeLogin& login = OpenLogin();
  Deliver(Alert(2, "Server busy"));
  SeenAlert seen;
  Script script;
  script.Then(NoteAlertAndPress(&seen, VK_TSOFT1));
  script.Start();
  Pump();
  ASSERT_TRUE(seen.shown);
  EXPECT_EQ(seen.title, u"Warning");
  EXPECT_EQ(seen.parent, &login);
}

TEST_F(DispatcherTest, AlertOfAnUnknownLevelShowsNothing) {
  OpenScreen();
  for (int level : {0, 4, -1}) {
    Handle(Alert(level, "?"));
    EXPECT_TRUE(FindVisible<CAlertMsgDlg>().empty()) << level;
  }
  EXPECT_EQ(Waiting(PKT_ALERT), 0u);
}

TEST_F(DispatcherTest, ContinueOnAnAlertNeverAnswersTheQuestionOfTheScreenUnderIt) {
  // A screen waits to ask its own question (a paid call-back waiting for the
  // gateway's terms, say); a server "Info" arrives over it and the user
  // presses "Continue ".
  QuestionScreen& screen = OpenScreen();
  screen.question.Ask();
  Deliver(Alert(1, "New features!"));
  SeenAlert seen;
  Script script;
  script.Then(NoteAlertAndPress(&seen, VK_TSOFT1));
  script.Start();
  Pump();
  ASSERT_TRUE(seen.shown);
  ASSERT_EQ(seen.parent, &screen);
  // The screen did hear a confirmation, and it was not its own.
  const auto confirmed = std::find_if(screen.heard.begin(), screen.heard.end(),
                                      [](const Heard& h) { return h.message == WM_POPUP_CONFIRMED; });
  ASSERT_NE(confirmed, screen.heard.end());
  EXPECT_EQ(screen.acted, 0);
  EXPECT_TRUE(screen.question.IsPending());

  // Its own box, answered with Ok, is acted on once.
  Script own;
  own.Then([] { core::InjectKeyPress(VK_TSOFT2); });
  own.Start();
  EXPECT_EQ(AskConfirmation(&screen, IDR_MENU_NO_OK, u"Call back", u"Costs apply. Go on?", screen.question.Id()), 1);
  EXPECT_EQ(screen.acted, 1);
}

TEST_F(DispatcherTest, AlertArrivingWhileAScreenAsksItsQuestionLeavesTheQuestionOpen) {
  // "Delete contact?" is open when a server alert comes; the alert goes over
  // the question box, and its "Continue " neither deletes nor closes the question.
  QuestionScreen& screen = OpenScreen();
  SeenAlert seen;
  bool questionStillOpen = false;
  Script script;
  script.Then([&] { Deliver(Alert(1, "Hello")); }).Then(NoteAlertAndPress(&seen, VK_TSOFT1)).Then([&] {
    questionStillOpen = FindOne<CPopupMsgDlg>() != nullptr;
    core::InjectKeyPress(VK_TSOFT1);  // "No"
  });
  script.Start();
  const int answer = AskConfirmation(&screen, IDR_MENU_NO_OK, u"Delete", u"Delete contact?", screen.question.Ask());
  ASSERT_TRUE(seen.shown);
  EXPECT_TRUE(questionStillOpen);
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(screen.acted, 0);
  EXPECT_EQ(screen.declined, 1);
}

TEST_F(DispatcherTest, AlertsComeOneAfterAnotherNeverOneInsideAnother) {
  QuestionScreen& screen = OpenScreen();
  std::vector<CString> shown;
  std::vector<std::size_t> openAtOnce;
  auto noteAndClose = [&] {
    const auto boxes = FindVisible<CAlertMsgDlg>();
    openAtOnce.push_back(boxes.size());
    if (!boxes.empty()) shown.push_back(boxes.front()->GetText());
    core::InjectKeyPress(VK_RETURN);
  };
  Deliver(Alert(1, "first"));
  Script script;
  script.Then([&] { Deliver(Alert(3, "second")); }).Then(noteAndClose).Then(noteAndClose);
  script.Start();
  Pump();
  EXPECT_EQ(shown, (std::vector<CString>{u"first", u"second"}));
  EXPECT_EQ(openAtOnce, (std::vector<std::size_t>{1, 1}));
  EXPECT_TRUE(FindVisible<CAlertMsgDlg>().empty());
  (void)screen;
}

TEST_F(DispatcherTest, ImGatewayNoticeIsShownOverTheScreenInFront) {
  QuestionScreen& screen = OpenScreen();
  CContact yahooOnly;
  yahooOnly.Construct(1, 0, u"Y", u"", u"", 0, u"", u"y1", u"", u"", 0, PRESENCE_ONLINE, 0, 0, u"");
  Store().Insert(yahooOnly);
  Deliver(
      Build("PKT_IM_STATUS", {FieldValue(1, NET_YAHOO), FieldValue(2, 2), FieldValue(3, "You signed in elsewhere")}));
  CString title, text;
  int kind = -1;
  CWnd* parent = nullptr;
  Script script;
  script.Then([&] {
    CImSessionDlg* box = FindOne<CImSessionDlg>();
    ASSERT_NE(box, nullptr);
    title = box->GetTitle();
    text = box->GetText();
    kind = box->GetKind();
    parent = box->m_pParentWnd;
    core::InjectKeyPress(VK_TSOFT1);
  });
  script.Start();
  Pump();
  EXPECT_EQ(title, u"Yahoo!");
  EXPECT_EQ(text, u"You signed in elsewhere");
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(parent, &screen);
  EXPECT_EQ(Store().GetCount(), 0);
  EXPECT_TRUE(screen.heard.empty() || screen.heard.back().message == static_cast<UINT>(WM_ACTIVATE));
}

TEST_F(DispatcherTest, SessionEndedClosesEveryScreenAndTellsTheLoginDialog) {
  FakeLogin& login = OpenLogin();
  // Only the login dialog: nothing happens.
  Handle(Build("PKT_SESSION_ENDED", {}));
  EXPECT_TRUE(FindVisible<CPopupMsgDlg>().empty());

  QuestionScreen& screen = OpenScreen();
  main->Session().AddServerMenuEntry({1, 1, u"Games", u"http://g"});
  const HWND screenWindow = screen.GetSafeHwnd();
  Deliver(Build("PKT_SESSION_ENDED", {}));
  CString title, text;
  CWnd* parent = nullptr;
  bool screenGone = false;
  Script script;
  script.Then([&] {
    CPopupMsgDlg* box = FindOne<CPopupMsgDlg>();
    ASSERT_NE(box, nullptr);
    title = box->GetTitle();
    text = box->GetText();
    parent = box->m_pParentWnd;
    screenGone = !::IsWindowVisible(screenWindow) && !main->GetDialogStack().Contains(&screen);
    core::InjectKeyPress(VK_TSOFT1);
  });
  script.Start();
  Pump();
  EXPECT_EQ(title, u"Error");
  EXPECT_EQ(text, u"Connection to sever is lost. Please reconnect.");
  EXPECT_EQ(parent, &login);
  EXPECT_TRUE(screenGone);
  EXPECT_EQ(main->Session().Transport().GetNotifyWindow(), login.GetSafeHwnd());
  EXPECT_TRUE(main->Session().ServerMenuEntries().empty());
}

}  // namespace
}  // namespace dispatch_test
