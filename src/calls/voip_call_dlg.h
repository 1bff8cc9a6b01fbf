#pragma once

// CVoIPCallDlg: the "Make Call" form of the VoIP edition. Destination and
// origin numbers as on the call-back form, plus "Use VOIP Over Wifi"
// (checked at start). Checked (VoIP mode), the origin is the own mobile
// number, shown and not edited, and "Call Now" places a VoIP call through
// the engine and shows its progress and failures. Cleared (call-back mode),
// the origin can be edited and "Call Now" runs the paid call-back on this
// form's numbers (CallBackSequence, as the call-back form does); the
// gateway's "Success" ends the form with IDOK. "Help?" fetches help topic 37
// in VoIP mode and 4 in call-back mode.
//
// It runs while logged in, on the open-dialog stack; Back ends it (IDCANCEL)
// and drops any registration it started.

#include "afx/cstring.h"
#include "calls/call_back_sequence.h"
#include "ui/form_dialog.h"
#include "ui/popup_answer.h"

class CInputBox;
class CProgressDlg;
class CVoipEngine;

class CVoIPCallDlg : public CFormDialog {
 public:
  enum Item {
    ITEM_DESTINATION_LABEL = 0,
    ITEM_DESTINATION = 1,
    ITEM_ORIGIN_LABEL = 2,
    ITEM_ORIGIN = 3,
    ITEM_USE_VOIP = 4,
    ITEM_CALL_NOW = 5,
    ITEM_HELP = 6,
    ITEM_COUNT = 7
  };
  static constexpr UINT kTitleBarId = 630;
  static constexpr UINT kCallNowId = 631;
  static constexpr UINT kHelpId = 632;
  static constexpr UINT kDestinationEditId = 633;
  static constexpr UINT kOriginEditId = 634;
  static constexpr UINT kUseVoipId = 635;
  static constexpr UINT kUpArrowId = 636;
  static constexpr UINT kDownArrowId = 637;
  static constexpr UINT_PTR kConnectTimer = 750;
  static constexpr UINT kConnectMs = 15000;
  static constexpr int kVoipHelpTopic = 37;
  static constexpr int kMaxText = 259;

  CVoIPCallDlg(CVoipEngine& engine, CWnd* parent);
  ~CVoIPCallDlg() override;

  void SetDestination(LPCTSTR destination);

  BOOL OnInitDialog() override;
  void OnCancel() override;

  // ---- For tests ----
  bool UsesVoip() const { return !m_callBackMode; }
  // Timer 750 (VoIP mode) or 751 (call-back mode) runs.
  bool IsTimerRunning() const { return m_connectTimer.IsRunning() || m_callBack.IsTimerRunning(); }
  int GetStage() const { return m_callBack.GetStage(); }
  bool IsBackOnlyBar() const { return m_form.IsPlainBar(); }
  CString GetDestinationText() const;
  CString GetOriginText() const;
  bool IsItemFocusable(int index) const;

 protected:
  afx_msg LRESULT OnCheckboxClicked(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnPopupConfirmed(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnVoipEvent(WPARAM wParam, LPARAM lParam);
  // The call-back sequence takes the replies (the help's in both modes).
  LRESULT OnPacketArrived(WPARAM wParam, LPARAM lParam) override;

  DECLARE_MESSAGE_MAP()

 private:
  void ActOnRow(int row, ActedBy by) override;
  void ProgressCancelled() override;
  bool TimerElapsed(UINT_PTR id) override;
  void CreateForm();
  void ToggleUseVoip();
  void SetCallBackMode(bool callBack);
  CString OwnNumber() const;
  CInputBox* Edit(int index) const;
  void PlaceCall();
  void StartVoipCall();
  void RequestHelp();
  void OnGatewayReply(const CPacket& reply, short type);
  void ShowError(const CString& text);
  void ShowInfo(const CString& text);

  CVoipEngine& m_engine;
  // The call-back mode's requests, and the help of both modes.
  CallBackSequence m_callBack{*this, m_form, [this] { OnOK(); }};
  CString m_presetDestination;
  // "Use VOIP Over Wifi" is cleared.
  bool m_callBackMode = false;
  // The VoIP call's wait for the gateway's call (the call-back's limit is
  // the sequence's); both stop with the form.
  ReplyTimer m_connectTimer{*this, kConnectTimer, kConnectMs};
  PopupQuestion m_confirmQuestion;
  bool m_confirmed = false;
};

// What the contact menu's "VoIP call" entry opens: the form over `parent`
// with the destination preset. Returns the form's DoModal result (IDCANCEL
// when VoIP is not available at all).
INT_PTR OpenVoIPCallDialog(CWnd* parent, LPCTSTR destination);
