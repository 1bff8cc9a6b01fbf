#pragma once

// What tests of a running session share: finding the login screen, the
// open-dialog stack's top and the message box in front, the requests the
// test gateway received, and the steps that log in as demo/demo with keys
// until the contact list is shown.

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "accounts/login_dialog.h"
#include "app/main_dlg.h"
#include "core/clock.h"
#include "core/input.h"
#include "support/contact_list_probe.h"
#include "support/script_driver.h"
#include "tcp_gateway.h"
#include "ui/message_box_dlg.h"

namespace accounts_test {

using test_support::ScriptDriver;
using test_support::Step;

inline CLoginDialog* Login() {
  CMainDlg* main = GetMainDlg();
  return main ? dynamic_cast<CLoginDialog*>(main->LoginDialog()) : nullptr;
}

inline bool LoginIdle() {
  CLoginDialog* login = Login();
  return login && login->m_hWnd && ::IsWindowVisible(login->m_hWnd) && !login->IsBusy() &&
         GetMainDlg()->GetDialogStack().Empty() && login->GetLoginState() == CLoginDialog::LoginState::kIdle;
}

inline CWnd* TopOfStack() {
  CMainDlg* main = GetMainDlg();
  if (!main) return nullptr;
  auto entries = main->GetDialogStack().Snapshot();
  return entries.empty() ? nullptr : entries.back().dialog;
}

// The message box in front, or null.
inline CPopupMsgDlg* TopBox() {
  auto* box = dynamic_cast<CPopupMsgDlg*>(TopOfStack());
  return box && box->m_hWnd && ::IsWindowVisible(box->m_hWnd) ? box : nullptr;
}

inline bool BoxShown(const CString& title) {
  CPopupMsgDlg* box = TopBox();
  return box && box->GetTitle() == title;
}

inline Step Expect(std::string name, std::function<bool()> ready, std::function<void()> act = nullptr) {
  return {std::move(name), std::move(ready), std::move(act)};
}

// The requests of one type the gateway received, in order.
inline std::vector<CPacket> Requests(const gateway::TcpGateway& gw, short type) {
  std::vector<CPacket> out;
  for (const CPacket& p : gw.Received()) {
    if (p.GetType() == type) out.push_back(p);
  }
  return out;
}

// The splash, then demo/demo typed into the login screen and Login pressed;
// the last step waits for the contact list and
// `ready` and then runs `act`.
inline std::vector<Step> LoginAsDemo(core::ScopedVirtualClock& clock, std::function<bool()> ready,
                                     std::function<void()> act) {
  std::vector<Step> steps;
  steps.push_back({"the splash", [] { return GetMainDlg() && GetMainDlg()->m_hWnd; },
                   [&clock] { clock.Advance(CMainDlg::kSplashMs); }});
  steps.push_back({"the login screen", [] { return LoginIdle(); }, [] { core::InjectText(u"demo"); }});
  steps.push_back({"down to the password", nullptr, [] { core::InjectKeyPress(VK_DOWN); }});
  steps.push_back({"type the password", [] { return Login()->GetFocusIndex() == CLoginDialog::ITEM_PASSWORD; },
                   [] { core::InjectText(u"demo"); }});
  // The password edit is row 3; Login follows it among the focusable rows.
  static const int kFocusable[] = {1, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15};
  auto position = [](int index) {
    return static_cast<int>(std::find(std::begin(kFocusable), std::end(kFocusable), index) - kFocusable);
  };
  const int delta = position(CLoginDialog::ITEM_LOGIN) - position(CLoginDialog::ITEM_PASSWORD);
  steps.push_back({"move to Login", nullptr, [=] {
                     for (int i = 0; i < delta; ++i) core::InjectKeyPress(VK_DOWN);
                   }});
  steps.push_back({"focus on Login", [] { return Login()->GetFocusIndex() == CLoginDialog::ITEM_LOGIN; }, nullptr});
  steps.push_back({"Login", nullptr, [] { core::InjectKeyPress(VK_TSOFT2); }});
  steps.push_back(Expect(
      "the contact list", [ready] { return ContactListShown() && (!ready || ready()); }, std::move(act)));
  return steps;
}

}  // namespace accounts_test
