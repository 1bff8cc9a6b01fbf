#pragma once

// CForgotDetailDlg: asks the service to send the user name and password by
// SMS to the mobile number the user types. Nobody is logged in while it
// runs, so it brings up its own connection with the saved connection type.
//
// End codes: IDCANCEL once the gateway accepted the request, IDOK on Back.
// Not on the open-dialog stack.

#include <vector>

#include "afx/cstring.h"
#include "ui/form_dialog.h"
#include "ui/form_item.h"

class CInputBox;
class CProgressDlg;

class CForgotDetailDlg : public CFormDialog {
 public:
  enum Item { ITEM_TEXT = 0, ITEM_MOBILE_LABEL = 1, ITEM_MOBILE = 2, ITEM_CONTINUE = 3, ITEM_COUNT = 4 };
  static constexpr UINT kUpArrowId = 100;
  static constexpr UINT kDownArrowId = 101;

  explicit CForgotDetailDlg(CWnd* parent = nullptr);
  ~CForgotDetailDlg() override;

  BOOL OnInitDialog() override;

  // Continue (only while the Continue button has the focus).
  void SendRequest();

  // ---- For tests ----
  bool IsBackOnlyBar() const { return m_form.IsPlainBar(); }
  const FormItem& GetItem(int index) const { return m_form.Row(index); }
  CString GetMobileText() const;

 protected:
  void ActOnRow(int row, ActedBy by) override;
  void OnBack() override;
  void ProgressCancelled() override;
  void ReplyArrived(short type, std::vector<CPacket>& replies) override;
  void OnPaint() override;
  afx_msg LRESULT OnGatewayConnected(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnGatewayLost(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()

 private:
  void BuildForm();
  void SendForgotDetails();
  void Fail(bool closeSocket);
  CInputBox* MobileEdit() const;

  // TCP: the request waits for the connection. Cleared when the wait is
  // given up, so a connection that comes up after Back on the progress
  // window sends nothing.
  bool m_awaitingConnection = false;
};
