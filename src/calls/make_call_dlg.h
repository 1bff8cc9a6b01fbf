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
#include "ui/form_item.h"
#include "ui/form_screen.h"
#include "ui/stacked_dialog.h"

class CInputBox;
class CProgressDlg;

class MakeCallDlg : public CStackedDialog {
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
  BOOL PreTranslateMessage(MSG* msg) override;

  // ---- For tests ----
  int GetFocusIndex() const { return m_form.FocusIndex(); }
  int GetStage() const { return m_callBack.GetStage(); }
  bool IsBusy() const { return m_form.IsBusy(); }
  bool IsTimerRunning() const { return m_callBack.IsTimerRunning(); }
  bool IsBackOnlyBar() const { return m_form.IsPlainBar(); }
  CProgressDlg* GetProgress() const { return m_form.Progress(); }
  CString GetDestinationText() const;
  CString GetOriginText() const;
  CWnd* GetItemControl(int index) const { return m_form.RowControl(index); }
  RECT GetItemRect(int index) const;

 protected:
  afx_msg void OnContinue();
  afx_msg void OnBack();
  afx_msg void OnHotKey(UINT id, UINT modifiers, UINT vk);
  afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);
  afx_msg LRESULT OnFieldActivated(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnPopupConfirmed(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnProgressCancelled(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnPacketArrived(WPARAM wParam, LPARAM lParam);
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnPaint();

  DECLARE_MESSAGE_MAP()

 private:
  void CreateForm();
  void ActivateFocused();
  CInputBox* Edit(int index) const;

  CFormScreen m_form{*this};
  CallBackSequence m_callBack{*this, m_form, [this] { OnOK(); }};
  CString m_presetDestination;
};
