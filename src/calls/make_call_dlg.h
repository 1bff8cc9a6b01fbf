#pragma once

// MakeCallDlg: the "Make Call" form of a paid call-back. The user gives a
// destination and an origin number (the own mobile number by default); the
// gateway is asked twice with PKT_CALL_BACK: first for the terms of the call,
// shown in a "Confirm" box, then, once the user confirms, for the call itself.
// "Help?" fetches help topic 4. The requests and their answers are the
// CallBackSequence's, which the VoIP call form runs too.
//
// It runs while logged in, on the open-dialog stack. IDOK: the gateway took
// the call-back. IDCANCEL: Back, or a lost session closed it.

#include "afx/cstring.h"
#include "calls/call_back_sequence.h"
#include "ui/form_dialog.h"
#include "ui/form_item.h"

class CInputBox;
class CProgressDlg;

class MakeCallDlg : public CFormDialog {
 public:
  enum Item {
    ITEM_DESTINATION_LABEL = 0,
    ITEM_DESTINATION = 1,
    ITEM_ORIGIN_LABEL = 2,
    ITEM_ORIGIN = 3,
    ITEM_CALL_NOW = 4,
    ITEM_HELP = 5,
    ITEM_COUNT = 6
  };
  static constexpr UINT kTitleBarId = 630;
  static constexpr UINT kCallNowId = 631;
  static constexpr UINT kHelpId = 632;
  static constexpr UINT kDestinationEditId = 633;
  static constexpr UINT kOriginEditId = 634;
  static constexpr UINT kUpArrowId = 635;
  static constexpr UINT kDownArrowId = 636;
  // The preset destination holds at most this many characters.
  static constexpr int kMaxDestination = 259;

  explicit MakeCallDlg(CWnd* parent = nullptr);
  ~MakeCallDlg() override;

  // Before DoModal: the destination shown at start (cut to 259 characters).
  void SetDestination(LPCTSTR destination);

  BOOL OnInitDialog() override;

  // ---- For tests ----
  int GetStage() const { return m_callBack.GetStage(); }
  bool IsTimerRunning() const { return m_callBack.IsTimerRunning(); }
  bool IsBackOnlyBar() const { return m_form.IsPlainBar(); }
  CString GetDestinationText() const;
  CString GetOriginText() const;

 protected:
  afx_msg LRESULT OnPopupConfirmed(WPARAM wParam, LPARAM lParam);
  // The call-back sequence takes the replies, the progress window's
  // cancel and its timers.
  LRESULT OnPacketArrived(WPARAM wParam, LPARAM lParam) override;

  DECLARE_MESSAGE_MAP()

 private:
  void ActOnRow(int row, ActedBy by) override;
  void ProgressCancelled() override;
  bool TimerElapsed(UINT_PTR id) override;
  void CreateForm();
  CInputBox* Edit(int index) const;

  CallBackSequence m_callBack{*this, m_form, [this] { OnOK(); }};
  CString m_presetDestination;
};
