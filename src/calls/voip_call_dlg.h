#pragma once

// CVoIPCallDlg: the "Make Call" form of the VoIP edition. Destination and
// origin numbers as on the call-back form, plus "Use VOIP Over Wifi"
// (checked at start). Checked, "Call Now" places a VoIP call through the
// engine and shows its progress and failures; cleared, it opens the paid
// call-back form with the numbers given here. "Help?" fetches help topic 37
// (VoIP) or 4 (call-back).
//
// It runs while logged in, on the open-dialog stack; Back ends it and drops
// any registration it started.

#include "afx/cstring.h"
#include "ui/form_screen.h"
#include "ui/popup_answer.h"
#include "ui/reply_timer.h"
#include "ui/stacked_dialog.h"

class CInputBox;
class CProgressDlg;
class CVoipEngine;

class CVoIPCallDlg : public CStackedDialog {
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
  static constexpr int kCallBackHelpTopic = 4;
  static constexpr int kMaxText = 259;

  CVoIPCallDlg(CVoipEngine& engine, CWnd* parent);
  ~CVoIPCallDlg() override;

  void SetDestination(LPCTSTR destination);

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnCancel() override;

  // ---- For tests ----
  bool IsBusy() const { return m_form.IsBusy(); }
  bool UsesVoip() const { return m_useVoip; }
  bool IsTimerRunning() const { return m_timer.IsRunning(); }
  int GetFocusIndex() const { return m_form.FocusIndex(); }
  CProgressDlg* GetProgress() const { return m_form.Progress(); }
  CString GetDestinationText() const;

 protected:
  afx_msg void OnContinue();
  afx_msg void OnBack();
  afx_msg void OnHotKey(UINT id, UINT modifiers, UINT vk);
  afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);
  afx_msg LRESULT OnFieldActivated(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnCheckboxClicked(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnPacketArrived(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnProgressCancelled(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnPopupConfirmed(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnVoipEvent(WPARAM wParam, LPARAM lParam);
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnPaint();

  DECLARE_MESSAGE_MAP()

 private:
  void CreateForm();
  void ActivateFocused();
  void ToggleUseVoip();
  void PlaceCall();
  void StartVoipCall();
  void RequestHelp();
  void OnGatewayReply(const CPacket& reply, short type);
  void ShowError(const CString& text);
  void ShowInfo(const CString& text);

  CVoipEngine& m_engine;
  CFormScreen m_form{*this};
  CString m_presetDestination;
  bool m_useVoip = true;
  ReplyTimer m_timer{*this, kConnectTimer, kConnectMs};
  // The form's own help request is out (its reply comes to this window).
  bool m_helpPending = false;
  PopupQuestion m_confirmQuestion;
  bool m_confirmed = false;
};

// What the contact menu's "VoIP call" entry opens: the form over `parent`
// with the destination preset. Returns the form's DoModal result (IDCANCEL
// when VoIP is not available at all).
INT_PTR OpenVoIPCallDialog(CWnd* parent, LPCTSTR destination);
