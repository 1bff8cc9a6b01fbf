// The connection-type wizard, the manual server screen and the welcome
// screen, headless, with keys only, against the test gateway over real
// loopback TCP and HTTP. The whole application runs: splash, first-run
// message, wizard, welcome, login screen; or the login screen's Connection
// Type button on a later run.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "accounts/connect_type_dlg.h"
#include "accounts/login_dialog.h"
#include "accounts/login_welcome_dlg.h"
#include "accounts/manual_dialog.h"
#include "app/main_dlg.h"
#include "core/clock.h"
#include "core/input.h"
#include "core/screen.h"
#include "display/headless_display.h"
#include "inet/net_resolver.h"
#include "net/packet_types.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "store/settings_store.h"
#include "support/screen_steps.h"
#include "tcp_gateway.h"
#include "ui/app_messages.h"
#include "ui/dialogs/dialog_test_support.h"
#include "ui/message_box_dlg.h"
#include "ui/progress_dlg.h"
#include "ui/screen_metrics.h"
#include "ui/text_label.h"

namespace {

using namespace test_support;

CConnectTypeDlg* Wizard() { return Active<CConnectTypeDlg>(); }
CManualDialog* Manual() { return Active<CManualDialog>(); }
CLoginWelcomeDlg* Welcome() { return Active<CLoginWelcomeDlg>(); }

bool WizardIdle() { return Wizard() && !Wizard()->IsBusy(); }

// The login screen is the active window and waits for nothing.
bool LoginActive() {
  CLoginDialog* login = Login();
  return login && Active<CLoginDialog>() == login && !login->IsBusy();
}

bool BoxShown(UINT titleId) { return test_support::BoxShown(Text(titleId)); }

class WizardTest : public dialog_test::DialogFixture {
 protected:
  void SetUp() override {
    dialog_test::DialogFixture::SetUp();
    clock.emplace();
    ASSERT_TRUE(gw.Start());
    port = CString::FromUtf8(std::to_string(gw.Port()));
    // The device is pointed at the test gateway, as `--gateway` does: the
    // wizard's TCP choice tests it.
    WriteServerAndPort(u"127.0.0.1", port);
    WriteBuiltInServerAndPort(u"127.0.0.1", port);
    WriteConnectType(TRANSPORT_HTTP);  // so that a saved TCP shows
  }
  void TearDown() override {
    dialog_test::DialogFixture::TearDown();
    gw.Stop();
    NetResolverReset();
  }

  void Run(std::vector<Step> steps, bool firstRun) {
    std::vector<Step> all = {Splash(**clock)};
    if (firstRun) {
      all.push_back(Expect(
          "the first-run message", [] { return BoxShown(IDS_APP_NAME); }, [] { Press(VK_TSOFT2); }));
      all.push_back(Expect("the wizard", [] { return WizardIdle(); }));
    } else {
      WriteLoginSuccessRecord(1);
      all.push_back(Expect("the login screen", [] { return LoginActive(); }));
    }
    Append(all, std::move(steps));
    RunApplication(std::move(all), idleHook);
  }

  // From the login screen's Connection Type button to the wizard.
  static std::vector<Step> OpenWizardFromLogin() {
    return {
        {"to Connection Type", nullptr,
         [] {
           const int from = Login()->GetFocusIndex();
           // User name 1, password 3, two check boxes, then Login 6 ... 9.
           const int steps = from == CLoginDialog::ITEM_USERNAME ? 7 : from == CLoginDialog::ITEM_PASSWORD ? 6 : 3;
           PressTimes(VK_DOWN, steps);
         }},
        {"Connection Type focused", [] { return Login()->GetFocusIndex() == CLoginDialog::ITEM_CONNECTION_TYPE; },
         [] { Press(VK_TSOFT2); }},
        {"the wizard", [] { return WizardIdle(); }, nullptr},
    };
  }

