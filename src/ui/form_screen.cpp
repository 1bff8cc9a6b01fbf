/*
 * Builds a form's rows from a table, then keeps the focus, scroll arrows, soft-key bar and input
 * panel in step as the user moves through them. A row's position in m_rows is its key throughout:
 * m_rowIds, m_focus and m_lockedRows count the same way. Up, Down and taps on fields go through
 * StepFocus or ApplyFocus, which move the focus first, then choose the bar, then scroll clear of
 * the panel if the screen asked for that. A rotation is noticed while painting, when the stored
 * orientation no longer matches the screen's, and the rows are laid out again before the
 * background is filled.
 */
#include "ui/form_screen.h"

#include <algorithm>
#include <utility>

#include "afx/cdc.h"
#include "afx/cdialog.h"
#include "afx/cstring_list.h"
#include "core/message.h"
#include "res/resource_ids.h"
#include "shell/input_panel.h"
#include "shell/menu_bar.h"
#include "ui/check_box.h"
#include "ui/form_keys.h"
#include "ui/input_box.h"
#include "ui/input_panel.h"
#include "ui/palette.h"
#include "ui/progress_dlg.h"
#include "ui/screen_metrics.h"
#include "ui/text_label.h"
#include "ui/title_bar.h"

namespace {

constexpr DWORD kChildStyle = WS_CHILD | WS_VISIBLE;
// With the panel up, the up arrow shows once the first row starts above this.
constexpr int kPanelUpArrowLimit = 20;

// Accepts an arrow that was never made or has no window yet, so forms without arrows can run the
// same update paths.
void ShowArrow(CInputBox* arrow, bool show) {
  if (arrow && arrow->m_hWnd) arrow->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

}  // namespace

// The orientation is recorded here so that the first paint re-lays the rows only if the screen has
// turned since construction.
CFormScreen::CFormScreen(CDialog& owner) : m_owner(owner), m_orientation(GetScreenOrientation()) {}

CFormScreen::~CFormScreen() {
  // The progress window first: it tells its owner when it goes.
  m_progress.reset();
  // Rows and arrows hold plain pointers into this list, so nothing may touch them once it is
  // cleared.
  m_controls.clear();
}

CTitleBar* CFormScreen::CreateTitle(const CString& title, int id) {
  RECT rect{};
  GetTitleRect(&rect);
  CTitleBar* bar = Make<CTitleBar>();
  CreateTitleBar(bar, rect, &m_owner, id, title, kChildStyle);
  return bar;
}

// The ids are kept because OnFieldActivated recognises a tap on an arrow by them; until this runs
// they are -1 and ApplyInputPanel does nothing.
void CFormScreen::CreateArrows(UINT upId, UINT downId) {
  RECT up{}, down{};
  GetScreenArrowRects(&up, &down);
  m_upArrowId = static_cast<int>(upId);
  m_downArrowId = static_cast<int>(downId);
  m_upArrow = Make<CInputBox>();
  CreateUpArrow(m_upArrow, up, &m_owner, static_cast<int>(upId), kChildStyle);
  m_downArrow = Make<CInputBox>();
  CreateDownArrow(m_downArrow, down, &m_owner, static_cast<int>(downId), kChildStyle);
}

// SetRowCount starts every row afresh, so a second call replaces the row table instead of adding
// to it; controls made earlier stay in m_controls.
void CFormScreen::AddRows(const std::vector<FormRow>& rows) {
  SetRowCount(static_cast<int>(rows.size()));
  std::vector<int> ids;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const FormRow& row = rows[i];
    const int index = static_cast<int>(i);
    const RECT& r = row.rect;
    // A hidden row still gets its window and its place in the table, only without WS_VISIBLE, so
    // the indices of the rows after it do not shift.
    const DWORD style = row.hidden ? static_cast<DWORD>(WS_CHILD) : kChildStyle;
    switch (row.widget) {
      case RowWidget::kLabel: {
        auto* label = Make<CTextLabel>();
        // PlaceRow runs as an argument: it records the rectangle and control in the row and hands
        // the same rectangle to the window being created, so the two cannot differ.
        CreateWrappedLabel(label, PlaceRow(index, row.kind, r.left, r.top, r.right, r.bottom, label), &m_owner, row.id,
                           row.text, FALSE, FALSE, style);
        break;
      }
      case RowWidget::kEdit: {
        auto* edit = Make<CInputBox>();
        CreateEditFieldWithText(edit, PlaceRow(index, row.kind, r.left, r.top, r.right, r.bottom, edit), &m_owner,
                                row.id, row.text, row.focused ? TRUE : FALSE, row.inputType,
                                row.lowerCase ? TRUE : FALSE, style);
        break;
      }
      case RowWidget::kCheckBox: {
        auto* box = Make<CCheckBox>();
        CreateCheckBox(box, PlaceRow(index, row.kind, r.left, r.top, r.right, r.bottom, box), &m_owner, row.id,
                       row.text, row.checked ? TRUE : FALSE, row.focused ? TRUE : FALSE, style);
        // Only a check box that brings separate lines is switched to multi-line; otherwise it
        // keeps the single text it was created with.
        if (!row.lines.empty()) {
          CStringList lines;
          for (const CString& line : row.lines) lines.AddTail(line);
          box->SetMultiLine(TRUE);
          box->SetLines(lines);
        }
        break;
      }
      case RowWidget::kButton: {
        auto* button = Make<CInputBox>();
        CreateButton(button, PlaceRow(index, row.kind, r.left, r.top, r.right, r.bottom, button), &m_owner, row.id,
                     row.text, row.focused ? TRUE : FALSE, style);
        break;
      }
      case RowWidget::kLines: {
        auto* label = Make<CTextLabel>();
        CreateLabel(label, PlaceRow(index, row.kind, r.left, r.top, r.right, r.bottom, label), &m_owner, row.id,
                    row.text, FALSE, FALSE, style);
        CStringList lines;
        for (const CString& line : row.lines) lines.AddTail(line);
        label->SetLines(lines);
        break;
      }
      case RowWidget::kFramed: {
        auto* box = Make<CInputBox>();
        CreateFramedLabel(box, PlaceRow(index, row.kind, r.left, r.top, r.right, r.bottom, box), &m_owner, row.id,
                          row.focused ? TRUE : FALSE, style);
        // CreateFramedLabel takes no text, so it is set once the box exists, with alignment 0 and
        // no indent.
        box->SetText(row.text, 0, 0);
        break;
      }
    }
    // One id per entry, labels included, keeps ids[i] the id of row i, which OnFieldActivated
    // relies on when it turns an id back into a row.
    ids.push_back(row.id);
  }
  SetRowIds(std::move(ids));
}

