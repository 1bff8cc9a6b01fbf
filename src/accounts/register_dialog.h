#pragma once

// CRegisterDialog: creates a new account of the service (user name,
// password, mobile number, and the user's agreement to the terms), and
// fetches the registration help text. Nobody is logged in while it runs,
// so it brings up its own connection with the saved connection type.
//
// End codes: IDCANCEL once the gateway registered the account (the login
// settings then hold it), IDOK on Back. Not on the open-dialog stack.

#include <vector>

#include "afx/cstring.h"
#include "ui/form_dialog.h"
#include "ui/form_item.h"
#include "ui/reply_timer.h"

class CCheckBox;
class CInputBox;
class CProgressDlg;

class CRegisterDialog : public CFormDialog {
 public:
  // Form items; each item's control id is its index.
  enum Item {
    ITEM_USERNAME_LABEL = 0,
    ITEM_USERNAME = 1,
    ITEM_PASSWORD_LABEL = 2,
    ITEM_PASSWORD = 3,
    ITEM_MOBILE_LABEL = 4,
    ITEM_COUNTRY_HINT = 5,
    ITEM_MOBILE = 6,
    ITEM_AGREEMENT = 7,
    ITEM_SUBMIT = 8,
    ITEM_HELP = 9,
    ITEM_COUNT = 10,
  };
  static constexpr UINT kUpArrowId = 100;
  static constexpr UINT kDownArrowId = 101;
  static constexpr UINT_PTR kRequestTimer = 900;
  static constexpr UINT kRequestTimeoutMs = 30000;
  static constexpr int kAgreementLineHeight = 17;

  // The request a Submit or Help? asked for.
  enum class Request { kNone, kRegister, kHelp };

  explicit CRegisterDialog(CWnd* parent = nullptr);
  ~CRegisterDialog() override;

  BOOL OnInitDialog() override;

  // Enter, Continue, Submit and Help?: connects, then sends what the
  // focused button asks for.
  void Submit();
  void SendRequest(Request request);

  // The agreement caption: the terms and the service's web address.
  static CString AgreementCaption();

  // ---- For tests ----
  bool IsBackOnlyBar() const { return m_form.IsPlainBar(); }
  bool IsTimerRunning() const { return m_timer.IsRunning(); }
  const FormItem& GetItem(int index) const { return m_form.Row(index); }
  CString GetItemText(int index) const;
  bool IsAgreementChecked() const;
  int GetAgreementLineCount() const { return m_agreementLines; }

 protected:
  void ActOnRow(int row, ActedBy by) override;
  void OnBack() override;
  // A reply that does not end the wait still closes the progress window.
  bool EndsWait(short type) const override;
  void PartReplyArrived(short type, std::vector<CPacket>& replies) override;
  void ReplyArrived(short type, std::vector<CPacket>& replies) override;
  // The request timer is the screen's own: it limits the connection and
  // then the reply, and a cancelled progress window leaves it running.
  bool TimerElapsed(UINT_PTR id) override;
  afx_msg LRESULT OnCheckboxClicked(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnGatewayConnected(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnGatewayLost(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnPingAnswered(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()

 private:
  void BuildForm();
  void OpenProgress(LPCTSTR text);
  void CloseProgress();
  void OnRegistered(const CString& text);
  CInputBox* Edit(int index) const;
  CCheckBox* Agreement() const;

  ReplyTimer m_timer{*this, kRequestTimer, kRequestTimeoutMs};
  int m_agreementLines = 1;
  // What the user asked for when the TCP connection was started; sent once
  // it is up, whatever has the focus by then. kNone: no connect pending.
  Request m_pending = Request::kNone;
};
