#pragma once

// The paid call-back, headless, with keys only, on both forms that run it:
// the call-back form, and the VoIP call form once "Use VOIP Over Wifi" has
// been cleared by a click. The whole application runs against the test
// gateway's demo mode over loopback TCP: after the demo login the form is
// opened from a message handler, as the contact menus open it, and every
// request it makes is read back from the gateway. The gateway holds each
// answer until the test has seen the progress window.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/main_dlg.h"
#include "calls/call_back_sequence.h"
#include "calls/make_call_dlg.h"
#include "calls/voip_call_dlg.h"
#include "catalogue.h"
#include "net/packet_types.h"
#include "res/resource_ids.h"
#include "support/opener_window.h"
#include "support/screen_steps.h"
#include "support/session_fixture.h"
#include "tcp_gateway.h"
#include "ui/app_messages.h"
#include "ui/check_box.h"
#include "ui/message_box_dlg.h"
#include "ui/progress_dlg.h"

namespace call_back_test {

using namespace test_support;

inline constexpr const char16_t* kDestination = u"8613900001111";

inline CString BoxText() { return Top<CPopupMsgDlg>() ? Top<CPopupMsgDlg>()->GetText() : CString(); }

// The call-back form: it runs the call-back from the start.
struct OnCallBackForm {
  using Dlg = MakeCallDlg;
  static constexpr int kCallNow = MakeCallDlg::ITEM_CALL_NOW;
  static constexpr int kHelp = MakeCallDlg::ITEM_HELP;
  static constexpr UINT kCallNowId = MakeCallDlg::kCallNowId;
  // The rows the focus stops on, top to bottom.
  static std::vector<int> FocusRows() {
    return {MakeCallDlg::ITEM_DESTINATION, MakeCallDlg::ITEM_ORIGIN, MakeCallDlg::ITEM_CALL_NOW,
            MakeCallDlg::ITEM_HELP};
  }
  static INT_PTR Open(CWnd* parent, const CString& destination) {
    MakeCallDlg form(parent);
    form.SetDestination(destination);
    return form.DoModal();
  }
};

// The VoIP call form, as the contact menus open it on the VoIP edition.
struct OnVoipCallForm {
  using Dlg = CVoIPCallDlg;
  static constexpr int kCallNow = CVoIPCallDlg::ITEM_CALL_NOW;
  static constexpr int kHelp = CVoIPCallDlg::ITEM_HELP;
  static constexpr UINT kCallNowId = CVoIPCallDlg::kCallNowId;
  // In call-back mode; in VoIP mode the origin is passed over.
  static std::vector<int> FocusRows() {
    return {CVoIPCallDlg::ITEM_DESTINATION, CVoIPCallDlg::ITEM_ORIGIN, CVoIPCallDlg::ITEM_USE_VOIP,
            CVoIPCallDlg::ITEM_CALL_NOW, CVoIPCallDlg::ITEM_HELP};
  }
  static INT_PTR Open(CWnd* parent, const CString& destination) { return OpenVoIPCallDialog(parent, destination); }
};

template <class Form>
class CallBackFixture : public SessionFixture {
 protected:
  using Dlg = typename Form::Dlg;

  void SetUp() override {
    SessionFixture::SetUp();
    // Every call-back and help request waits for the test to answer it.
    gw.Script(PKT_CALL_BACK, {});
    gw.Script(PKT_GET_HELP, {});
  }

  // The form, wherever it is on the stack.
  static Dlg* Get() {
    Dlg* form = OnStack<Dlg>();
    return form && form->m_hWnd ? form : nullptr;
  }

  // The form is in front and waits for the user.
  static bool Ready() {
    Dlg* form = Get();
    return form && form == TopOfStack() && !form->IsBusy() && ::IsWindowVisible(form->m_hWnd);
  }

  static CProgressDlg* Progress() {
    Dlg* form = Get();
    return ShownProgress(form ? form->GetProgress() : nullptr);
  }

  // Answers the last request of this type with a packet written as text.
  void Answer(short type, const std::string& replyText) {
    const auto requests = Requests(gw, type);
    ASSERT_FALSE(requests.empty());
    std::string error;
    auto reply = gateway::BuildPacketFromText(replyText, requests.back().GetId(), &error);
    ASSERT_TRUE(reply) << error;
    EXPECT_TRUE(gw.SendUnsolicited(*reply));
  }