// The table is kept as it was given, before layout, so that RelayTopDown can lay it out again for
// another screen width. m_flowFirstTop remembers where the first row stood unscrolled.
void CFormScreen::AddRowsTopDown(std::vector<FormRow> rows, int top) {
  m_flow = std::move(rows);
  m_flowTop = top;
  const std::vector<FormRow> laid = LayRowsTopDown(m_owner, m_flow, top);
  if (!laid.empty()) m_flowFirstTop = static_cast<int>(laid.front().rect.top);
  AddRows(laid);
}

// Lays the stored table out again after a rotation and moves the existing windows, keeping the
// scroll position as far as the new height allows. It does nothing for forms not built by
// AddRowsTopDown, or when the row count has changed since, as the table would no longer match the
// rows.
void CFormScreen::RelayTopDown() {
  if (m_flow.empty() || static_cast<int>(m_flow.size()) != RowCount()) return;
  // How far the form is scrolled (0 or less).
  int offset = m_rows.front().top - m_flowFirstTop;
  const std::vector<FormRow> laid = LayRowsTopDown(m_owner, m_flow, m_flowTop);
  // Nothing left blank below the last row while rows are hidden above...
  const int bottom = GetScreenH() - GetMenuH() - GetCaptionH();
  // With a view bottom of 200 and a last row now ending at 250, the form may be scrolled by at
  // most -50, so an old offset of -80 becomes -50. If everything fits, the limit is 0 and the
  // scroll is dropped.
  offset = std::max(offset, std::min(0, bottom - static_cast<int>(laid.back().rect.bottom)));
  // ...and the focused row in view, its top first when it is taller than the view.
  if (m_focus >= 0 && m_focus < RowCount() && !laid[static_cast<std::size_t>(m_focus)].hidden) {
    const RECT& focused = laid[static_cast<std::size_t>(m_focus)].rect;
    // A focused row at 210 to 240 with offset 0 and a view bottom of 200 gives -40. The test on
    // the top comes second so that it wins when both cannot be met.
    if (focused.bottom + offset > bottom) offset = bottom - static_cast<int>(focused.bottom);
    if (focused.top + offset < m_flowTop) offset = m_flowTop - static_cast<int>(focused.top);
  }
  offset = std::min(offset, 0);
  for (int i = 0; i < RowCount(); ++i) {
    RECT r = laid[static_cast<std::size_t>(i)].rect;
    OffsetRect(&r, 0, offset);
    FormItem& item = Row(i);
    item.left = r.left;
    item.top = r.top;
    item.right = r.right;
    item.bottom = r.bottom;
    // The row's rectangle is already updated at this point, so a row without a window still counts
    // for scrolling and arrows.
    if (!item.control || !item.control->m_hWnd) continue;
    item.control->MoveWindow(&r, TRUE);
    if (auto* box = dynamic_cast<CInputBox*>(item.control)) box->LayoutEdit();  // an edit's field follows
  }
  // The next rotation measures its scroll offset against this layout, so the unscrolled top is
  // stored, not the shifted one.
  m_flowFirstTop = static_cast<int>(laid.front().rect.top);
  PlaceScrollArrows(m_upArrow, m_downArrow);
  UpdateArrows();
}