  std::optional<core::ScopedVirtualClock> clock;
  std::function<void()> idleHook;
  gateway::TcpGateway gw;
  CString port;
};

// First run: TCP passes, the welcome screen follows, Back on it returns to
// the wizard, a second pass and Login lead to the login screen.
TEST_F(WizardTest, FirstRunTcpTestSavesAndGoesOnToWelcomeAndLogin) {
  WriteServerAndPort(u"127.0.0.1", port);
  HWND wizard = nullptr;
  CLoginWelcomeDlg* firstWelcome = nullptr;
  std::vector<Step> steps = {
      Expect(
          "TCP focused, Exit and Continue", [] { return Wizard()->GetFocusIndex() == 0; },
          [&] {
            wizard = Wizard()->m_hWnd;
            EXPECT_EQ(IDR_MENU_EXIT_CONTINUE, Wizard()->GetMenuId());
            EXPECT_GE(Wizard()->GetIntroLabel()->GetLineCount(), 2) << "the explanation is wrapped";
            EXPECT_TRUE(display::WriteSnapshot(dialog_test::SnapshotFolder() / "connect_type_wizard.png"));
            Press(VK_TSOFT2);
          }),
      // The progress window is up only while the loopback connect runs,
      // which can be over before the driver looks: its title is checked
      // when it is seen.
      Expect("the progress or the welcome",
             [&] {
               if (Active<CProgressDlg>()) {
                 EXPECT_EQ(Text(IDS_CONNECTION), Active<CProgressDlg>()->GetTitle());
               }
               return Welcome() != nullptr;
             }),
      Expect(
          "the welcome screen", [] { return Welcome() != nullptr; },
          [&] {
            firstWelcome = Welcome();
            // A late second answer (an earlier, cancelled test) is not
            // another pass: no second welcome screen over this one.
            ::PostMessage(wizard, WM_PING_ANSWERED, 0, 0);
            ::PostMessage(wizard, WM_GATEWAY_LOST, 0, 0);
          }),
      Expect(
          "the same welcome screen, no error", [&] { return Welcome() == firstWelcome && !BoxShown(IDS_ERROR); },
          [] {
            EXPECT_EQ(TRANSPORT_TCP, ReadConnectType());
            EXPECT_EQ(Text(IDS_TCP_TEST_OK), Welcome()->GetResultText());
            EXPECT_EQ(CLoginWelcomeDlg::ITEM_LOGIN, Welcome()->GetFocusIndex());
            EXPECT_TRUE(GetMainDlg()->Session().Transport().IsClosed()) << "the test connection is closed";
            EXPECT_TRUE(display::WriteSnapshot(dialog_test::SnapshotFolder() / "login_welcome.png"));
            Press(VK_TBACK);  // the hardware Back key: back to the wizard, not the end
          }),
      Expect(
          "the wizard again", [] { return WizardIdle(); }, [] { Press(VK_RETURN); }),  // TCP once more, with Enter
      Expect(
          "the welcome screen again", [] { return Welcome() != nullptr; },
          [] {
            Press(VK_DOWN);
            Press(VK_UP);
          }),
      Expect(
          "Login focused after Down and Up",
          [] { return Welcome() && Welcome()->GetFocusIndex() == CLoginWelcomeDlg::ITEM_LOGIN; },
          [] { Press(VK_TSOFT2); }),
      Expect(
          "the login screen", [] { return LoginActive(); }, [] { EXPECT_FALSE(GetMainDlg()->Session().FirstRun()); }),
  };
  Run(std::move(steps), true);
  EXPECT_EQ(TRANSPORT_TCP, ReadConnectType());
  EXPECT_EQ(CString(u"127.0.0.1"), ReadServer());
  EXPECT_EQ(port, ReadPort());
  EXPECT_GE(gw.Connections(), 2);
}

// From the login screen: HTTP passes, only the connection type is saved,
// and the wizard ends straight back at the login screen.
TEST_F(WizardTest, HttpTestFromTheLoginScreenSavesOnlyTheConnectionType) {
  ASSERT_TRUE(StartHttpFront(gw));
  WriteServerAndPort(u"gw.test", u"8080");  // HTTP always uses port 80
  WriteConnectType(TRANSPORT_TCP);
  idleHook = PassShortWaits(**clock);
  auto steps = OpenWizardFromLogin();
  steps.push_back(Expect(
      "Back and Continue on later runs", [] { return WizardIdle(); },
      [] {
        EXPECT_EQ(IDR_MENU_BACK_CONTINUE, Wizard()->GetMenuId());
        Press(VK_DOWN);
      }));
  steps.push_back(Expect(
      "HTTP focused", [] { return Wizard() && Wizard()->GetFocusIndex() == 1; }, [] { Press(VK_TSOFT2); }));
  steps.push_back(Expect("back at the login screen", [] { return LoginActive() && !Wizard(); }));
  Run(std::move(steps), false);
  EXPECT_EQ(TRANSPORT_HTTP, ReadConnectType());
  EXPECT_EQ(CString(u"gw.test"), ReadServer());
  EXPECT_EQ(CString(u"8080"), ReadPort()) << "an HTTP pass leaves the server and port alone";
  EXPECT_EQ(0, gw.Connections()) << "no TCP connection";
}

// A failed test shows the connection error and leaves the wizard ready for
// another choice with nothing saved: a gateway that is not there (the loss
// is reported) and one that stays silent (the 30-s timer).
TEST_F(WizardTest, FailedTestsShowTheConnectionErrorAndSaveNothing) {
  enum class Kind { kGone, kSilent, kHttpNoHost };
  struct Case {
    const char* name;
    Kind kind;
  };
  for (const Case& c : {Case{"gateway gone", Kind::kGone}, Case{"gateway silent", Kind::kSilent},
                        Case{"HTTP host not found", Kind::kHttpNoHost}}) {
    SCOPED_TRACE(c.name);
    const bool silent = c.kind == Kind::kSilent;
    std::vector<Step> steps;
    if (c.kind == Kind::kSilent) gw.SetMisbehaviour(gateway::Misbehaviour::kSilent);
    if (c.kind == Kind::kGone) gw.Stop();
    if (c.kind == Kind::kHttpNoHost) {
      NetResolverReset();
      NetResolverSetOverride(true);  // "nowhere.test" is mapped to nothing
      WriteServerAndPort(u"nowhere.test", u"80");
      WriteConnectType(TRANSPORT_TCP);
      steps.push_back({"to HTTP", nullptr, [] { Press(VK_DOWN); }});
      steps.push_back(Expect("HTTP focused", [] { return Wizard() && Wizard()->GetFocusIndex() == 1; }));
    }
    steps.push_back({"test", nullptr, [] { Press(VK_TSOFT2); }});
    steps.push_back(Expect("the test runs", [] { return Wizard() == nullptr || Wizard()->IsTimerRunning(); }));
    const int savedType = c.kind == Kind::kHttpNoHost ? TRANSPORT_TCP : TRANSPORT_HTTP;
    const bool gone = c.kind == Kind::kGone;
    if (silent) {
      // The ping goes out when the connection is up, and the wait for its
      // answer starts then: a jump before that would be lost.
      steps.push_back(Expect(
          "the ping waits for its answer", [this] { return gw.WaitForRequest(PKT_PING, 0) && Active<CProgressDlg>(); },
          [this] { clock->Advance(CConnectTypeDlg::kTestTimeoutMs); }));
    }
    steps.push_back(Expect(
        "the connection error", [] { return BoxShown(IDS_ERROR); },
        [] {
          EXPECT_EQ(Text(IDS_CONNECTION_ERROR), TopBox()->GetText());
          EXPECT_EQ(nullptr, Active<CProgressDlg>());
          Press(VK_TSOFT1);
        }));
    steps.push_back(Expect(
        "the wizard, ready again", [] { return WizardIdle(); }, [] { EXPECT_FALSE(Wizard()->IsTimerRunning()); }));
    Run(std::move(steps), true);
    EXPECT_EQ(savedType, ReadConnectType()) << "nothing saved";
    if (gone) {
      ASSERT_TRUE(gw.Start());
    }
    TearDown();
    SetUp();
  }
}

// Back on the wizard (soft key or the hardware key) leaves without saving,
// and the login screen stays as it was.
TEST_F(WizardTest, BackLeavesWithoutSaving) {
  for (UINT key : {VK_TSOFT1, VK_TBACK}) {
    SCOPED_TRACE(key);
    auto steps = OpenWizardFromLogin();
    steps.push_back({"Back", nullptr, [key] { Press(key); }});
    steps.push_back(Expect("back at the login screen", [] { return LoginActive() && !Wizard(); }));
    Run(std::move(steps), false);
    EXPECT_EQ(TRANSPORT_HTTP, ReadConnectType());
    EXPECT_EQ(0, gw.Connections());
    TearDown();
    SetUp();
  }
}

// The screen as first drawn is the screen as drawn again: the buttons,
// which widen to their captions, and the artwork, which keeps clear of them,
// do not move between the first paint and the next.
TEST_F(WizardTest, TheFirstPaintIsWhatARepaintShows) {
  auto screen = [] {
    display::Settle();
    std::vector<COLORREF> pixels;
    for (int y = 0; y < GetScreenH(); ++y) {
      for (int x = 0; x < GetScreenW(); ++x) pixels.push_back(display::ScreenPixel(x, y));
    }
    return pixels;
  };
  std::vector<COLORREF> first;
  auto steps = OpenWizardFromLogin();
  steps.push_back({"as first drawn", nullptr, [&] {
                     first = screen();
                     ::InvalidateRect(nullptr, nullptr, TRUE);
                   }});
  steps.push_back({"drawn again", nullptr, [&] {
                     EXPECT_TRUE(first == screen()) << "the wizard moved between its first paint and the next";
                     Press(VK_TSOFT1);
                   }});
  steps.push_back(Expect("back at the login screen", [] { return LoginActive() && !Wizard(); }));
  Run(std::move(steps), false);
}

// Manual: empty and bad ports are refused before anything is tried; a good
// one is tested and saved with TCP, and the first run goes on to welcome.
TEST_F(WizardTest, ManualServerRefusesBadPortsAndSavesAPassedServer) {
  struct BadPort {
    const char16_t* text;
    UINT messageId;  // 0: the range text
  };
  const BadPort bad[] = {{u"", IDS_PORT_REQUIRED}, {u"0", 0}, {u"65536", 0}, {u"99999", 0}};
  const CString rangeText = u"Port must be a number from 1 to 65535.";
  std::vector<Step> steps = {
      {"to Manual", nullptr, [] { PressTimes(VK_DOWN, 2); }},
      Expect(
          "Manual focused", [] { return Wizard() && Wizard()->GetFocusIndex() == 2; }, [] { Press(VK_RETURN); }),
      Expect(
          "the manual screen", [] { return Manual() && !Manual()->IsBusy(); },
          [this] {
            EXPECT_EQ(CString(u"127.0.0.1"), Manual()->GetServerText());
            EXPECT_EQ(port, Manual()->GetPortText());
            EXPECT_TRUE(Manual()->IsBackOnlyBar());
            EXPECT_TRUE(display::WriteSnapshot(dialog_test::SnapshotFolder() / "manual_server.png"));
            Press(VK_DOWN);
          }),
  };
  for (const BadPort& b : bad) {
    const CString expected = b.messageId ? Text(b.messageId) : rangeText;
    steps.push_back(Expect(
        "port focused", [] { return Manual() && Manual()->GetFocusIndex() == 3; },
        [b] {
          PressTimes(VK_TBACK, 8);  // Back erases in the edit
          Type(b.text);
          Press(VK_DOWN);
        }));
    steps.push_back(Expect(
        "Connect focused, Back and Continue", [] { return Manual() && Manual()->GetFocusIndex() == 4; },
        [] {
          EXPECT_FALSE(Manual()->IsBackOnlyBar());
          Press(VK_RETURN);
        }));
    steps.push_back(Expect(
        "the error", [] { return BoxShown(IDS_ERROR); },
        [expected] {
          EXPECT_EQ(expected, TopBox()->GetText());
          Press(VK_TSOFT1);
        }));
    steps.push_back(Expect(
        "the manual screen again", [] { return Manual() != nullptr; }, [] { Press(VK_UP); }));
  }
  steps.push_back(Expect(
      "port focused", [] { return Manual() && Manual()->GetFocusIndex() == 3; },
      [this] {
        EXPECT_EQ(0, gw.Connections()) << "nothing was tried";
        PressTimes(VK_TBACK, 8);
        Type(std::u16string(port.view()).c_str());
        Press(VK_DOWN);
      }));
  // The bar changes with the focus: Continue only once Connect has it.
  steps.push_back(Expect(
      "Connect focused", [] { return Manual() && Manual()->GetFocusIndex() == 4; }, [] { Press(VK_TSOFT2); }));
  steps.push_back(Expect(
      "the welcome screen", [] { return Welcome() != nullptr; },
      [] {
        EXPECT_EQ(TRANSPORT_TCP, ReadConnectType());
        Press(VK_TSOFT1);  // Back: to the manual screen
      }));
  steps.push_back(Expect(
      "the manual screen after Back", [] { return Manual() && !Manual()->IsBusy(); },
      [] { Press(VK_TSOFT1); }));  // Back: to the wizard
  steps.push_back(Expect("the wizard", [] { return WizardIdle(); }));
  WriteServerAndPort(u"127.0.0.1", port);
  Run(std::move(steps), true);
  EXPECT_EQ(TRANSPORT_TCP, ReadConnectType());
  EXPECT_EQ(CString(u"127.0.0.1"), ReadServer());
  EXPECT_EQ(port, ReadPort());
  EXPECT_EQ(1, gw.Connections());
}

// A manual server saved earlier is only the login's: the manual form starts
// from the device's own gateway, and TCP tests and puts back that gateway.
TEST_F(WizardTest, TcpBringsBackTheDevicesGatewayAfterAManualServer) {
  WriteServerAndPort(u"manual.test", u"2525");  // a manual test passed on an earlier run
  NetResolverReset();
  NetResolverSetOverride(true);  // "manual.test" is mapped to nothing
  WriteConnectType(TRANSPORT_TCP);
  std::vector<Step> steps = OpenWizardFromLogin();
  steps.push_back({"to Manual", nullptr, [] { PressTimes(VK_DOWN, 2); }});
  steps.push_back(Expect(
      "Manual focused", [] { return Wizard() && Wizard()->GetFocusIndex() == 2; }, [] { Press(VK_RETURN); }));
  steps.push_back(Expect(
      "the manual form", [] { return Manual() != nullptr; },
      [this] {
        EXPECT_EQ(CString(u"127.0.0.1"), Manual()->GetServerText());
        EXPECT_EQ(port, Manual()->GetPortText());
        Press(VK_TSOFT1);
      }));
  steps.push_back(Expect(
      "the wizard again", [] { return WizardIdle(); }, [] { PressTimes(VK_UP, 2); }));
  steps.push_back(Expect(
      "TCP focused", [] { return Wizard() && Wizard()->GetFocusIndex() == 0; }, [] { Press(VK_TSOFT2); }));
  steps.push_back(Expect("back at the login screen", [] { return LoginIdle() && !Wizard(); }));
  Run(std::move(steps), false);
  EXPECT_EQ(1, gw.Connections()) << "the test reached the device's gateway";
  EXPECT_EQ(TRANSPORT_TCP, ReadConnectType());
  EXPECT_EQ(CString(u"127.0.0.1"), ReadServer());
  EXPECT_EQ(port, ReadPort());
}

// An empty server is refused with its own text.
TEST_F(WizardTest, ManualServerRequiresAServer) {
  std::vector<Step> steps = {
      {"to Manual", nullptr, [] { PressTimes(VK_DOWN, 2); }},
      Expect(
          "Manual focused", [] { return Wizard() && Wizard()->GetFocusIndex() == 2; }, [] { Press(VK_TSOFT2); }),
      Expect(
          "the manual screen", [] { return Manual() != nullptr; },
          [] {
            PressTimes(VK_TBACK, 12);  // Back erases the whole server name
            PressTimes(VK_DOWN, 2);
          }),
      Expect(
          "Connect focused", [] { return Manual() && Manual()->GetFocusIndex() == 4; }, [] { Press(VK_TSOFT2); }),
      Expect(
          "the error", [] { return BoxShown(IDS_ERROR); },
          [] {
            EXPECT_EQ(Text(IDS_SERVER_REQUIRED), TopBox()->GetText());
            Press(VK_TSOFT1);
          }),
      Expect("the manual screen again", [] { return Manual() != nullptr; }),
  };
  Run(std::move(steps), true);
  EXPECT_EQ(TRANSPORT_HTTP, ReadConnectType());
  EXPECT_EQ(0, gw.Connections());
}

}  // namespace

