#pragma once

// CReSendDlg: asks the gateway to send the activation code again, to the
// account's mobile number or to one the user corrects here.
//
// It runs while logged in, on the open-dialog stack. IDOK: the gateway took
// the request. IDCANCEL: Back, or a lost session closed it.

#include <vector>

#include "afx/cstring.h"
#include "ui/form_dialog.h"
#include "ui/form_item.h"

class CInputBox;
class CProgressDlg;

class CReSendDlg : public CFormDialog {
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

  void SendResendRequest();

  // ---- For tests ----
  bool IsTimerRunning() const { return Timer().IsRunning(); }
  CString GetMobileText() const;

 private:
  void ActOnRow(int row, ActedBy by) override;
  bool IsReplyType(short type) const override;
  void ReplyArrived(short type, std::vector<CPacket>& replies) override;
  void BuildForm();
};
