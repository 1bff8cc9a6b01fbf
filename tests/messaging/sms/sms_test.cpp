// The SMS screen, headless, with keys only. The application logs in to the
// test gateway's demo account over loopback TCP; the screen is then opened
// over the running session, as the contact menus open it, and what the user
// types must reach the gateway as one PKT_MESSAGE on channel 2.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "accounts/login_dialog.h"
#include "app/main_dlg.h"
#include "catalogue.h"
#include "core/clock.h"
#include "core/input.h"
#include "core/screen.h"
#include "demo_data.h"
#include "display/headless_display.h"
#include "messaging/sms_dlg.h"
#include "net/packet_types.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "store/settings_store.h"
#include "support/contact_list_probe.h"
#include "support/opener_window.h"
#include "support/screen_checks.h"
#include "support/screen_steps.h"
#include "support/session_fixture.h"
#include "tcp_gateway.h"
#include "ui/dialogs/dialog_test_support.h"
#include "ui/message_box_dlg.h"
#include "ui/progress_dlg.h"

namespace {

using namespace test_support;

CSmsDlg* Sms() { return ShownOnStack<CSmsDlg>(); }

bool SmsInFront() { return Sms() && Sms() == TopOfStack(); }

CProgressDlg* SmsProgress() {
  CSmsDlg* sms = Sms();
  return ShownProgress(sms ? sms->GetProgress() : nullptr);
}

Step FocusOn(int index) {
  return Expect("SMS focus on " + std::to_string(index), [=] { return Sms() && Sms()->GetFocusIndex() == index; });
}

class SmsTest : public SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    // Replies are sent by the test once it has seen what it waits for.
    gw.Script(PKT_MESSAGE, {});
  }
  void TearDown() override {
    opener.reset();
    SessionFixture::TearDown();
  }

  // Logs in as demo/demo, opens the SMS screen with `preset`, runs `steps`.
  void Run(const CString& preset, std::vector<Step> steps) {
    result = -1;
    // Opened as a contact menu opens it: from a message handler, modally,
    // over the running session, with the contact's number filled in.
    std::vector<Step> all = LoggedInSession([this, preset] {
      opener = std::make_unique<OpenerWindow>();
      opener->Post([this, preset] {
        CSmsDlg sms(GetMainDlg());
        sms.SetPresetNumber(preset);
        result = sms.DoModal();
      });
    });
    all.push_back(Expect("the SMS screen", [] { return SmsInFront(); }));
    Append(all, std::move(steps));
    RunApplication(std::move(all));
  }

  // Answers the one SMS request the gateway holds with `line` (a packet in
  // the catalogue's text form).
  void Answer(const std::string& line) {
    const auto requests = Requests(gw, PKT_MESSAGE);
    ASSERT_EQ(1u, requests.size());
    auto reply = gateway::BuildPacketFromText(line, requests.front().GetId());
    ASSERT_TRUE(reply.has_value()) << line;
    EXPECT_TRUE(gw.SendUnsolicited(*reply));
  }

  // Waits for the progress window and the request behind it.
  Step SendingSeen(std::function<void()> act) {
    return Expect(
        "the progress window and the request",
        [this] { return SmsProgress() != nullptr && !Requests(gw, PKT_MESSAGE).empty(); },
        [act] {
          EXPECT_EQ(CString(u"SMS"), SmsProgress()->GetTitle());
          EXPECT_EQ(CString(u"Sending SMS..."), SmsProgress()->GetText());
          act();
        });
  }

  std::unique_ptr<OpenerWindow> opener;
  INT_PTR result = -1;
};

// ---- Sending -------------------------------------------------------------------------------

