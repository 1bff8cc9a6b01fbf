/*
 * Shows one picture scaled into the middle of the screen and lets the user accept or leave it.
 * OnInitDialog loads the bitmap and cancels the dialog when the path is empty or loading fails;
 * OnPaint then draws the bitmap, which the dialog owns until its destructor.
 */
#include "messaging/send_photo_dlg.h"

#include "afx/cdc.h"
#include "gdi/images.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "ui/form_layout.h"
#include "ui/message_box.h"

namespace {

constexpr int kTitleHeight = 22;
constexpr LPCTSTR kCannotLoad = u"The picture can't be load, Maybe you could delete some picture and try later!";

}  // namespace

BEGIN_MESSAGE_MAP(CSendPhotoDlg, CFormDialog)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CSendPhotoDlg::CSendPhotoDlg(CWnd* parent) : CFormDialog(IDD_SEND_PHOTO, parent) {}

CSendPhotoDlg::~CSendPhotoDlg() {
  if (m_bitmap) ::DeleteObject(m_bitmap);
}

BOOL CSendPhotoDlg::OnInitDialog() {
  if (m_path.IsEmpty()) {
    // Nothing to show: the preview ends before it is put on the stack.
    CDialog::OnInitDialog();
    EndDialog(IDCANCEL);
    return FALSE;
  }
  CFormDialog::OnInitDialog();
  // One bar throughout: there is no field to move between.
  m_form.SetSoftKeyMenus(IDR_MENU_BACK_CONTINUE, IDR_MENU_BACK_CONTINUE);
  m_form.CreateTitle(u"Send Photo");
  m_bitmap = SHLoadImageFile(m_path);
  if (!m_bitmap) {
    ShowMessageBox(this, res::LoadStringResource(IDS_ERROR), kCannotLoad, MESSAGE_BOX_ERROR, IDR_MENU_BACK);
    OnCancel();
    return FALSE;
  }
  SetFocus();
  return FALSE;
}

void CSendPhotoDlg::ActOnRow(int, ActedBy) { OnOK(); }

// Claims the erase as done, because OnPaint fills the whole client area itself; erasing first
// would only add flicker.
BOOL CSendPhotoDlg::OnEraseBkgnd(CDC*) { return TRUE; }

// Leaves an eighth free on each side below the title: a 240 by 262 client gives x 30, y 22 + 30 =
// 52, and a 180 by 180 picture ending at 210, 232.
RECT CSendPhotoDlg::PictureRect() const {
  CRect client;
  GetClientRect(&client);
  const int l = client.left, r = client.right, b = client.bottom;
  const int x = l + (r - l) / 8;
  const int y = kTitleHeight + (b - kTitleHeight) / 8;
  return RECT{x, y, x + (r - l) * 3 / 4, y + (b - kTitleHeight) * 3 / 4};
}

void CSendPhotoDlg::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, RGB(255, 255, 255));
  // No bitmap exists while the load error box is up, and a paint can still arrive then.
  if (!m_bitmap) return;
  BITMAP info{};
  ::GetObject(m_bitmap, sizeof info, &info);
  CDC memory;
  memory.CreateCompatibleDC(&dc);
  HGDIOBJ old = ::SelectObject(memory.m_hDC, m_bitmap);
  const RECT to = PictureRect();
  dc.StretchBlt(to.left, to.top, to.right - to.left, to.bottom - to.top, &memory, 0, 0, info.bmWidth, info.bmHeight,
                SRCCOPY);
  ::SelectObject(memory.m_hDC, old);
}