namespace {

// The manual screen gives its edits and labels the new width at the next
// paint after a rotation; Back from it leaves the wizard with nothing saved.
// The explanation is wrapped anew for each orientation, so no word is lost
// past the edge, and the artwork never sits behind the text or a button.
TEST_F(WizardTest, TheWizardFollowsRotationWithAllItsTextAndArtBesideTheForm) {
  auto labelLines = [] {
    std::vector<CString> lines;
    CTextLabel* label = Wizard()->GetIntroLabel();
    for (int i = 0; i < label->GetLineCount(); ++i) lines.push_back(label->GetLine(i));
    return lines;
  };
  auto check = [&](const char* where) {
    SCOPED_TRACE(where);
    CConnectTypeDlg* wizard = Wizard();
    CRect label;
    wizard->GetIntroLabel()->GetWindowRect(&label);
    EXPECT_LE(label.right, GetScreenW());
    // Every word of the explanation is on a line, in order.
    CString words;
    for (const CString& line : labelLines()) words += line;
    words.Remove(u' ');
    words.Remove(u'\r');
    words.Remove(u'\n');
    CString want = Text(IDS_CONNECT_TYPE_HINT);
    want.Remove(u' ');
    EXPECT_EQ(want, words);
    const CRect art = wizard->GetArtRect();
    CRect common;
    CRect labelClient;
    wizard->GetIntroLabel()->GetWindowRect(&labelClient);
    wizard->ScreenToClient(&labelClient);
    EXPECT_FALSE(common.IntersectRect(art, labelClient)) << "the art is behind the text";
    CRect lastButton;
    for (int i = 0; i < CConnectTypeDlg::ITEM_COUNT; ++i) {
      CRect button;
      wizard->GetItemControl(i)->GetWindowRect(&button);
      wizard->ScreenToClient(&button);
      EXPECT_FALSE(common.IntersectRect(art, button)) << "the art is behind button " << i;
      EXPECT_GT(button.top, labelClient.bottom) << "button " << i << " is under the explanation";
    }
  };
  std::vector<CString> portrait;
  std::vector<Step> steps = {
      Expect(
          "the wizard in portrait", [] { return WizardIdle(); },
          [&] {
            portrait = labelLines();
            check("portrait");
            core::RotateScreen();
          }),
      Expect(
          "landscape", [] { return Wizard() && GetScreenW() == 320; },
          [&] {
            display::Settle();
            check("landscape");
            EXPECT_LT(labelLines().size(), portrait.size()) << "wider lines";
            EXPECT_TRUE(display::WriteSnapshot(dialog_test::SnapshotFolder() / "connect_type_landscape.png"));
            core::RotateScreen();
          }),
      Expect(
          "portrait again", [] { return Wizard() && GetScreenW() == 240; },
          [&] {
            display::Settle();
            check("portrait again");
            EXPECT_EQ(portrait, labelLines());
          }),
  };
  Run(std::move(steps), true);
}

TEST_F(WizardTest, ManualServerFollowsRotationAndBackSavesNothing) {
  auto width = [](int item) {
    RECT r{};
    ::GetWindowRect(Manual()->GetItemControl(item)->m_hWnd, &r);
    return r.right - r.left;
  };
  std::vector<Step> steps = {
      {"to Manual", nullptr, [] { PressTimes(VK_DOWN, 2); }},
      Expect(
          "Manual focused", [] { return Wizard() && Wizard()->GetFocusIndex() == 2; }, [] { Press(VK_RETURN); }),
      Expect(
          "portrait widths", [] { return Manual() != nullptr; },
          [&] {
            EXPECT_EQ(240 * 9 / 10 - 4, width(CManualDialog::ITEM_SERVER));
            EXPECT_EQ(240 * 9 / 10 - 5, width(CManualDialog::ITEM_PORT_LABEL));
            core::RotateScreen();
          }),
      Expect(
          "landscape widths", [&] { return Manual() && width(CManualDialog::ITEM_PORT) == 320 * 9 / 10 - 4; },
          [&] {
            EXPECT_GE(width(CManualDialog::ITEM_CONNECT), 60 - 6) << "the button keeps its size";
            // wider only as far as its caption needs in our font
            EXPECT_LT(width(CManualDialog::ITEM_CONNECT), 60 - 6 + 40);
            core::RotateScreen();
          }),
      Expect(
          "portrait again", [&] { return Manual() && width(CManualDialog::ITEM_SERVER) == 240 * 9 / 10 - 4; },
          [] { Press(VK_TSOFT1); }),
      Expect("the wizard", [] { return WizardIdle(); }),
  };
  Run(std::move(steps), true);
  EXPECT_EQ(TRANSPORT_HTTP, ReadConnectType());
  EXPECT_EQ(0, gw.Connections());
}

}  // namespace
