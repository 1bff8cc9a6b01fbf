#include "ui/list_menu_dlg.h"

#include <utility>

#include "afx/cdc.h"
#include "res/resource_ids.h"
#include "shell/input_panel.h"
#include "ui/app_messages.h"
#include "ui/form_keys.h"
#include "ui/form_layout.h"
#include "ui/progress_dlg.h"

namespace {

// Soft keys of the list menus: the menu resource, and the bar flags
// SHCMBF_HMENU | SHCMBF_HIDESIPBUTTON.
constexpr DWORD kSoftKeyFlags = 20;

}  // namespace

BEGIN_MESSAGE_MAP(CListMenuDlg, CWaitingDialog)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_KEYDOWN()
ON_WM_LBUTTONUP()
ON_MESSAGE(WM_FIELD_ACTIVATED, &CListMenuDlg::OnFieldActivated)
ON_COMMAND(ID_BACKSELECT_SELECT, &CListMenuDlg::OnSelectCommand)
ON_COMMAND(ID_BACKSELECT_BACK, &CListMenuDlg::OnBackCommand)
ON_WM_HOTKEY()
ON_WM_SETTINGCHANGE()
END_MESSAGE_MAP()

CListMenuDlg::CListMenuDlg(CWnd* parent, UINT templateId) : CWaitingDialog(templateId, parent, DIALOG_KIND_NORMAL) {}

CListMenuDlg::~CListMenuDlg() = default;

void CListMenuDlg::SetTitle(const CString& title) {
  m_title = title;
  m_menu.SetTitle(title);
}

void CListMenuDlg::AddItem(const CString& text, const CString& argument, int icon, int selectable, int showArgument) {
  m_pending.push_back(PendingItem{text, argument, icon, selectable, showArgument});
}

BOOL CListMenuDlg::OnInitDialog() {
  CWaitingDialog::OnInitDialog();  // puts the menu on the open-dialog stack
  m_menu.LayoutMenu();
  m_menu.CreateControls(m_title);
  HideDoneButton(m_hWnd, FALSE);
  m_softKeyBar = MakeSoftKeyBar(IDR_MENU_BACK_SELECT, kSoftKeyFlags);
  m_menu.MeasureItemHeight();
  m_menu.StartList();
  BuildItems();
  m_menu.SetSelection(0);
  m_menu.UpdateScrollArrows();
  // The menu itself takes the keys; its arrows and title never do.
  SetFocus();
  return FALSE;
}

void CListMenuDlg::BuildItems() {
  for (const PendingItem& p : m_pending) {
    m_menu.AddMenuItem(p.text, p.argument, p.icon, p.selectable, p.showArgument);
  }
  if (m_serverCategory >= 0) m_menu.AddServerItems(m_serverCategory);
}

BOOL CListMenuDlg::PreTranslateMessage(MSG* msg) {
  return DispatchFormKey(msg) ? TRUE : CDialog::PreTranslateMessage(msg);
}

void CListMenuDlg::EndWithResult(const CString& action, const CString& argument) {
  if (m_result) {
    m_result->text = action;
    m_result->argument = argument;
  }
  OnOK();
}

void CListMenuDlg::RunSelectedItem() {
  const int s = m_menu.GetSelection();
  if (!m_menu.IsItemSelectable(s)) return;
  if (m_menu.IsServerItem(s)) {
    OpenItemUrl(m_menu.GetItemArgument(s));
    return;
  }
  EndWithResult(m_menu.GetItemText(s), m_menu.GetItemArgument(s));
}

void CListMenuDlg::OpenItemUrl(const CString& address) {
  if (m_pageOpener) m_pageOpener(this, address);
  OnOK();
}

void CListMenuDlg::OnBack() { OnCancel(); }

void CListMenuDlg::OnOK() {
  // No progress window outlives the menu or stays on the open-dialog stack.
  EndWait();
  CWaitingDialog::OnOK();
}

void CListMenuDlg::OnCancel() {
  // IDCANCEL always ends the menu: the open-dialog stack closes screens
  // with it when the session is lost, and a running request goes with it.
  EndWait();
  CWaitingDialog::OnCancel();
}

void CListMenuDlg::OnSelectCommand() {
  if (m_menu.IsBusy()) return;
  RunSelectedItem();
}

void CListMenuDlg::OnBackCommand() { OnBack(); }

HWND CListMenuDlg::MakeSoftKeyBar(UINT menuId, DWORD flags) {
  HWND bar = CreateSoftKeyBar(m_hWnd, menuId, flags);
  // Without this the Back key would end the menu from any sub-list, while
  // the Back soft key beside it goes up one level.
  OverrideBackKey(bar);
  return bar;
}

void CListMenuDlg::OnHotKey(UINT id, UINT modifiers, UINT vk) {
  if (vk != VK_TBACK) {
    CWaitingDialog::OnHotKey(id, modifiers, vk);
    return;
  }
  // The press goes back once; its release and a hold do nothing more. A
  // running request has its progress window over the menu, which takes Back
  // itself; one that slips through waits as the soft key does.
  if (modifiers == 0 && !m_menu.IsBusy()) OnBack();
}

BOOL CListMenuDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CListMenuDlg::OnSettingChange(UINT flags, LPCTSTR section) {
  CWaitingDialog::OnSettingChange(flags, section);
  // The input panel came or went: the menu ends above it, or grows back.
  if (flags != SPI_SETSIPINFO) return;
  m_menu.LayoutMenu();
  Invalidate(FALSE);
}

void CListMenuDlg::OnPaint() { m_menu.OnPaint(); }

void CListMenuDlg::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
  if (m_menu.IsBusy()) return;
  switch (ch) {
    case VK_RETURN:
      RunSelectedItem();
      return;
    case VK_UP:
      m_menu.SelectPrevious();
      m_menu.UpdateScrollArrows();
      return;
    case VK_DOWN:
      m_menu.SelectNext();
      m_menu.UpdateScrollArrows();
      return;
    default:
      CWaitingDialog::OnKeyDown(ch, repeat, flags);
      return;
  }
}

void CListMenuDlg::OnLButtonUp(UINT flags, CPoint point) {
  // Taps wait for a running request as the keys do, so an item cannot
  // start a second request over the first.
  if (m_menu.IsBusy()) return;
  // An item that is not drawn (scrolled partly out of the list) cannot be
  // tapped: the user sees only white there.
  const int hit = m_menu.HitTest(point);
  if (hit < 0 || m_menu.GetItemText(hit) == kMenuSeparator || !m_menu.IsItemShown(hit)) {
    CWaitingDialog::OnLButtonUp(flags, point);
    return;
  }
  m_menu.SetSelection(hit);
  Invalidate(FALSE);
  RunSelectedItem();
}

LRESULT CListMenuDlg::OnFieldActivated(WPARAM wParam, LPARAM) {
  if (wParam == ListMenu::kUpArrowId) {
    m_menu.SelectPrevious();
    m_menu.UpdateScrollArrows();
  } else if (wParam == ListMenu::kDownArrowId) {
    m_menu.SelectNext();
    m_menu.UpdateScrollArrows();
  }
  return 0;
}

// ---- The wait ----------------------------------------------------------------------------------

void CListMenuDlg::ProgressCancelled() { EndWait(); }

void CListMenuDlg::OpenProgressWindow(const CString& title, const CString& text) { m_menu.OpenProgress(title, text); }

void CListMenuDlg::CloseProgressWindow() { m_menu.CloseProgress(); }
