#pragma once

// VoIPRTCDlg: the window shown while a VoIP call is connected. Two buttons,
// "Hold" (which becomes "UnHold" while the call is held) and "Hangup", each
// under a line of advice, and a status line drawn across the window. The
// engine tells it when the call is disconnected; a box says so and Close
// ends the window. Back leaves the call as it is: only Hangup ends it.

#include "afx/cstring.h"
#include "ui/form_dialog.h"

class CVoipEngine;

class VoIPRTCDlg : public CFormDialog {
 public:
  enum Item { ITEM_HOLD_TIP = 0, ITEM_HOLD = 1, ITEM_HANGUP_TIP = 2, ITEM_HANGUP = 3, ITEM_COUNT = 4 };
  static constexpr UINT kTitleBarId = 688;
  static constexpr UINT kHoldId = 689;
  static constexpr UINT kHangupId = 690;
  static constexpr UINT kUpArrowId = 691;
  static constexpr UINT kDownArrowId = 692;

  VoIPRTCDlg(CVoipEngine& engine, CWnd* parent);
  ~VoIPRTCDlg() override;

  BOOL OnInitDialog() override;

  // ---- For tests ----
  const CString& GetStatus() const { return m_status; }
  bool IsHeld() const { return m_held; }
  CString GetHoldCaption() const;

 protected:
  // Hold toggles; Hangup ends the call, and with Continue or a tap the
  // window too (after Enter it stays until the disconnection is told).
  void ActOnRow(int row, ActedBy by) override;
  // Back never ends the call by itself: the call goes on behind whatever
  // the user goes back to only through Hangup.
  void OnBack() override {}
  void OnPaint() override;
  afx_msg LRESULT OnVoipEvent(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()

 private:
  void CreateForm();
  // Places the four rows for the screen's width and orientation.
  void LayoutRows();
  void ToggleHold();
  void HangUp(bool close);
  void ShowDisconnected();

  CVoipEngine& m_engine;
  CString m_status;
  bool m_held = false;
  bool m_disconnectedShown = false;
  int m_orientation = -1;
};