  // The form's progress window is up with this text, and the gateway has
  // the n-th request of this type.
  Step Waiting(std::string name, UINT textId, short type, std::size_t n, std::function<void()> act) {
    return Expect(
        std::move(name),
        [this, textId, type, n] {
          return Progress() && Progress()->GetText() == Text(textId) && Requests(gw, type).size() >= n;
        },
        std::move(act));
  }

  // A click on the VoIP call form's check box, where it takes taps.
  static std::vector<Step> ClickUseVoip(std::string name) {
    return {
        Expect("the check box drawn",
               [] {
                 auto* box = static_cast<CCheckBox*>(Get()->GetItemControl(CVoIPCallDlg::ITEM_USE_VOIP));
                 return Ready() && !box->GetHitRect().IsRectEmpty();
               }),
        {std::move(name), nullptr,
         [] {
           auto* box = static_cast<CCheckBox*>(Get()->GetItemControl(CVoIPCallDlg::ITEM_USE_VOIP));
           const CPoint at = box->GetHitRect().CenterPoint();
           box->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
           box->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
         }},
    };
  }

  // What makes the form run the call-back: nothing on the call-back form;
  // on the VoIP call form a click clears "Use VOIP Over Wifi".
  std::vector<Step> IntoCallBackMode() {
    if constexpr (std::is_same_v<Dlg, CVoIPCallDlg>) {
      std::vector<Step> steps = ClickUseVoip("clear Use VOIP Over Wifi by a click");
      steps.push_back(Expect(
          "call-back mode", [] { return !Get()->UsesVoip(); },
          [this] {
            CVoIPCallDlg* form = Get();
            EXPECT_EQ(CVoIPCallDlg::ITEM_USE_VOIP, form->GetFocusIndex());
            EXPECT_TRUE(form->IsItemFocusable(CVoIPCallDlg::ITEM_ORIGIN)) << "the origin is an edit row";
            EXPECT_EQ(ownMobile, form->GetOriginText());
          }));
      return steps;
    } else {
      return {};
    }
  }

  // Splash, the demo login by keys, the contact list, then the form over
  // it with `destination` preset and `mobile` as the own number, put into
  // call-back mode unless `startsInCallBackMode` was cleared.
  void Run(std::vector<Step> steps, const CString& destination = kDestination,
           std::optional<CString> mobile = std::nullopt) {
    result = -1;
    std::vector<Step> all = LoggedInSession([this, destination, mobile] {
      if (mobile) {
        CSession& session = GetMainDlg()->Session();
        LoginReply reply = session.Account();
        reply.mobileNumber = *mobile;
        session.SignIn(session.UserName(), session.UserPassword(), reply);
      }
      ownMobile = GetMainDlg()->Session().Account().mobileNumber;
      opener = std::make_unique<OpenerWindow>();
      opener->Post([this, destination] { result = Form::Open(GetMainDlg(), destination); });
    });
    all.push_back(Expect("the form", [] { return Ready(); }));
    if (startsInCallBackMode) Append(all, IntoCallBackMode());
    Append(all, std::move(steps));
    RunApplication(std::move(all));
    opener.reset();
  }

  // Presses Up or Down until the focus is on `item`.
  static std::vector<Step> FocusTo(int item) {
    return {
        {"move the focus", nullptr,
         [item] {
           const std::vector<int> rows = Form::FocusRows();
           auto position = [&rows](int index) {
             for (std::size_t i = 0; i < rows.size(); ++i)
               if (rows[i] == index) return static_cast<int>(i);
             return 0;
           };
           const int delta = position(item) - position(Get()->GetFocusIndex());
           for (int i = 0; i < std::abs(delta); ++i) Press(delta > 0 ? VK_DOWN : VK_UP);
         }},
        {"focus on row " + std::to_string(item), [item] { return Get()->GetFocusIndex() == item; }, nullptr},
    };
  }

  bool startsInCallBackMode = true;
  std::unique_ptr<OpenerWindow> opener;
  CString ownMobile;
  INT_PTR result = -1;
};

}  // namespace call_back_test
