#pragma once

// CForgotDetailDlg: asks the service to send the user name and password by
// SMS to the mobile number the user types. Nobody is logged in while it
// runs, so it brings up its own connection with the saved connection type.
//
// End codes: IDCANCEL once the gateway accepted the request, IDOK on Back.
// Not on the open-dialog stack.

#include "afx/cdialog.h"
#include "afx/cstring.h"
#include "ui/form_item.h"
#include "ui/form_screen.h"

class CInputBox;
class CProgressDlg;

class CForgotDetailDlg : public CDialog {
 public:
  enum Item { ITEM_TEXT = 0, ITEM_MOBILE_LABEL = 1, ITEM_MOBILE = 2, ITEM_CONTINUE = 3, ITEM_COUNT = 4 };
  static constexpr UINT kUpArrowId = 100;
  static constexpr UINT kDownArrowId = 101;

  explicit CForgotDetailDlg(CWnd* parent = nullptr);
  ~CForgotDetailDlg() override;

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;

  // Continue (only while the Continue button has the focus).
  void SendRequest();

  // ---- For tests ----
  int GetFocusIndex() const { return m_form.FocusIndex(); }
  bool IsBusy() const { return m_form.IsBusy(); }
  bool IsBackOnlyBar() const { return m_form.IsPlainBar(); }
  CProgressDlg* GetProgress() const { return m_form.Progress(); }
  CWnd* GetItemControl(int index) const { return m_form.RowControl(index); }
  const FormItem& GetItem(int index) const { return m_form.Row(index); }
  CString GetMobileText() const;

 protected:
  afx_msg void OnContinue();
  afx_msg void OnBack();
  afx_msg void OnHotKey(UINT id, UINT modifiers, UINT vk);
  afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);
  afx_msg LRESULT OnFieldActivated(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnGatewayConnected(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnGatewayLost(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnProgressCancelled(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnPacketArrived(WPARAM wParam, LPARAM lParam);
  afx_msg void OnPaint();

  DECLARE_MESSAGE_MAP()

 private:
  void BuildForm();
  void SendForgotDetails();
  void Fail(bool closeSocket);
  CInputBox* MobileEdit() const;

  CFormScreen m_form{*this};
  // TCP: the request waits for the connection. Cleared when the wait is
  // given up, so a connection that comes up after Back on the progress
  // window sends nothing.
  bool m_awaitingConnection = false;
};