TEST_F(SmsTest, TypedSmsReachesTheGatewayOnChannelTwoAndEndsWithOk) {
  CString mobile;
  std::vector<Step> steps = {
      Expect(
          "number focused, Back only", [] { return Sms()->GetFocusIndex() == CSmsDlg::FOCUS_NUMBER; },
          [] {
            EXPECT_EQ(CString(u"0711"), Sms()->GetNumberText()) << "the contact's number is filled in";
            EXPECT_EQ(1, Sms()->GetSoftKeyState());
            Type(u"22a-b33");  // the number field takes digits only
          }),
      Expect(
          "digits typed", [] { return Sms()->GetNumberText() == u"07112233"; }, [] { Press(VK_DOWN); }),
      FocusOn(CSmsDlg::FOCUS_MESSAGE),
      {"type the message", nullptr,
       [] {
         EXPECT_EQ(1, Sms()->GetSoftKeyState());
         Type(u"See you at 8, ok?");
         Press(VK_RETURN);  // Enter in a field does nothing
       }},
      Expect(
          "message typed", [] { return Sms()->GetMessageText() == u"See you at 8, ok?"; }, [] { Press(VK_DOWN); }),
      FocusOn(CSmsDlg::FOCUS_SEND),
      {"Continue on Send", nullptr,
       [this] {
         EXPECT_TRUE(Requests(gw, PKT_MESSAGE).empty()) << "Enter in the message field sent nothing";
         EXPECT_EQ(0, Sms()->GetSoftKeyState()) << "Back and Continue while Send is focused";
         Press(VK_TSOFT2);
       }},
      SendingSeen([] {
        // Pressed again while the answer is awaited: nothing more is sent.
        Press(VK_RETURN);
        Press(VK_TSOFT2);
        // As a tap on Send would, past whatever window has the keys.
        Sms()->SendSms();
      }),
      {"answer once the keys are handled", nullptr, [this] { Answer("PKT_OK 1=\"ok\""); }},
      Expect(
          "the confirmation", [] { return BoxShown(u"Sending SMS..."); },
          [&] {
            EXPECT_EQ(CString(u"Your SMS has been sent."), TopBox()->GetText());
            mobile = GetMainDlg()->Session().Account().mobileNumber;
            Press(VK_TSOFT1);
          }),
      Expect(
          "the screen ended with IDOK", [this] { return result != -1; }, [this] { EXPECT_EQ(IDOK, result); }),
  };
  Run(u"0711", std::move(steps));

  const auto sent = Requests(gw, PKT_MESSAGE);
  ASSERT_EQ(1u, sent.size());
  const CPacket& sms = sent.front();
  EXPECT_EQ((std::set<short>{1, 2, 3, 4, 6, 8}), FieldNumbers(sms)) << "no group id";
  EXPECT_EQ(2, sms.GetField(1).GetByte());
  EXPECT_FALSE(mobile.IsEmpty());
  EXPECT_EQ(mobile, sms.GetField(2).GetString()) << "the sender is the own mobile number";
  EXPECT_EQ(1, sms.GetField(3).GetByte());
  EXPECT_EQ(CString(u"07112233"), sms.GetField(4).GetString());
  EXPECT_EQ(1, sms.GetField(6).GetShort());
  EXPECT_EQ(CString(u"See you at 8, ok?"), sms.GetField(8).GetString());
}

// The gateway's refusal is shown in its own words; the screen stays for
// another try, with the focus on the number, and Back then ends it.
TEST_F(SmsTest, GatewayErrorTextIsShownAndTheScreenStays) {
  CString errorText;
  std::vector<Step> steps = {
      {"to the message", nullptr, [] { Press(VK_DOWN); }},
      FocusOn(CSmsDlg::FOCUS_MESSAGE),
      {"type and go to Send", nullptr,
       [] {
         Type(u"hi");
         Press(VK_DOWN);
       }},
      FocusOn(CSmsDlg::FOCUS_SEND),
      {"Enter on Send", nullptr, [] { Press(VK_RETURN); }},
      SendingSeen([this] { Answer("PKT_ERROR 2=\"This number cannot receive SMS.\""); }),
      Expect(
          "the gateway's error", [] { return BoxShown(ErrorTitle()); },
          [&] {
            errorText = TopBox()->GetText();
            Press(VK_TSOFT1);
          }),
      Expect(
          "the screen again, number focused",
          [] { return SmsInFront() && Sms()->GetFocusIndex() == CSmsDlg::FOCUS_NUMBER; },
          [] {
            EXPECT_EQ(nullptr, SmsProgress());
            EXPECT_EQ(CString(u"hi"), Sms()->GetMessageText()) << "the message is kept";
            Press(VK_TSOFT1);
          }),
      Expect(
          "Back ended the screen", [this] { return result != -1; }, [this] { EXPECT_EQ(IDCANCEL, result); }),
  };
  Run(u"0799", std::move(steps));
  EXPECT_EQ(CString(u"This number cannot receive SMS."), errorText);
  EXPECT_EQ(1u, Requests(gw, PKT_MESSAGE).size()) << "sent once";
}

