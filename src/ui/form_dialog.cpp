#include "ui/form_dialog.h"

#include "net/packet.h"
#include "net/transport.h"
#include "res/resource_ids.h"
#include "session/session.h"
#include "ui/app_messages.h"
#include "ui/form_layout.h"
#include "ui/reply_timer.h"

BEGIN_MESSAGE_MAP(CFormDialog, CStackedDialog)
ON_COMMAND(ID_BACKCONTINUE_CONTINUE, &CFormDialog::OnContinue)
ON_COMMAND(ID_CONTINUE_CONTINUE, &CFormDialog::OnContinue)
ON_COMMAND(ID_BACKCONTINUE_BACK, &CFormDialog::OnBack)
ON_COMMAND(ID_BACK_BACK, &CFormDialog::OnBack)
ON_WM_HOTKEY()
ON_WM_KEYDOWN()
ON_MESSAGE(WM_FIELD_ACTIVATED, &CFormDialog::OnFieldActivated)
ON_MESSAGE(WM_PROGRESS_CANCELLED, &CFormDialog::OnProgressCancelled)
ON_MESSAGE(WM_PACKET_ARRIVED, &CFormDialog::OnPacketArrived)
ON_WM_TIMER()
ON_WM_PAINT()
END_MESSAGE_MAP()

CFormDialog::CFormDialog(UINT templateId, CWnd* parent, DialogKind kind) : CStackedDialog(templateId, parent, kind) {}

CFormDialog::~CFormDialog() = default;

BOOL CFormDialog::OnInitDialog() {
  CStackedDialog::OnInitDialog();
  HideDoneButton(m_hWnd, 0);
  return TRUE;
}

BOOL CFormDialog::PreTranslateMessage(MSG* msg) {
  return m_form.FilterKey(msg) ? TRUE : CStackedDialog::PreTranslateMessage(msg);
}

RECT CFormDialog::GetItemRect(int index) const {
  if (index < 0 || index >= m_form.RowCount()) return RECT{};
  const FormItem& item = m_form.Row(index);
  return RECT{item.left, item.top, item.right, item.bottom};
}

void CFormDialog::UseReplyTimer(UINT_PTR id, UINT timeoutMs) {
  m_timer = std::make_unique<ReplyTimer>(*this, id, timeoutMs);
}

// ---- Hooks a screen overrides -------------------------------------------------------------------

void CFormDialog::ActOnRow(int, ActedBy) {}

void CFormDialog::OnBack() {
  // While a request runs its progress window is in front and decides.
  if (m_form.IsBusy()) return;
  OnCancel();
}

bool CFormDialog::IsReplyType(short) const { return true; }

bool CFormDialog::EndsWait(short) const { return true; }

void CFormDialog::ReplyArrived(short, std::vector<CPacket>&) {}

void CFormDialog::ProgressCancelled() { m_form.SetBusy(false); }

void CFormDialog::ReplyTimedOut() { m_form.CloseProgress(); }

bool CFormDialog::TimerElapsed(UINT_PTR) { return false; }

// ---- Keys and commands ---------------------------------------------------------------------------

void CFormDialog::ActOnFocusedRow(ActedBy by) { ActOnRow(m_form.FocusIndex(), by); }

void CFormDialog::OnContinue() {
  // The progress window's own bar covers this one while a request runs.
  if (!m_form.IsBusy()) ActOnFocusedRow(ActedBy::kContinue);
}

void CFormDialog::OnHotKey(UINT id, UINT modifiers, UINT vk) {
  m_form.OnBackHotKey(id, modifiers, vk, [this] { OnBack(); });
}

void CFormDialog::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
  m_form.OnKey(ch, [this] { ActOnFocusedRow(ActedBy::kEnter); });
  CStackedDialog::OnKeyDown(ch, repeat, flags);
}

LRESULT CFormDialog::OnFieldActivated(WPARAM wParam, LPARAM) {
  m_form.OnFieldActivated(static_cast<int>(wParam), [this](int row) { ActOnRow(row, ActedBy::kTap); });
  return 0;
}

// ---- The wait for a reply ------------------------------------------------------------------------

LRESULT CFormDialog::OnPacketArrived(WPARAM wParam, LPARAM lParam) {
  const short type = static_cast<short>(wParam);
  if (!IsReplyType(type)) return 0;
  CTransport* transport = GetTransport();
  std::vector<CPacket> replies;
  // Nothing taken: another message already handled this reply, or it
  // answers a request given up.
  if (!transport || !m_form.Request().TakeReplies(*transport, m_hWnd, wParam, lParam, replies)) return 0;
  if (!EndsWait(type)) return 0;
  m_form.Request().Clear();
  if (m_timer) m_timer->Stop();
  m_form.CloseProgress();
  ReplyArrived(type, replies);
  return 0;
}

LRESULT CFormDialog::OnProgressCancelled(WPARAM, LPARAM) {
  if (m_timer) m_timer->Stop();
  ProgressCancelled();
  return 0;
}

void CFormDialog::OnTimer(UINT_PTR id) {
  if (m_timer && m_timer->IsThis(id)) {
    m_timer->Stop();
    ReplyTimedOut();
    return;
  }
  if (!TimerElapsed(id)) CStackedDialog::OnTimer(id);
}

void CFormDialog::OnPaint() { m_form.PaintBackground(FALSE); }
