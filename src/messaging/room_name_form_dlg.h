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
#include <vector>

#include "afx/cstring.h"
#include "net/send_result.h"
#include "ui/form_dialog.h"

class CInputBox;
class CPacket;
class CProgressDlg;
class CTransport;

class CRoomNameFormDlg : public CFormDialog {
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

  // ---- For tests ----
  bool IsTimerRunning() const { return Timer().IsRunning(); }
  bool IsBackOnlyBar() const { return m_form.IsPlainBar(); }
  CString GetNameText() const;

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

 private:
  void ActOnRow(int row, ActedBy by) override;
  bool IsReplyType(short type) const override;
  void ReplyArrived(short type, std::vector<CPacket>& replies) override;
  // A wait given up, or answered by nothing in time, is over: a late reply
  // is dropped.
  void ProgressCancelled() override;
  void ReplyTimedOut() override;

  Setup m_setup;
};
