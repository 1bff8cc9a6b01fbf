#pragma once

// CContactReqDlg: "Contact Request". Someone added the user to their
// contact list; the user allows it (adding them back and sharing the own
// mobile number when the boxes say so, into a group the user picks),
// rejects it, or looks at their profile page first. Ends with IDOK once
// the gateway took the answer; Back leaves the request unanswered
// (IDCANCEL).

#include <vector>

#include "afx/cstring.h"
#include "ui/form_dialog.h"

class CProgressDlg;

class CContactReqDlg : public CFormDialog {
 public:
  enum Item {
    ITEM_TEXT = 0,
    ITEM_ALLOW = 1,
    ITEM_REJECT = 2,
    ITEM_VIEW_USER = 3,
    ITEM_ADD_BACK = 4,
    ITEM_SHARE = 5,
    ITEM_COUNT = 6,
  };
  static constexpr UINT kTitleBarId = 590;
  static constexpr UINT kAllowId = 591;
  static constexpr UINT kRejectId = 592;
  static constexpr UINT kViewUserId = 593;
  static constexpr UINT kAddBackId = 594;
  static constexpr UINT kShareId = 595;
  static constexpr UINT kUpArrowId = 596;
  static constexpr UINT kDownArrowId = 597;
  // Gives the form back when the gateway has not answered by then.
  static constexpr UINT_PTR kRequestTimer = 778;
  static constexpr UINT kRequestTimeoutMs = 40000;

  explicit CContactReqDlg(CWnd* parent = nullptr);
  ~CContactReqDlg() override;

  void SetRequester(const CString& requester) { m_requester = requester; }
  void SetProfileUrl(const CString& url) { m_profileUrl = url; }

  BOOL OnInitDialog() override;

  // ---- For tests ----
  bool IsChecked(int item) const;
  bool IsTimerRunning() const { return Timer().IsRunning(); }

 protected:
  afx_msg LRESULT OnCheckBoxClicked(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()

 private:
  // Enter also ticks or clears the focused check box.
  void ActOnRow(int row, ActedBy by) override { RunRow(row, by == ActedBy::kEnter); }
  bool IsReplyType(short type) const override;
  void ReplyArrived(short type, std::vector<CPacket>& replies) override;
  void RunRow(int row, bool toggleBoxes);
  void Toggle(int item);
  void Allow();
  void SendAllow(int groupId);
  void Reject();
  void ViewUser();
  template <class SendFn>
  void SendRequest(SendFn send);

  CString m_requester;
  CString m_profileUrl;
};