// A null control leaves the row's present control in place, so a row can be moved without naming
// it again.
RECT CFormScreen::PlaceRow(int index, FormItemKind kind, int left, int top, int right, int bottom, CWnd* control) {
  FormItem& item = Row(index);
  item.kind = kind;
  item.left = left;
  item.top = top;
  item.right = right;
  item.bottom = bottom;
  if (control) item.control = control;
  return RECT{left, top, right, bottom};
}

// Gives null for an index out of range, which RowText and SetBusy pass through dynamic_cast and so
// treat like a row that is no input box.
CWnd* CFormScreen::RowControl(int index) const {
  if (index < 0 || index >= RowCount()) return nullptr;
  return Row(index).control;
}

CString CFormScreen::RowText(int index) const {
  auto* box = dynamic_cast<CInputBox*>(RowControl(index));
  return box ? box->GetText() : CString();
}

// ---- Focus ---------------------------------------------------------------------------------------

void CFormScreen::StartFocus(int index) {
  m_focus = index;
  FocusFormItem(m_rows.data(), RowCount(), m_focus);
}

void CFormScreen::ApplyFocus(int index) {
  StartFocus(index);
  UpdateSoftKeys();
  if (m_followsPanel) FitToInputPanel();
}

void CFormScreen::StepFocus(FocusStep step) {
  m_focus = StepFormFocus(m_rows.data(), RowCount(), m_focus, step, m_upArrow, m_downArrow);
  UpdateSoftKeys();
  if (m_followsPanel) FitToInputPanel();
}

// The first and last rows decide the arrows; an empty form has neither, and front() and back()
// would be undefined.
void CFormScreen::UpdateArrows() {
  if (m_rows.empty()) return;
  UpdateFormArrows(m_rows.front(), m_rows.back(), m_upArrow, m_downArrow);
}

