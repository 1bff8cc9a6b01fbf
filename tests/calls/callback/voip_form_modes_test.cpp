// The VoIP call form's two modes against the test gateway: what "Use VOIP
// Over Wifi" changes on the form, and "Help?" in VoIP mode. The call-back
// mode's sequence itself is in callback_test.cpp; the VoIP calls are in
// tests/calls/voip.

#include <gtest/gtest.h>

#include "call_back_fixture.h"
#include "ui/help_dlg.h"
#include "ui/input_box.h"

namespace call_back_test {
namespace {

class VoipFormModesTest : public CallBackFixture<OnVoipCallForm> {
 protected:
  void SetUp() override {
    CallBackFixture::SetUp();
    startsInCallBackMode = false;
  }

  static bool Checked() {
    return static_cast<CCheckBox*>(Get()->GetItemControl(CVoIPCallDlg::ITEM_USE_VOIP))->State().IsChecked() != FALSE;
  }
  static int OriginMode() {
    return static_cast<CInputBox*>(Get()->GetItemControl(CVoIPCallDlg::ITEM_ORIGIN))->GetMode();
  }

  // VoIP mode as the form shows it: the box ticked, the own number as
  // plain text on a row the focus passes over.
  void ExpectVoipMode(const char* when) {
    SCOPED_TRACE(when);
    EXPECT_TRUE(Get()->UsesVoip());
    EXPECT_TRUE(Checked());
    EXPECT_EQ(BOX_PLAIN_TEXT, OriginMode());
    EXPECT_FALSE(Get()->IsItemFocusable(CVoIPCallDlg::ITEM_ORIGIN));
    EXPECT_EQ(ownMobile, Get()->GetOriginText());
  }
};

// The check box switches the mode both ways, by a click and by Enter: in
// call-back mode the origin is an edit the user changes; back in VoIP mode
// it is the own number again, and the focus passes over it.
TEST_F(VoipFormModesTest, CheckBoxSwitchesTheOriginBetweenOwnNumberAndEdit) {
  std::vector<Step> steps = {
      Expect(
          "the form in VoIP mode", [] { return Ready(); },
          [this] {
            ExpectVoipMode("at start");
            EXPECT_EQ(CVoIPCallDlg::ITEM_DESTINATION, Get()->GetFocusIndex());
            EXPECT_EQ(CString(kDestination), Get()->GetDestinationText());
            Press(VK_DOWN);
          }),
      Expect("past the origin to the check box", [] { return Get()->GetFocusIndex() == CVoIPCallDlg::ITEM_USE_VOIP; }),
  };
  Append(steps, ClickUseVoip("clear it by a click"));
  steps.push_back(Expect(
      "call-back mode", [] { return !Get()->UsesVoip(); },
      [] {
        EXPECT_FALSE(Checked());
        EXPECT_EQ(BOX_EDIT, OriginMode());
        Press(VK_UP);
      }));
  steps.push_back(Expect(
      "on the origin", [] { return Get()->GetFocusIndex() == CVoIPCallDlg::ITEM_ORIGIN; }, [] { Type(u"99"); }));
  steps.push_back(Expect(
      "the origin changed", [this] { return Get()->GetOriginText() == ownMobile + CString(u"99"); },
      [] { Press(VK_DOWN); }));
  steps.push_back(Expect(
      "back on the check box", [] { return Get()->GetFocusIndex() == CVoIPCallDlg::ITEM_USE_VOIP; },
      [] { Press(VK_RETURN); }));
  steps.push_back(Expect(
      "VoIP mode again", [] { return Get()->UsesVoip(); },
      [this] {
        ExpectVoipMode("after Enter");
        Press(VK_UP);
      }));
  steps.push_back(Expect(
      "past the origin to the destination", [] { return Get()->GetFocusIndex() == CVoIPCallDlg::ITEM_DESTINATION; },
      [] { Press(VK_DOWN); }));
  steps.push_back(Expect(
      "on the check box", [] { return Get()->GetFocusIndex() == CVoIPCallDlg::ITEM_USE_VOIP; },
      [] { Press(VK_RETURN); }));
  steps.push_back(Expect(
      "call-back mode with the own number", [] { return !Get()->UsesVoip(); },
      [this] {
        EXPECT_EQ(ownMobile, Get()->GetOriginText()) << "the change was dropped";
        Press(VK_TSOFT1);
      }));
  steps.push_back(Expect("the form ended", [this] { return result != -1; }));
  Run(std::move(steps));
  EXPECT_EQ(IDCANCEL, result);
  EXPECT_TRUE(Requests(gw, PKT_CALL_BACK).empty());
}

// "Help?" in VoIP mode asks for topic 37 under "VoIP Call" with no time
// limit of the form's own: the gateway's refusal is shown as it stands,
// and its text opens in the help viewer "VoIP Call".
TEST_F(VoipFormModesTest, HelpInVoipModeIsTopicThirtySeven) {
  std::vector<Step> steps;
  Append(steps, FocusTo(CVoIPCallDlg::ITEM_HELP));
  steps.push_back({"Enter on Help?", nullptr, [] { Press(VK_RETURN); }});
  steps.push_back(Waiting("asking for help", IDS_RETRIEVING_HELP, PKT_GET_HELP, 1, [this] {
    EXPECT_EQ(Text(IDS_VOIP_CALL), Progress()->GetTitle());
    EXPECT_FALSE(Get()->IsTimerRunning());
    Answer(PKT_GET_HELP, "PKT_ERROR 2=\"No help today.\"");
  }));
  steps.push_back(Expect(
      "the refusal", [] { return BoxShown(Text(IDS_ERROR), u"No help today."); },
      [] {
        EXPECT_EQ(nullptr, Progress());
        Press(VK_TSOFT1);
      }));
  steps.push_back(Expect(
      "the form again", [] { return Ready(); }, [] { Press(VK_RETURN); }));
  steps.push_back(Waiting("asking for help again", IDS_RETRIEVING_HELP, PKT_GET_HELP, 2,
                          [this] { Answer(PKT_GET_HELP, "PKT_HELP_TEXT 1=\"Calls over Wi-Fi are free.\""); }));
  steps.push_back(Expect(
      "the help viewer", [] { return Top<CHelpDlg>() != nullptr; },
      [] {
        EXPECT_EQ(Text(IDS_VOIP_CALL), Top<CHelpDlg>()->GetTitle());
        EXPECT_EQ(CString(u"Calls over Wi-Fi are free."), Top<CHelpDlg>()->GetText());
        Press(VK_TSOFT1);
      }));
  steps.push_back(Expect(
      "the form, still in VoIP mode", [] { return Ready(); },
      [] {
        EXPECT_TRUE(Get()->UsesVoip());
        Press(VK_TSOFT1);
      }));
  steps.push_back(Expect("the form ended", [this] { return result != -1; }));
  Run(std::move(steps));
  const auto help = Requests(gw, PKT_GET_HELP);
  ASSERT_EQ(2u, help.size());
  for (const CPacket& request : help) EXPECT_EQ(CVoIPCallDlg::kVoipHelpTopic, request.GetField(1).GetInt());
  EXPECT_EQ(IDCANCEL, result);
}

}  // namespace
}  // namespace call_back_test
