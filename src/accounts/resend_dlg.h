#pragma once

// CReSendDlg: asks the gateway to send the activation code again, to the
// account's mobile number or to one the user corrects here.
//
// It runs while logged in, on the open-dialog stack. IDOK: the gateway took
// the request. IDCANCEL: Back, or a lost session closed it.

#include "afx/cstring.h"
#include "ui/form_item.h"
#include "ui/form_screen.h"
#include "ui/reply_timer.h"
#include "ui/stacked_dialog.h"

class CInputBox;
class CProgressDlg;

class CReSendDlg : public CStackedDialog {
 public:
  enum Item { ITEM_TEXT = 0, ITEM_MOBILE_LABEL = 1, ITEM_MOBILE = 2, ITEM_CONTINUE = 3, ITEM_COUNT = 4 };
  static constexpr UINT kTitleBarId = 860;
  static constexpr UINT kMobileEditId = 861;
  static constexpr UINT kContinueId = 862;
  static constexpr UINT kUpArrowId = 863;
  static constexpr UINT kDownArrowId = 864;
  static constexpr UINT_PTR kReplyTimer = 760;
  static constexpr UINT kReplyTimeoutMs = 40000;

  explicit CReSendDlg(CWnd* parent = nullptr);
  ~CReSendDlg() override;

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;

  void SendResendRequest();

  // ---- For tests ----
  int GetFocusIndex() const { return m_form.FocusIndex(); }
  bool IsBusy() const { return m_form.IsBusy(); }
  bool IsTimerRunning() const { return m_timer.IsRunning(); }
  CProgressDlg* GetProgress() const { return m_form.Progress(); }
  CString GetMobileText() const;
  CWnd* GetItemControl(int index) const { return m_form.RowControl(index); }

 protected:
  afx_msg void OnContinue();
  afx_msg void OnBack();
  afx_msg void OnHotKey(UINT id, UINT modifiers, UINT vk);
  afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);
  afx_msg LRESULT OnFieldActivated(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnProgressCancelled(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnPacketArrived(WPARAM wParam, LPARAM lParam);
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnPaint();

  DECLARE_MESSAGE_MAP()

 private:
  void BuildForm();
  void OpenProgress();
  void CloseProgress();

  CFormScreen m_form{*this};
  ReplyTimer m_timer{*this, kReplyTimer, kReplyTimeoutMs};
};
