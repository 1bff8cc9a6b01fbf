/*
 * Builds a form around one name field and carries a request from send to answer. OnInitDialog lays
 * out the rows from the Setup and the subclass's PlaceRows; ActOnRow then turns a button into
 * RunAction or a help request. SendRequest opens the progress window, sends and starts the timer,
 * after which the wait ends in ReplyArrived, ProgressCancelled or ReplyTimedOut. The last two
 * clear the pending request themselves.
 */
#include "messaging/room_name_form_dlg.h"

#include <vector>

#include "net/packet.h"
#include "net/packet_types.h"
#include "net/session_decoders.h"
#include "net/transport.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "session/session.h"
#include "shell/menu_bar.h"
#include "ui/app_messages.h"
#include "ui/form_layout.h"
#include "ui/input_box.h"
#include "ui/message_box.h"
#include "ui/progress_dlg.h"
#include "ui/text_label.h"

CRoomNameFormDlg::CRoomNameFormDlg(UINT templateId, CWnd* parent, const Setup& setup)
    : CFormDialog(templateId, parent), m_setup(setup) {
  UseReplyTimer(m_setup.timerId, m_setup.timeoutMs);
}

CRoomNameFormDlg::~CRoomNameFormDlg() = default;

BOOL CRoomNameFormDlg::OnInitDialog() {
  CFormDialog::OnInitDialog();
  m_form.SetKeyFilter(m_setup.keys);
  m_form.CreateTitle(res::LoadStringResource(m_setup.titleId), m_setup.titleBarId);
  m_form.CreateArrows(m_setup.upArrowId, m_setup.downArrowId);
  const RowRects rects = PlaceRows(GetFormWidth());
  const int* ids = m_setup.ids;
  // Added in Item order, since the other methods use Item values as row indices: ITEM_NAME, 1,
  // must be the edit.
  m_form.AddRows({
      LabelRow(rects[ITEM_LABEL], res::LoadStringResource(m_setup.labelId), ids[ITEM_LABEL]),
      EditRow(static_cast<UINT>(ids[ITEM_NAME]), rects[ITEM_NAME], CString(), INPUT_TEXT, Caret::kHere),
      ButtonRow(static_cast<UINT>(ids[ITEM_ACTION]), rects[ITEM_ACTION], res::LoadStringResource(m_setup.actionId)),
      ButtonRow(static_cast<UINT>(ids[ITEM_HELP]), rects[ITEM_HELP], res::LoadStringResource(IDS_HELP)),
  });
  m_form.UpdateArrows();
  m_form.SetLockedWhileBusy({ITEM_NAME});
  m_form.SetActsAt([](int index) { return index == ITEM_ACTION || index == ITEM_HELP; });
  m_form.StartFocus(ITEM_NAME);
  m_form.SetSoftKeyMenus(IDR_MENU_BACK, IDR_MENU_BACK_CONTINUE);
  return TRUE;
}

CString CRoomNameFormDlg::GetNameText() const {
  // The cast relies on OnInitDialog having made this row an EditRow; with no control the name
  // reads as empty.
  auto* edit = static_cast<CInputBox*>(m_form.RowControl(ITEM_NAME));
  return edit ? edit->GetText() : CString();
}

// ---- Keys and commands --------------------------------------------------------------------------

void CRoomNameFormDlg::ActOnRow(int row, ActedBy by) {
  if (row == ITEM_HELP) {
    RequestHelp();
  } else if (row == ITEM_ACTION) {
    RunAction(by == ActedBy::kContinue);
  }
}

// ---- Requests and replies ----------------------------------------------------------------------

void CRoomNameFormDlg::SendRequest(const CString& progressText, const std::function<SendResult(CTransport&)>& send) {
  // Opened before sending, so the refused branch below has to close it again.
  m_form.OpenProgress(res::LoadStringResource(m_setup.titleId), progressText);
  CTransport* transport = GetTransport();
  const SendResult queued = transport ? m_form.Request().Send(*transport, m_hWnd, [&] { return send(*transport); })
                                      : SendResult::kNotConnected;
  if (!queued) {
    m_form.Request().Clear();
    m_form.CloseProgress();
    ShowConnectionError(this);
    return;
  }
  // Reached only after an accepted send, so a refused one does not start a wait.
  Timer().Start();
}

void CRoomNameFormDlg::RequestHelp() {
  const int topic = m_setup.helpTopic;
  SendRequest(res::LoadStringResource(IDS_RETRIEVING_HELP),
              [&](CTransport& t) { return t.SendHelpRequest(m_hWnd, topic); });
}

void CRoomNameFormDlg::ShowError(const CString& text) {
  ShowMessageBox(this, res::LoadStringResource(IDS_ERROR), text, MESSAGE_BOX_ERROR, IDR_MENU_BACK);
}

// Keep this in step with the switch in ReplyArrived: a type accepted here but without a case there
// does nothing.
bool CRoomNameFormDlg::IsReplyType(short type) const {
  return type == PKT_ERROR || type == PKT_OK || type == PKT_HELP_TEXT;
}

void CRoomNameFormDlg::ReplyArrived(short type, std::vector<CPacket>& replies) {
  // front() needs a non-empty vector; only the first packet is used.
  const CPacket& reply = replies.front();
  switch (type) {
    case PKT_ERROR:
      ShowError(ErrorText(reply));
      break;
    case PKT_OK:
      OnOkReply(reply);
      break;
    case PKT_HELP_TEXT:
      ShowMessageBox(this, res::LoadStringResource(m_setup.titleId), ReplyText(reply), MESSAGE_BOX_INFO,
                     IDR_MENU_CLOSE);
      break;
    default:
      break;
  }
}

// Here only the busy state is lifted, while ReplyTimedOut closes the progress window itself.
void CRoomNameFormDlg::ProgressCancelled() {
  m_form.Request().Clear();
  m_form.SetBusy(false);
}

void CRoomNameFormDlg::ReplyTimedOut() {
  m_form.Request().Clear();
  m_form.CloseProgress();
}
