#pragma once

// CRoomNameFormDlg: what the room search and room creation forms share.
// Four rows: a label, the room name's edit (focused first), the form's
// action button and "Help?". The soft keys follow the focus (Back, or Back
// and Continue on the buttons); "Help?" asks the gateway for the form's
// help topic and shows the text in a box titled with the form's title.
// While a request runs the progress window is up, keys and taps are
// ignored and the edit is locked; the form's help timer ends a wait that
// gets no answer (silently: the progress window closes).
//
// The two forms (CSearchRoomDlg, CCreateChatRoomDlg) give the layout and
// what their action button does.

#include <array>
#include <functional>

#include "afx/cstring.h"
#include "net/send_result.h"
#include "ui/form_screen.h"
#include "ui/reply_timer.h"
#include "ui/stacked_dialog.h"

class CInputBox;
class CPacket;
class CProgressDlg;
class CTransport;

class CRoomNameFormDlg : public CStackedDialog {
 public:
  enum Item { ITEM_LABEL = 0, ITEM_NAME = 1, ITEM_ACTION = 2, ITEM_HELP = 3, ITEM_COUNT = 4 };

  // What tells the two forms apart.
  struct Setup {
    UINT titleId = 0;  // string resource of the title (also the help box's)
    int titleBarId = -1;
    UINT labelId = 0;     // the label's string
    UINT actionId = 0;    // the action button's string
    int ids[ITEM_COUNT];  // control ids of the rows
    UINT upArrowId = 0;
    UINT downArrowId = 0;
    int helpTopic = 0;
    UINT_PTR timerId = 0;
    UINT timeoutMs = 0;
    KeyFilter keys = KeyFilter::kFormKeys;
  };

  CRoomNameFormDlg(UINT templateId, CWnd* parent, const Setup& setup);
  ~CRoomNameFormDlg() override;

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;

  // ---- For tests ----
  int GetFocusIndex() const { return m_form.FocusIndex(); }
  bool IsBusy() const { return m_form.IsBusy(); }
  bool IsTimerRunning() const { return m_timer.IsRunning(); }
  bool IsBackOnlyBar() const { return m_form.IsPlainBar(); }
  CProgressDlg* GetProgress() const { return m_form.Progress(); }
  CString GetNameText() const;
  RECT GetItemRect(int index) const;

 protected:
  // Where the rows go, in Item order (the create form measures its label).
  using RowRects = std::array<RECT, ITEM_COUNT>;
  virtual RowRects PlaceRows(int formWidth) = 0;
  // Enter or a tap on the action button; Continue on it.
  virtual void RunAction(bool fromContinue) = 0;
  // PKT_OK answering the form's request.
  virtual void OnOkReply(const CPacket& reply) = 0;

  // Sends a request with the progress window (title, `progressText`);
  // a refused send shows the connection error.
  void SendRequest(const CString& progressText, const std::function<SendResult(CTransport&)>& send);
  void RequestHelp();
  void ShowError(const CString& text);
  const Setup& GetSetup() const { return m_setup; }
  CFormScreen& Form() { return m_form; }

  afx_msg void OnContinue();
  afx_msg void OnBack();
  afx_msg void OnHotKey(UINT id, UINT modifiers, UINT vk);
  afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);
  afx_msg LRESULT OnFieldActivated(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnProgressCancelled(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnPacketArrived(WPARAM wParam, LPARAM lParam);
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnPaint();

  DECLARE_MESSAGE_MAP()

 private:
  void ActivateFocused(bool fromContinue);

  Setup m_setup;
  CFormScreen m_form{*this};
  ReplyTimer m_timer{*this, m_setup.timerId, m_setup.timeoutMs};
};
