/*
 * Shows a titled text page and turns keys, arrow taps and repaints into calls on m_scroll, which
 * holds the text and the scroll position. OnInitDialog creates the arrows, breaks the text into
 * lines and then sets the arrows, so the text has to be stored before the dialog runs.
 */
#include "ui/help_dlg.h"

#include "afx/cdc.h"
#include "res/resource_ids.h"
#include "shell/menu_bar.h"
#include "ui/app_messages.h"
#include "ui/form_layout.h"
#include "ui/input_box.h"
#include "ui/screen_metrics.h"
#include "ui/title_bar.h"

BEGIN_MESSAGE_MAP(CHelpDlg, CStackedDialog)
ON_WM_PAINT()
ON_COMMAND(ID_BACK_BACK, &CHelpDlg::OnBack)
ON_MESSAGE(WM_FIELD_ACTIVATED, &CHelpDlg::OnFieldActivated)
END_MESSAGE_MAP()

CHelpDlg::CHelpDlg(CWnd* parent) : CStackedDialog(IDD_HELP, parent, DIALOG_KIND_NORMAL) {}

CHelpDlg::~CHelpDlg() = default;

BOOL CHelpDlg::OnInitDialog() {
  CStackedDialog::OnInitDialog();
  HideDoneButton(m_hWnd, FALSE);
  CreateSoftKeyBar(m_hWnd, IDR_MENU_BACK, SHCMBF_HMENU);

  RECT titleRect{};
  GetTitleRect(&titleRect);
  m_titleBar = std::make_unique<CTitleBar>();
  CreateTitleBar(m_titleBar.get(), titleRect, this, kUnaddressedId, m_title, kFormControlStyle);

  m_scroll.CreateArrows(kFormControlStyle);
  m_scroll.Wrap(true);
  m_scroll.UpdateArrows();
  return TRUE;
}

BOOL CHelpDlg::PreTranslateMessage(MSG* msg) {
  // Keys are watched here, before dispatch, so Up and Down scroll whichever child has the focus;
  // the message still goes on to the base class.
  if (msg->message == WM_KEYDOWN) {
    if (msg->wParam == VK_UP) {
      m_scroll.ScrollUp();
    } else if (msg->wParam == VK_DOWN) {
      m_scroll.ScrollDown();
    }
  }
  return CStackedDialog::PreTranslateMessage(msg);
}

LRESULT CHelpDlg::OnFieldActivated(WPARAM wParam, LPARAM) {
  if (wParam == kUpArrowId) {
    m_scroll.ScrollUp();
  } else if (wParam == kDownArrowId) {
    m_scroll.ScrollDown();
  }
  return 0;
}

void CHelpDlg::OnBack() { OnOK(); }

void CHelpDlg::OnPaint() {
  CPaintDC dc(this);
  // Runs before Draw so that the lines drawn fit the present width.
  m_scroll.FollowRotation();
  m_scroll.Draw(&dc, 0);
}
