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

BEGIN_MESSAGE_MAP(CRoomNameFormDlg, CStackedDialog)
ON_WM_KEYDOWN()
ON_MESSAGE(WM_FIELD_ACTIVATED, &CRoomNameFormDlg::OnFieldActivated)
ON_COMMAND(ID_BACK_BACK, &CRoomNameFormDlg::OnBack)
ON_COMMAND(ID_BACKCONTINUE_BACK, &CRoomNameFormDlg::OnBack)
ON_COMMAND(ID_BACKCONTINUE_CONTINUE, &CRoomNameFormDlg::OnContinue)
ON_MESSAGE(WM_PACKET_ARRIVED, &CRoomNameFormDlg::OnPacketArrived)
ON_MESSAGE(WM_PROGRESS_CANCELLED, &CRoomNameFormDlg::OnProgressCancelled)
ON_WM_HOTKEY()
ON_WM_TIMER()
ON_WM_PAINT()
END_MESSAGE_MAP()

CRoomNameFormDlg::CRoomNameFormDlg(UINT templateId, CWnd* parent, const Setup& setup)
    : CStackedDialog(templateId, parent), m_setup(setup) {}

CRoomNameFormDlg::~CRoomNameFormDlg() = default;

BOOL CRoomNameFormDlg::OnInitDialog() {
  CStackedDialog::OnInitDialog();
  HideDoneButton(m_hWnd, 0);
  m_form.SetKeyFilter(m_setup.keys);
  m_form.CreateTitle(res::LoadStringResource(m_setup.titleId), m_setup.titleBarId);
  m_form.CreateArrows(m_setup.upArrowId, m_setup.downArrowId);
  const RowRects rects = PlaceRows(GetFormWidth());
  const int* ids = m_setup.ids;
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

BOOL CRoomNameFormDlg::PreTranslateMessage(MSG* msg) {
  return m_form.FilterKey(msg) ? TRUE : CStackedDialog::PreTranslateMessage(msg);
}

CString CRoomNameFormDlg::GetNameText() const {
  auto* edit = static_cast<CInputBox*>(m_form.RowControl(ITEM_NAME));
  return edit ? edit->GetText() : CString();
}

RECT CRoomNameFormDlg::GetItemRect(int index) const {
  if (index < 0 || index >= ITEM_COUNT) return RECT{};
  const FormItem& item = m_form.Row(index);
  return RECT{item.left, item.top, item.right, item.bottom};
}

// ---- Keys and commands --------------------------------------------------------------------------

void CRoomNameFormDlg::ActivateFocused(bool fromContinue) {
  if (m_form.FocusIndex() == ITEM_HELP) {
    RequestHelp();
  } else if (m_form.FocusIndex() == ITEM_ACTION) {
    RunAction(fromContinue);
  }
}

void CRoomNameFormDlg::OnContinue() {
  if (!m_form.IsBusy()) ActivateFocused(true);
}

void CRoomNameFormDlg::OnBack() {
  // While a request runs its progress window is in front and decides.
  if (m_form.IsBusy()) return;
  OnCancel();
}

void CRoomNameFormDlg::OnHotKey(UINT id, UINT modifiers, UINT vk) {
  m_form.OnBackHotKey(id, modifiers, vk, [this] { OnBack(); });
}

void CRoomNameFormDlg::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
  m_form.OnKey(ch, [this] { ActivateFocused(false); });
  CStackedDialog::OnKeyDown(ch, repeat, flags);
}

LRESULT CRoomNameFormDlg::OnFieldActivated(WPARAM wParam, LPARAM) {
  m_form.OnFieldActivated(static_cast<int>(wParam), [this](int) { ActivateFocused(false); });
  return 0;
}

// ---- Requests and replies ----------------------------------------------------------------------

void CRoomNameFormDlg::SendRequest(const CString& progressText, const std::function<SendResult(CTransport&)>& send) {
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
  m_timer.Start();
}

void CRoomNameFormDlg::RequestHelp() {
  const int topic = m_setup.helpTopic;
  SendRequest(res::LoadStringResource(IDS_RETRIEVING_HELP),
              [&](CTransport& t) { return t.SendHelpRequest(m_hWnd, topic); });
}

void CRoomNameFormDlg::ShowError(const CString& text) {
  ShowMessageBox(this, res::LoadStringResource(IDS_ERROR), text, MESSAGE_BOX_ERROR, IDR_MENU_BACK);
}

LRESULT CRoomNameFormDlg::OnPacketArrived(WPARAM wParam, LPARAM lParam) {
  const short type = static_cast<short>(wParam);
  if (type != PKT_ERROR && type != PKT_OK && type != PKT_HELP_TEXT) return 0;
  CTransport* transport = GetTransport();
  std::vector<CPacket> rows;
  // Only the reply to the request waited for; a late one is dropped.
  if (!transport || !m_form.Request().TakeReplies(*transport, m_hWnd, wParam, lParam, rows)) return 0;
  m_form.Request().Clear();
  m_timer.Stop();
  m_form.CloseProgress();
  const CPacket& reply = rows.front();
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
  return 0;
}

LRESULT CRoomNameFormDlg::OnProgressCancelled(WPARAM, LPARAM) {
  // The wait is given up; the form stays for another try.
  m_form.Request().Clear();
  m_timer.Stop();
  m_form.SetBusy(false);
  return 0;
}

void CRoomNameFormDlg::OnTimer(UINT_PTR id) {
  if (m_timer.IsThis(id)) {
    // No answer in time: the progress window closes, without a message.
    m_form.Request().Clear();
    m_timer.Stop();
    m_form.CloseProgress();
    return;
  }
  CStackedDialog::OnTimer(id);
}

void CRoomNameFormDlg::OnPaint() { m_form.PaintBackground(FALSE); }