// ---- Soft keys -------------------------------------------------------------------------------------

void CFormScreen::SetSoftKeyMenus(UINT plainMenu, UINT actingMenu, BackKey back) {
  m_plainMenu = plainMenu;
  m_actingMenu = actingMenu;
  m_back = back;
  m_bar = SoftKeyBar::kPlain;
  CreateBar(m_plainMenu);
}

void CFormScreen::CreateBar(UINT menu) {
  // kToForm: Back reaches the form as WM_HOTKEY and erases in the focused edit.
  m_softKeyBar = m_back == BackKey::kToForm ? CreateFormSoftKeyBar(m_owner.m_hWnd, menu)
                                            : CreateSoftKeyBar(m_owner.m_hWnd, menu, SHCMBF_HMENU);
}

void CFormScreen::ShowSoftKeys(SoftKeyBar bar) {
  if (bar == m_bar) return;
  m_bar = bar;
  CreateBar(bar == SoftKeyBar::kPlain ? m_plainMenu : m_actingMenu);
}

// Without a SetActsAt predicate every row gets the plain bar.
void CFormScreen::UpdateSoftKeys() {
  const bool acts = m_actsAt && m_actsAt(m_focus);
  ShowSoftKeys(acts ? SoftKeyBar::kActing : SoftKeyBar::kPlain);
}

// ---- Keys --------------------------------------------------------------------------------------------

bool CFormScreen::FilterKey(MSG* msg) const {
  if (m_filter == KeyFilter::kFormKeys) return DispatchFormKey(msg);
  if (!msg) return false;
  ::TranslateMessage(msg);
  ::DispatchMessage(msg);
  // True tells the caller's PreTranslateMessage to stop; otherwise the message loop would dispatch
  // the same message a second time.
  return true;
}

void CFormScreen::OnBackHotKey(UINT id, UINT modifiers, UINT vk, const std::function<void()>& back) {
  if (vk != VK_TBACK) return;
  // With no field focused, passing Back on to the form itself would come
  // straight back here: the screen's Back runs instead.
  if (!PassBackKeyToFocus(m_owner.m_hWnd, static_cast<WPARAM>(id), MAKELPARAM(modifiers, vk)) && back) back();
}

void CFormScreen::OnKey(UINT ch, const std::function<void()>& enter) {
  if (m_busy) return;
  if (ch == VK_UP) {
    StepFocus(FocusStep::kPrevious);
  } else if (ch == VK_DOWN) {
    StepFocus(FocusStep::kNext);
  } else if (ch == VK_RETURN && enter) {
    enter();
  }
}

void CFormScreen::OnFieldActivated(int id, const std::function<void(int)>& act) {
  if (m_busy) return;
  if (id == m_upArrowId) {
    StepFocus(FocusStep::kPrevious);
    return;
  }
  if (id == m_downArrowId) {
    StepFocus(FocusStep::kNext);
    return;
  }
  int row = id;
  // With ids {101, 205, 310}, id 205 gives row 1 and an unknown id gives -1, which is dropped
  // below. Without a list the id itself is the row index.
  if (!m_rowIds.empty()) {
    const auto it = std::find(m_rowIds.begin(), m_rowIds.end(), id);
    row = it == m_rowIds.end() ? -1 : static_cast<int>(it - m_rowIds.begin());
  }
  if (row < 0 || row >= RowCount()) return;
  const std::int32_t kind = Row(row).kind;
  if (kind != FORM_EDIT && kind != FORM_BUTTON) return;
  // Focus, bar and scrolling are settled before the button acts, so `act` finds the form with its
  // own row focused.
  ApplyFocus(row);
  if (kind == FORM_BUTTON && act) act(row);
}

// ---- Busy and progress -----------------------------------------------------------------------------------

