#pragma once

// CSmsDlg: sends a text message to a phone number through the gateway
// (PKT_MESSAGE on channel 2). A number field (digits only), a message field
// of at most 80 characters and a Send button; the gateway's reply is waited
// for under a progress window. IDOK: the gateway confirmed the SMS.
// IDCANCEL: Back, or a lost session closed it.

#include "afx/cdc.h"
#include "afx/cstring.h"
#include "ui/form_screen.h"
#include "ui/stacked_dialog.h"

class CInputBox;
class CProgressDlg;
class CTextLabel;

class CSmsDlg : public CStackedDialog {
 public:
  enum Focus { FOCUS_NUMBER = 0, FOCUS_MESSAGE = 1, FOCUS_SEND = 2 };
  static constexpr int kMessageLimit = 80;
  static constexpr int kSmsChannel = 2;

  explicit CSmsDlg(CWnd* parent = nullptr);
  ~CSmsDlg() override;

  // The number shown when the screen opens (the contact's mobile number).
  void SetPresetNumber(const CString& number) { m_presetNumber = number; }

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;

  void SendSms();

  // ---- For tests ----
  int GetFocusIndex() const { return m_focus; }
  // 0: Back / Continue (Send focused); 1: Back only.
  int GetSoftKeyState() const { return m_form.IsPlainBar() ? 1 : 0; }
  CProgressDlg* GetProgress() const { return m_form.Progress(); }
  CString GetNumberText() const;
  CString GetMessageText() const;
  CWnd* GetControl(UINT id) const;

  afx_msg BOOL OnEraseBkgnd(CDC* dc);

 protected:
  afx_msg void OnBack();
  afx_msg void OnContinue();
  afx_msg void OnHotKey(UINT id, UINT modifiers, UINT vk);
  afx_msg void OnNumberFocus();
  afx_msg void OnMessageFocus();
  afx_msg LRESULT OnFieldActivated(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnPacketArrived(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnProgressCancelled(WPARAM wParam, LPARAM lParam);
  afx_msg void OnPaint();
  afx_msg void OnSize(UINT type, int cx, int cy);

  DECLARE_MESSAGE_MAP()

 private:
  void LayoutControls();
  void SetFocusIndex(int index);
  void OpenProgress();
  void DrawFocusFrame(CDC* dc, const RECT& r, bool highlighted) const;

  CString m_presetNumber;
  RECT m_numberFrame{};
  RECT m_messageFrame{};
  CFont m_font;
  int m_orientation = 0;
  CWnd* m_number = nullptr;  // template edits, owned by the window
  CWnd* m_message = nullptr;
  CInputBox* m_send = nullptr;  // these three owned by the form
  CTextLabel* m_numberLabel = nullptr;
  CTextLabel* m_messageLabel = nullptr;
  int m_focus = FOCUS_NUMBER;
  CFormScreen m_form{*this};
};
