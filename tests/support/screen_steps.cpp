/*
 * Gives screen tests their key presses, script steps and views of the running application.
 * RunApplication hands the steps to a ScriptDriver and runs CMainDlg modally, and the driver calls
 * the idle hook and the steps from that loop's idle moments. The screen lookups give null or false
 * while there is no main dialog, so a step can poll for a screen that does not exist yet.
 */
#include "support/screen_steps.h"

#include <gtest/gtest.h>

#include "accounts/login_dialog.h"
#include "core/input.h"
#include "inet/net_resolver.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "tcp_gateway.h"
#include "ui/message_box_dlg.h"
#include "ui/progress_dlg.h"

namespace test_support {

void Press(UINT vk) { core::InjectKeyPress(vk); }

void PressTimes(UINT vk, int n) {
  for (int i = 0; i < n; ++i) core::InjectKeyPress(vk);
}

void Type(const char16_t* text) { core::InjectText(text); }

Step Expect(std::string name, std::function<bool()> ready, std::function<void()> act) {
  return {std::move(name), std::move(ready), std::move(act)};
}

void Append(std::vector<Step>& to, std::vector<Step> more) {
  for (auto& s : more) to.push_back(std::move(s));
}

// The step keeps a reference to `clock`, which must outlive the script.
Step Splash(core::VirtualClock& clock) {
  return {"the splash", [] { return GetMainDlg() && GetMainDlg()->m_hWnd; },
          [&clock] { clock.Advance(CMainDlg::kSplashMs); }};
}

std::function<void()> PassShortWaits(core::VirtualClock& clock, std::uint64_t upToMs) {
  return [&clock, upToMs] {
    // Time stands still while a request is on its way: a slow exchange on
    // a loaded machine must not see its own receive time-out, nor a
    // progress window its time-out.
    CMainDlg* main = GetMainDlg();
    if (main && main->Session().Transport().IsSending()) return;
    const std::uint64_t next = clock.NextDeadline();
    const std::uint64_t now = clock.NowMs();
    // Testing next > now first keeps the unsigned subtraction from wrapping. With now 1000 and a
    // limit of 250, a deadline of 1200 moves the clock by 200, while one of 1300 leaves it alone.
    if (next != core::kNoDeadline && next > now && next - now <= upToMs) clock.Advance(next - now);
  };
}

void RunApplication(std::vector<Step> steps, std::function<void()> idleHook) {
  // The driver's constructor makes it the thread's event source, so it has to exist before DoModal
  // starts. The inner block destroys the dialog while the driver is still in place.
  ScriptDriver driver(std::move(steps));
  if (idleHook) driver.SetIdleHook(std::move(idleHook));
  {
    CMainDlg main;
    main.DoModal();
  }
  EXPECT_TRUE(driver.Finished()) << driver.Failure();
}

CString Text(UINT id) { return res::LoadStringResource(id); }

CString ErrorTitle() { return res::LoadStringResource(IDS_ERROR); }

CLoginDialog* Login() {
  CMainDlg* main = GetMainDlg();
  return main ? dynamic_cast<CLoginDialog*>(main->LoginDialog()) : nullptr;
}

bool LoginIdle() {
  CLoginDialog* login = Login();
  // The order matters: a login screen that was found means GetMainDlg() is not null, so its stack
  // can be read without another check.
  return login && login->m_hWnd && ::IsWindowVisible(login->m_hWnd) && !login->IsBusy() &&
         GetMainDlg()->GetDialogStack().Empty() && login->GetLoginState() == CLoginDialog::LoginState::kIdle;
}

CWnd* TopOfStack() {
  CMainDlg* main = GetMainDlg();
  if (!main) return nullptr;
  auto entries = main->GetDialogStack().Snapshot();
  return entries.empty() ? nullptr : entries.back().dialog;
}

CProgressDlg* ShownProgress(CProgressDlg* progress) {
  return progress && progress->m_hWnd && ::IsWindowVisible(progress->m_hWnd) ? progress : nullptr;
}

CPopupMsgDlg* TopBox() { return Top<CPopupMsgDlg>(); }

bool BoxShown(const CString& title) {
  CPopupMsgDlg* box = TopBox();
  return box && box->GetTitle() == title;
}

bool BoxShown(const CString& title, const CString& text) {
  CPopupMsgDlg* box = TopBox();
  return box && box->GetTitle() == title && box->GetText() == text;
}

std::vector<CPacket> Requests(const gateway::TcpGateway& gw, short type) {
  std::vector<CPacket> out;
  for (const CPacket& p : gw.Received()) {
    if (p.GetType() == type) out.push_back(p);
  }
  return out;
}

std::set<short> FieldNumbers(const CPacket& packet) {
  std::set<short> numbers;
  for (const auto& [number, field] : packet.GetFields()) numbers.insert(number);
  return numbers;
}

bool StartHttpFront(gateway::TcpGateway& gw) {
  // The port is asked for only once the front has started, and a failed start leaves the resolver
  // untouched.
  if (!gw.StartHttp()) return false;
  NetResolverReset();
  NetResolverSetOverride(true);
  NetResolverMap("gw.test", 80, gw.HttpPort());
  return true;
}

}  // namespace test_support