void CFormScreen::SetBusy(bool busy) {
  m_busy = busy;
  for (int row : m_lockedRows) {
    if (auto* box = dynamic_cast<CInputBox*>(RowControl(row))) box->SetLocked(busy ? TRUE : FALSE);
  }
}

CProgressDlg* CFormScreen::OpenProgress(const CString& title, const CString& text) {
  SetBusy(true);
  m_progress = OpenModelessProgress(&m_owner, title, text);
  return m_progress.get();
}

// The progress object stays in m_progress after closing, until the next OpenProgress replaces it
// or the form is destroyed.
void CFormScreen::CloseProgress() {
  CloseModelessProgress(m_progress.get());
  SetBusy(false);
}

// ---- Input panel -------------------------------------------------------------------------------------------

void CFormScreen::OnSettingChange(UINT flags) {
  if (flags == SPI_SETSIPINFO) ApplyInputPanel();
}

void CFormScreen::ApplyInputPanel() {
  if (!m_downArrow || !m_downArrow->m_hWnd || m_rows.empty()) return;
  RECT up{}, down{};
  // Both branches start from the arrow's normal place, so repeated panel changes never add up.
  GetScreenArrowRects(&up, &down);
  if (IsInputPanelUp()) {
    const RECT raised = AboveInputPanel(down);
    m_downArrow->MoveWindow(&raised, TRUE);
    ScrollFocusedIntoView();
    // These two calls must follow ScrollFocusedIntoView, whose UpdateArrows sets the arrows
    // without the panel's limits. A first row at 19 shows the up arrow, one at 20 hides it.
    ShowArrow(m_upArrow, m_rows.front().top < kPanelUpArrowLimit);
    UpdateDownArrow();
  } else {
    m_downArrow->MoveWindow(&down, TRUE);
    UpdateArrows();
  }
}

int CFormScreen::VisibleBottom() const { return InputPanelVisibleBottom(m_owner); }

void CFormScreen::ScrollFocusedIntoView() {
  if (m_focus < 0 || m_focus >= RowCount()) return;
  const FormItem& item = Row(m_focus);
  // With a visible bottom of 180 and a focused row ending at 210, every row moves by -30. Rows are
  // only ever moved up here.
  const int bottom = VisibleBottom();
  // Any focused row, the button below the edits too: the panel would
  // otherwise hide the row that Enter acts on.
  if (item.bottom > bottom) MoveFormItems(m_rows.data(), RowCount(), bottom - item.bottom);
  UpdateArrows();
}

void CFormScreen::UpdateDownArrow() {
  if (m_rows.empty()) return;
  ShowArrow(m_downArrow, m_rows.back().bottom > VisibleBottom());
}

void CFormScreen::FitToInputPanel() {
  if (!IsInputPanelUp()) return;
  ScrollFocusedIntoView();
  // Has to come last, since the scroll above refreshes the down arrow by the ordinary rule, not by
  // the panel's top.
  UpdateDownArrow();
}

// ---- Paint ---------------------------------------------------------------------------------------------------

void CFormScreen::PaintBackground(BOOL fullWidthLabels) {
  const int orientation = GetScreenOrientation();
  if (orientation != m_orientation) {
    if (m_flow.empty()) {
      RelayoutFormItems(m_upArrow, m_downArrow, m_rows.data(), RowCount(), fullWidthLabels);
    } else {
      RelayTopDown();
    }
    // Stored after the re-layout so that later paints skip it until the screen turns again.
    m_orientation = orientation;
    if (m_followsPanel) ApplyInputPanel();
  }
  FillBackground();
}

void CFormScreen::FillBackground() {
  // CPaintDC also marks the window as painted; without it Windows would keep sending WM_PAINT.
  CPaintDC dc(&m_owner);
  CRect client;
  m_owner.GetClientRect(&client);
  dc.FillSolidRect(&client, kWhite);
}