// ---- Required fields and limits --------------------------------------------------------

TEST_F(SmsTest, MissingNumberOrMessageIsNamedAndFocusedWithoutARequest) {
  CString first, second;
  std::vector<Step> steps = {
      {"to Send with both empty", nullptr,
       [] {
         Press(VK_DOWN);
         Press(VK_DOWN);
       }},
      FocusOn(CSmsDlg::FOCUS_SEND),
      {"Enter on Send", nullptr, [] { Press(VK_RETURN); }},
      Expect(
          "no number", [] { return BoxShown(ErrorTitle()); },
          [&] {
            first = TopBox()->GetText();
            Press(VK_TSOFT1);
          }),
      Expect(
          "number focused", [] { return SmsInFront() && Sms()->GetFocusIndex() == CSmsDlg::FOCUS_NUMBER; },
          [] { Type(u"0700"); }),
      Expect(
          "number typed", [] { return Sms()->GetNumberText() == u"0700"; },
          [] {
            Press(VK_DOWN);
            Press(VK_DOWN);
          }),
      FocusOn(CSmsDlg::FOCUS_SEND),
      {"Continue on Send", nullptr, [] { Press(VK_TSOFT2); }},
      Expect(
          "no message", [] { return BoxShown(ErrorTitle()); },
          [&] {
            second = TopBox()->GetText();
            Press(VK_TSOFT1);
          }),
      Expect(
          "message focused", [] { return SmsInFront() && Sms()->GetFocusIndex() == CSmsDlg::FOCUS_MESSAGE; },
          [] {
            // 100 characters typed: the field keeps the first 80.
            Type(std::u16string(100, u'x').c_str());
          }),
      Expect(
          "message at its limit", [] { return Sms()->GetMessageText().GetLength() >= 80; },
          [] {
            EXPECT_EQ(CSmsDlg::kMessageLimit, Sms()->GetMessageText().GetLength());
            Press(VK_UP);
          }),
      FocusOn(CSmsDlg::FOCUS_NUMBER),
      {"Back", nullptr, [] { Press(VK_TSOFT1); }},
      Expect(
          "Back ended the screen", [this] { return result != -1; }, [this] { EXPECT_EQ(IDCANCEL, result); }),
  };
  Run(u"", std::move(steps));
  EXPECT_EQ(CString(u"Mobile Number is required"), first);
  EXPECT_EQ(CString(u"Message is required"), second);
  EXPECT_TRUE(Requests(gw, PKT_MESSAGE).empty());
}

// A pixel of the focus strip on the left of a field's frame whose top is
// at `top` (client coordinates of the screen).
constexpr COLORREF kFocusStrip = 0x66CCFF;
constexpr COLORREF kWhite = RGB(255, 255, 255);
COLORREF FramePixel(int top) {
  POINT p{3, top + 6};
  ::ClientToScreen(Sms()->m_hWnd, &p);
  return display::ScreenPixel(p.x, p.y);
}

// ---- Rotation --------------------------------------------------------------------------

TEST_F(SmsTest, TurningThePhoneRelaysTheFieldsKeepsBothTextsAndBackKeyErases) {
  auto width = [](UINT id) {
    RECT r{};
    ::GetWindowRect(Sms()->GetControl(id)->m_hWnd, &r);
    return r.right - r.left;
  };
  std::vector<Step> steps = {
      Expect(
          "the number's frame highlighted", [] { return FramePixel(39) == kFocusStrip && FramePixel(92) == kWhite; },
          [] {
            Press(VK_DOWN);
            Type(u"turning");
          }),
      Expect("the message's frame highlighted",
             [] { return FramePixel(39) == kWhite && FramePixel(92) == kFocusStrip; }),
      Expect(
          "portrait", [] { return Sms()->GetMessageText() == u"turning"; },
          [&] {
            EXPECT_EQ(240 * 9 / 10 - 4, width(IDC_SMS_NUMBER));
            core::RotateScreen();
          }),
      Expect(
          "landscape", [&] { return width(IDC_SMS_NUMBER) == 320 * 9 / 10 - 4; },
          [&] {
            EXPECT_EQ(320 * 9 / 10 - 4, width(IDC_SMS_MESSAGE));
            EXPECT_EQ(CString(u"0711"), Sms()->GetNumberText());
            EXPECT_EQ(CString(u"turning"), Sms()->GetMessageText());
            core::RotateScreen();
            // The hardware Back key erases in the focused field.
            Press(VK_TBACK);
            Press(VK_TBACK);
          }),
      Expect(
          "Back erased two characters", [] { return Sms()->GetMessageText() == u"turni"; },
          [] {
            EXPECT_TRUE(SmsInFront());
            Press(VK_TSOFT1);
          }),
      Expect("Back ended the screen", [this] { return result != -1; }),
  };
  Run(u"0711", std::move(steps));
}

