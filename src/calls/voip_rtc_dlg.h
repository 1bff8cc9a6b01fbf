#pragma once

// VoIPRTCDlg: the window shown while a VoIP call is connected. Two buttons,
// "Hold" (which becomes "UnHold" while the call is held) and "Hangup", each
// under a line of advice, and a status line drawn across the window. The
// engine tells it when the call is disconnected; a box says so and Close
// ends the window. Back leaves the call as it is: only Hangup ends it.

#include "afx/cstring.h"
#include "ui/form_screen.h"
#include "ui/stacked_dialog.h"

class CVoipEngine;

class VoIPRTCDlg : public CStackedDialog {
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
  BOOL PreTranslateMessage(MSG* msg) override;

  // ---- For tests ----
  const CString& GetStatus() const { return m_status; }
  bool IsHeld() const { return m_held; }
  CString GetHoldCaption() const;
  int GetFocusIndex() const { return m_form.FocusIndex(); }

 protected:
  afx_msg void OnContinue();
  afx_msg void OnHotKey(UINT id, UINT modifiers, UINT vk);
  afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);
  afx_msg LRESULT OnFieldActivated(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnVoipEvent(WPARAM wParam, LPARAM lParam);
  afx_msg void OnPaint();

  DECLARE_MESSAGE_MAP()

 private:
  void CreateForm();
  // Places the four rows for the screen's width and orientation.
  void LayoutRows();
  void ToggleHold();
  void HangUp(bool close);
  void ShowDisconnected();

  CVoipEngine& m_engine;
  CFormScreen m_form{*this};
  CString m_status;
  bool m_held = false;
  bool m_disconnectedShown = false;
  int m_orientation = -1;
};
