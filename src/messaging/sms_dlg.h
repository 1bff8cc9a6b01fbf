#pragma once

// CSmsDlg: sends a text message to a phone number through the gateway
// (PKT_MESSAGE on channel 2). A number field (digits only), a message field
// of at most 80 characters and a Send button; the gateway's reply is waited
// for under a progress window. IDOK: the gateway confirmed the SMS.
// IDCANCEL: Back, or a lost session closed it.

#include <vector>

#include "afx/cdc.h"
#include "afx/cstring.h"
#include "ui/form_dialog.h"

class CInputBox;
class CProgressDlg;
class CTextLabel;

class CSmsDlg : public CFormDialog {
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
  CString GetNumberText() const;
  CString GetMessageText() const;
  CWnd* GetControl(UINT id) const;

  afx_msg BOOL OnEraseBkgnd(CDC* dc);

 protected:
  // Continue on the Send button sends (the screen keeps its own focus).
  void ActOnRow(int row, ActedBy by) override;
  // Back leaves, even while the SMS is waited for.
  void OnBack() override;
  bool IsReplyType(short type) const override;
  void ReplyArrived(short type, std::vector<CPacket>& replies) override;
  void OnPaint() override;
  afx_msg void OnNumberFocus();
  afx_msg void OnMessageFocus();
  afx_msg LRESULT OnSendTapped(WPARAM wParam, LPARAM lParam);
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
};