// On the Send button the screen itself has the focus: the hardware Back key
// leaves the screen as the Back soft key does.
TEST_F(SmsTest, BackKeyOnTheSendButtonLeavesTheScreen) {
  std::vector<Step> steps = {
      {"down to Send", nullptr,
       [] {
         Press(VK_DOWN);
         Press(VK_DOWN);
       }},
      Expect(
          "Send focused", [] { return Sms()->GetFocusIndex() == CSmsDlg::FOCUS_SEND; }, [] { Press(VK_TBACK); }),
      Expect("Back ended the screen", [this] { return result != -1; }),
  };
  Run(u"0711", std::move(steps));
  EXPECT_EQ(IDCANCEL, result);
  EXPECT_TRUE(Requests(gw, PKT_MESSAGE).empty());
}

// ---- Drawing -----------------------------------------------------------------------------

constexpr COLORREF kTitleBand = 0xF0CAA6;

// A pixel of the screen's title band, in client coordinates of the screen.
COLORREF TitlePixel(int x, int y) {
  POINT p{x, y};
  ::ClientToScreen(Sms()->m_hWnd, &p);
  return display::ScreenPixel(p.x, p.y);
}

// The SMS screen paints every pixel it covers, in portrait and landscape,
// on its first opening and after a turn: the title band with its title,
// labels that are whole, and nothing of the screens before it (the tab bar,
// a menu row). The contact list under it does the same, the strip left of
// its tree included.
TEST_F(SmsTest, EveryPixelIsPaintedAndNoLabelIsCutInBothOrientations) {
  auto wholeScreen = [](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(0, EarlierFramePixels(Sms()->m_hWnd));
    EXPECT_EQ(std::vector<std::string>{}, CutLabels(Sms()->m_hWnd));
    RECT client{};
    ::GetClientRect(Sms()->m_hWnd, &client);
    // The band's two ends and its middle, above the title's letters.
    EXPECT_EQ(kTitleBand, TitlePixel(2, 2));
    EXPECT_EQ(kTitleBand, TitlePixel(client.right / 2, 2));
    EXPECT_EQ(kTitleBand, TitlePixel(client.right - 3, 16));
  };
  const int portraitWidth = core::GetScreenSize().cx;
  std::vector<Step> steps = {
      Expect(
          "an earlier frame under the opened screen", [] { return SmsInFront(); }, [] { LeaveEarlierFrame(); }),
      Expect(
          "portrait, painted", [] { return SmsInFront(); },
          [&] {
            wholeScreen("portrait");
            core::RotateScreen();
            LeaveEarlierFrame();
          }),
      Expect(
          "landscape, painted", [=] { return core::GetScreenSize().cx != portraitWidth; },
          [&] {
            wholeScreen("landscape");
            core::RotateScreen();
          }),
      Expect(
          "portrait again", [=] { return core::GetScreenSize().cx == portraitWidth; }, [] { Press(VK_TSOFT1); }),
      Expect("Back ended the screen", [this] { return result != -1; }),
  };
  Run(u"0711", std::move(steps));
}

TEST_F(SmsTest, TheContactListUnderItLeavesNoEarlierPixel) {
  std::vector<Step> steps = LoggedInSession([] { LeaveEarlierFrame(); });
  steps.push_back(Expect("painted", nullptr, [] { EXPECT_EQ(0, EarlierFramePixels()); }));
  RunApplication(std::move(steps));
}

}  // namespace
