/*
 * Routes a form screen's messages into m_form and brings Enter, Continue and taps together in the
 * virtual ActOnRow. The form gets lambdas to call back, so it decides whether a key or tap leads
 * to an action. The busy flag kept in m_form gates Back and Continue while a request runs.
 */
#include "ui/form_dialog.h"

#include "res/resource_ids.h"
#include "ui/app_messages.h"
#include "ui/form_layout.h"

// Handlers are member pointers, so an override of the virtual OnBack or OnPaint runs without a map
// entry of its own.
BEGIN_MESSAGE_MAP(CFormDialog, CWaitingDialog)
ON_COMMAND(ID_BACKCONTINUE_CONTINUE, &CFormDialog::OnContinue)
ON_COMMAND(ID_CONTINUE_CONTINUE, &CFormDialog::OnContinue)
ON_COMMAND(ID_BACKCONTINUE_BACK, &CFormDialog::OnBack)
ON_COMMAND(ID_BACK_BACK, &CFormDialog::OnBack)
ON_WM_HOTKEY()
ON_WM_KEYDOWN()
ON_MESSAGE(WM_FIELD_ACTIVATED, &CFormDialog::OnFieldActivated)
ON_WM_PAINT()
END_MESSAGE_MAP()

CFormDialog::CFormDialog(UINT templateId, CWnd* parent, DialogKind kind, Stacking stacking)
    : CWaitingDialog(templateId, parent, kind, stacking) {}

CFormDialog::~CFormDialog() = default;

BOOL CFormDialog::OnInitDialog() {
  CWaitingDialog::OnInitDialog();
  HideDoneButton(m_hWnd, 0);
  return TRUE;
}

BOOL CFormDialog::PreTranslateMessage(MSG* msg) {
  return m_form.FilterKey(msg) ? TRUE : CWaitingDialog::PreTranslateMessage(msg);
}

RECT CFormDialog::GetItemRect(int index) const {
  // An index outside the rows, such as -1, gives an all-zero rectangle.
  if (index < 0 || index >= m_form.RowCount()) return RECT{};
  const FormItem& item = m_form.Row(index);
  return RECT{item.left, item.top, item.right, item.bottom};
}

// ---- Hooks a screen overrides -------------------------------------------------------------------

void CFormDialog::ActOnRow(int, ActedBy) {}

void CFormDialog::OnBack() {
  // While a request runs its progress window is in front and decides.
  if (m_form.IsBusy()) return;
  OnCancel();
}

// Only the busy flag is cleared, which lets OnBack and OnContinue act again.
void CFormDialog::ProgressCancelled() { m_form.SetBusy(false); }

// ---- Keys and commands ---------------------------------------------------------------------------

void CFormDialog::ActOnFocusedRow(ActedBy by) { ActOnRow(m_form.FocusIndex(), by); }

void CFormDialog::OnContinue() {
  // The progress window's own bar covers this one while a request runs.
  if (!m_form.IsBusy()) ActOnFocusedRow(ActedBy::kContinue);
}

void CFormDialog::OnHotKey(UINT id, UINT modifiers, UINT vk) {
  // The lambda calls the virtual OnBack, so a screen's override and the busy check apply to the
  // key as well as the soft key.
  m_form.OnBackHotKey(id, modifiers, vk, [this] { OnBack(); });
}

void CFormDialog::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
  m_form.OnKey(ch, [this] { ActOnFocusedRow(ActedBy::kEnter); });
  // The base class gets the key too, whether or not the form acted on it.
  CWaitingDialog::OnKeyDown(ch, repeat, flags);
}

LRESULT CFormDialog::OnFieldActivated(WPARAM wParam, LPARAM) {
  m_form.OnFieldActivated(static_cast<int>(wParam), [this](int row) { ActOnRow(row, ActedBy::kTap); });
  return 0;
}

void CFormDialog::OnPaint() { m_form.PaintBackground(FALSE); }
