/*
 * Draws and runs one window that can be a label, button, drop-down, arrow, picture or text field,
 * depending on m_mode. In edit mode a child edit control does the typing, and the box draws m_text
 * itself while m_editShown is false. SetFocused copies the edit's text to m_text as it hides the
 * edit, so the two sides hand the text back and forth. Taps and focus changes are reported to the
 * parent window with the box's control id. Painting grows the box to its caption first, then draws
 * the frame and last the text.
 */
#include "ui/input_box.h"

#include "gdi/images.h"
#include "res/resource_ids.h"
#include "ui/app_messages.h"
#include "ui/buffered_paint.h"
#include "ui/caption_fit.h"
#include "ui/input_edit.h"
#include "ui/palette.h"
#include "ui/screen_metrics.h"
#include "ui/text_utils.h"

namespace {

constexpr COLORREF kFrameLight = RGB(160, 160, 164);
constexpr COLORREF kFrameDark = RGB(85, 85, 85);
constexpr COLORREF kFocusTop = RGB(255, 255, 204);
constexpr COLORREF kFocusInner = RGB(255, 204, 153);
constexpr COLORREF kFocusSide = RGB(255, 204, 102);
constexpr COLORREF kFocusBottom = RGB(204, 153, 0);
constexpr COLORREF kBandLight = RGB(241, 241, 241);
constexpr COLORREF kBandMiddle = RGB(204, 236, 255);
constexpr COLORREF kBandDark = RGB(166, 202, 240);
// The frame line takes one pixel and the focus bars two more on each side, so an edit set in by
// less than three would cover them.
constexpr int kEditInset = 3;
constexpr int kEditMargin = 2;

DWORD EditStyleFor(int type, BOOL lower_case) {
  DWORD style = WS_CHILD | WS_VISIBLE;
  switch (type) {
    case INPUT_PASSWORD:
      style |= ES_PASSWORD | ES_AUTOHSCROLL;
      break;
    case INPUT_PLAIN:
      // Without ES_AUTOHSCROLL the edit accepts no more typing than fits its width.
      break;
    case INPUT_NUMBER:
      style |= ES_NUMBER | ES_AUTOHSCROLL;
      break;
    case INPUT_TEXT:
    case INPUT_TEXT_AREA:
    default:
      style |= ES_AUTOHSCROLL;
      break;
  }
  if (lower_case) style |= ES_LOWERCASE;
  return style;
}

int LimitFor(int type) {
  switch (type) {
    case INPUT_PASSWORD:
    case INPUT_NUMBER:
    case INPUT_PLAIN:  // a mobile number's field: the short limit is plenty
      return kShortFieldLimit;
    default:
      return kLongFieldLimit;
  }
}

void Fill(CDC& dc, int l, int t, int r, int b, COLORREF colour) {
  const CRect rect(l, t, r, b);
  dc.FillSolidRect(&rect, colour);
}

}  // namespace

BEGIN_MESSAGE_MAP(CInputBox, CWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_KEYDOWN()
ON_MESSAGE(WM_EDIT_FOCUS, &CInputBox::OnEditFocus)
END_MESSAGE_MAP()

// The fonts are made when first needed: a long page has thousands of
// boxes, most of them never drawn.
CInputBox::CInputBox() = default;

// Creates the font on first use and returns the same one afterwards; a null m_hObject is the sign
// that it has not been made.
CFont& CInputBox::MadeFont(CFont& font) {
  if (!font.m_hObject) {
    const LOGFONT lf = MakeToolkitLogFont(FontWeight::Normal, FontUnderline::No);
    font.CreateFontIndirect(&lf);
  }
  return font;
}

// Whatever the box owns goes with it, whatever its mode: the edit (which
// may outlive edit mode), the arrows and the picture.
CInputBox::~CInputBox() {
  // The child window is destroyed before its object, and both before the box's own window, whose
  // destruction would take the child window down too.
  if (m_edit && m_edit->IsWindow()) m_edit->DestroyWindow();
  m_edit.reset();
  if (IsWindow()) DestroyWindow();
}

int CInputBox::OnCreate(LPCREATESTRUCT cs) { return CWnd::OnCreate(cs) == -1 ? -1 : 0; }

void CInputBox::LoadArrow(std::unique_ptr<CBitmap>& slot, UINT id) {
  auto bitmap = std::make_unique<CBitmap>();
  bitmap->LoadBitmap(id);
  slot = std::move(bitmap);  // the previous bitmap is freed here
}

// Changes what the box is and loads or creates what that mode needs. Resources of the earlier mode
// are kept, so a box can go from edit to plain text and back with the same child control.
void CInputBox::SetMode(int mode) {
  m_mode = mode;
  switch (mode) {
    case BOX_DROPDOWN:
      LoadArrow(m_dropDownArrow, IDB_ARROW_DOWN);
      break;
    case BOX_UP_ARROW:
      LoadArrow(m_upArrow, IDB_ARROW_UP);
      break;
    case BOX_DOWN_ARROW:
      LoadArrow(m_downArrow, IDB_ARROW_DOWN);
      break;
    case BOX_EDIT:
      // An edit left from earlier is filled again from m_text and shown; a newly created one
      // starts from m_initialText instead.
      if (m_edit && m_edit->IsWindow()) {
        m_edit->SetWindowText(m_text);
        m_edit->ShowWindow(SW_SHOW);
        Invalidate(FALSE);
      } else {
        CreateEdit();
      }
      break;
    case BOX_PLAIN_TEXT:
      // The edit is hidden, not destroyed, so that BOX_EDIT can bring it back.
      if (m_edit && m_edit->IsWindow()) m_edit->ShowWindow(SW_HIDE);
      Invalidate(FALSE);
      break;
    default:
      break;
  }
}

CRect CInputBox::EditRect() const {
  CRect r;
  GetClientRect(&r);
  r.DeflateRect(kEditInset, kEditInset);
  // Keeps a tiny box from giving an inverted rectangle: a width of 4 deflates to left 3 and right
  // 1, and right is raised to 3, an empty width.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// Does nothing outside edit mode or before the box has a window, since the edit is its child. An
// edit that exists already is replaced, and its text is not carried over.
void CInputBox::CreateEdit() {
  if (m_mode != BOX_EDIT || !IsWindow()) return;
  if (m_edit && m_edit->IsWindow()) m_edit->DestroyWindow();
  m_edit = std::make_unique<CInputEdit>();
  if (!m_edit->Create(EditStyleFor(m_inputType, m_lowerCase), EditRect(), this, static_cast<UINT>(-1))) {
    // A null m_edit is how the other methods know there is no field, so a failed creation must not
    // leave the object behind.
    m_edit.reset();
    return;
  }
  m_edit->SetWindowText(m_initialText);
  m_edit->SetMargins(kEditMargin, kEditMargin);
  m_edit->SetLimitText(static_cast<UINT>(LimitFor(m_inputType)));
  // Holding Back clears the field; a press erases one character.
  m_edit->SetExtendedStyle(ES_EX_CLEARONBACKPRESSHOLD, ES_EX_CLEARONBACKPRESSHOLD);
  m_edit->SetFont(&MadeFont(m_editFont));
  m_editShown = FALSE;
}

// A child window does not resize with its parent, so whoever moves the box calls this afterwards.
// Plain-text mode is included to keep the hidden edit in place for its return.
void CInputBox::LayoutEdit() {
  if ((m_mode == BOX_EDIT || m_mode == BOX_PLAIN_TEXT) && m_edit && m_edit->IsWindow()) {
    m_edit->MoveWindow(EditRect());
  }
}

void CInputBox::SetText(const CString& text, int alignment, int indent) {
  CString cut = text;
  if (m_mode == BOX_EDIT) {
    // The edit's own limit only holds back typing, not text set from code, so longer text is cut
    // here. A limit of 0 means the type is not cut.
    int limit = 0;
    if (m_inputType == INPUT_PASSWORD || m_inputType == INPUT_NUMBER) limit = kShortFieldLimit;
    if (m_inputType == INPUT_TEXT || m_inputType == INPUT_TEXT_AREA) limit = kLongFieldLimit;
    if (limit && cut.GetLength() > limit) cut = cut.Left(limit);
    if (m_edit && m_edit->IsWindow()) m_edit->SetWindowText(cut);
  }
  m_text = cut;
  m_alignment = alignment;
  m_indent = indent;
  Invalidate(FALSE);
}

// In edit mode the live control is read, because m_text does not follow the typing; without an
// edit window the result is empty.
CString CInputBox::GetText() const {
  if (m_mode == BOX_EDIT) return GetEditText();
  return m_text;
}

CString CInputBox::GetEditText() const {
  CString text;
  if (m_mode == BOX_EDIT && m_edit && m_edit->IsWindow()) m_edit->GetWindowText(text);
  return text;
}

void CInputBox::SetFocused(BOOL focused, BOOL no_edit) {
  m_focused = focused;
  Invalidate(FALSE);
  if (m_mode != BOX_EDIT || !m_edit || !m_edit->IsWindow()) return;
  if (focused) {
    // The caller wants only the focus look, so the edit is neither shown nor given the keyboard.
    if (no_edit) return;
    // The edit's focus notification caused by this call is not the user's
    // doing; when the edit has the focus already, none comes, so nothing
    // must wait for it.
    m_skipEditFocus = ::GetFocus() != m_edit->m_hWnd;
    m_edit->ShowWindow(SW_SHOW);
    m_editShown = TRUE;
    m_edit->SetFocus();
    // One past the length, 6 for a text of 5 characters, is taken by the edit as the end of its
    // text, so the caret lands there with nothing selected.
    const int end = m_edit->GetWindowTextLength() + 1;
    m_edit->SendMessage(EM_SETSEL, static_cast<WPARAM>(end), end);
    m_edit->SendMessage(EM_SCROLLCARET);
  } else {
    m_edit->ShowWindow(SW_HIDE);
    m_editShown = FALSE;
    // PaintText draws from m_text while the edit is hidden, so the typed text has to be fetched
    // before the repaint.
    m_edit->GetWindowText(m_text);
    Invalidate(FALSE);
  }
}

void CInputBox::SetLocked(BOOL locked) {
  if (m_mode == BOX_EDIT && m_edit) m_edit->SetLocked(locked);
}

BOOL CInputBox::LoadPicture(const CString& path) {
  // The old picture is dropped before loading, so after a failure the box holds none.
  m_picture.reset();
  HBITMAP loaded = SHLoadImageFile(path);
  m_centrePicture = FALSE;
  if (!loaded) return FALSE;
  m_picture = std::make_unique<CBitmap>();
  // The CBitmap takes over the handle and deletes it when the picture is replaced or the box goes.
  m_picture->Attach(loaded);
  Invalidate(FALSE);
  return TRUE;
}

void CInputBox::SetPlaceholderPicture(BOOL failed) {
  auto picture = std::make_unique<CBitmap>();
  picture->LoadBitmap(failed ? IDB_PICTURE_FAILED : IDB_PICTURE);
  m_picture = std::move(picture);  // a loaded picture is freed, not leaked
  // Placeholders sit in the middle of the box, while loaded pictures are drawn from its top left
  // corner.
  m_centrePicture = TRUE;
  Invalidate(FALSE);
}

BOOL CInputBox::PreTranslateMessage(MSG* msg) {
  // The Back key never reaches the field's own key handling.
  if (msg->wParam == VK_ESCAPE) return TRUE;
  return CWnd::PreTranslateMessage(msg);
}

// Reports the background as erased; OnPaint fills the whole client area itself, and a separate
// erase would only flicker.
BOOL CInputBox::OnEraseBkgnd(CDC*) { return TRUE; }

// A press on the box around the edit, or while the edit is hidden, brings the edit up and gives it
// the keyboard. The parent hears of the press here and of the activation when the button is
// released.
void CInputBox::OnLButtonDown(UINT, CPoint) {
  if (m_mode == BOX_EDIT && m_edit && m_edit->IsWindow()) {
    m_edit->ShowWindow(SW_SHOW);
    m_edit->SetFocus();
    m_editShown = TRUE;
  }
  const int id = GetDlgCtrlID();
  ::SendMessage(::GetParent(m_hWnd), WM_FIELD_PRESSED, static_cast<WPARAM>(id), id);
}

void CInputBox::OnLButtonUp(UINT, CPoint) {
  const int id = GetDlgCtrlID();
  ::SendMessage(::GetParent(m_hWnd), WM_FIELD_ACTIVATED, static_cast<WPARAM>(id), id);
}

// A second quick press reported as a double-click does nothing of its own; the release after it
// still goes through OnLButtonUp.
void CInputBox::OnLButtonDblClk(UINT, CPoint) {}

void CInputBox::OnKeyDown(UINT ch, UINT, UINT) {
  // Enter, Up and Down are passed to the parent, so a form can move the focus or act while a box
  // has the keyboard.
  if (ch == VK_RETURN || ch == VK_UP || ch == VK_DOWN) ::SendMessage(::GetParent(m_hWnd), WM_KEYDOWN, ch, 0);
  Default();
}

LRESULT CInputBox::OnEditFocus(WPARAM, LPARAM lParam) {
  // SetFocused sets the flag just before it focuses the edit itself. Without this one-time skip
  // its own call would be reported to the parent as an activation by the user.
  if (m_skipEditFocus) {
    m_skipEditFocus = FALSE;
    return 0;
  }
  m_focused = lParam != 0;
  Invalidate(FALSE);
  if (lParam == 1) {
    m_editShown = TRUE;
    const int id = GetDlgCtrlID();
    ::SendMessage(::GetParent(m_hWnd), WM_FIELD_ACTIVATED, static_cast<WPARAM>(id), id);
  } else {
    m_editShown = FALSE;
  }
  return 0;
}

void CInputBox::PaintFrame(CDC& dc, const CRect& c) {
  const int l = c.left, t = c.top, r = c.right, b = c.bottom;
  if (m_mode != BOX_PLAIN_TEXT) {
    DrawLine(&dc, l + 1, t, r - 1, t, 1, kFrameLight);
    DrawLine(&dc, l, t + 1, l, b - 1, 1, kFrameLight);
    DrawLine(&dc, l + 1, b - 1, r - 1, b - 1, 1, kFrameDark);
    DrawLine(&dc, r - 1, t + 1, r - 1, b - 1, 1, kFrameDark);
  }
  // A width of 100 puts the arrow at 86, 14 pixels from the right edge; boxes of 14 pixels or less
  // draw it at 0 rather than at a negative position.
  const int arrow_x = r <= 14 ? 0 : r - 14;
  const int arrow_y = b <= 3 ? 0 : 3;
  if (m_focused) {
    DrawLine(&dc, l + 1, t + 1, r - 1, t + 1, 1, kFocusTop);
    if (m_mode == BOX_EDIT || m_mode == BOX_LABEL || m_mode == BOX_BUTTON) {
      DrawLine(&dc, l + 2, t + 2, r - 2, t + 2, 1, kFocusInner);
      Fill(dc, l + 1, t + 2, l + 3, b - 2, kFocusSide);
      Fill(dc, r - 3, t + 2, r - 1, b - 2, kFocusSide);
      DrawLine(&dc, l + 1, b - 3, r - 1, b - 3, 1, kFocusSide);
      DrawLine(&dc, l + 1, b - 2, r - 1, b - 2, 1, kFocusBottom);
    }
    // These modes get a one-pixel outline instead of the thick bars; for plain text it is the only
    // frame, as none is drawn without the focus.
    if (m_mode == BOX_DROPDOWN || m_mode == BOX_PLAIN_TEXT) {
      DrawLine(&dc, l, t + 1, r - 1, t + 1, 1, kFocusSide);
      DrawLine(&dc, l, t + 1, l, b - 1, 1, kFocusSide);
      DrawLine(&dc, r - 1, t + 1, r - 1, b - 1, 1, kFocusSide);
      DrawLine(&dc, l, b - 2, r - 1, b - 2, 1, kFocusSide);
      if (m_dropDownArrow) BlitBitmap(dc, *m_dropDownArrow, arrow_x, arrow_y);
    }
    // The bands sit at fixed distances from the top, whatever the button's height. They start
    // three pixels in to leave the focus bars visible, and one pixel in without the focus.
    if (m_mode == BOX_BUTTON) {
      Fill(dc, l + 3, t + 4, r - 3, t + 7, kBandLight);
      Fill(dc, l + 3, t + 7, r - 3, t + 15, kBandMiddle);
    }
  } else {
    if (m_mode == BOX_BUTTON) {
      Fill(dc, l + 1, t + 4, r - 1, t + 7, kBandLight);
      Fill(dc, l + 1, t + 7, r - 1, t + 15, kBandMiddle);
      Fill(dc, l + 1, t + 15, r - 1, t + 17, kBandDark);
    }
    if (m_mode == BOX_DROPDOWN && m_dropDownArrow) BlitBitmap(dc, *m_dropDownArrow, arrow_x, arrow_y);
  }
}

void CInputBox::PaintText(CDC& dc, const CRect& c) {
  if (m_text.IsEmpty()) return;
  CFont* old_font = dc.SelectObject(&MadeFont(m_font));
  const int old_mode = dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(m_textColour);
  if (m_mode == BOX_EDIT) {
    // The edit shows the text while it is there; the box only while it is
    // hidden.
    if (!m_editShown) {
      CRect r = c;
      r.DeflateRect(kEditInset, kEditInset);
      if (m_inputType == INPUT_TEXT_AREA) {
        CString wrapped = WrapTextToWidth(&dc, m_text, r.Width());
        // Falls back to the unwrapped text, so a wrap that gives nothing back does not blank the
        // field.
        if (wrapped.IsEmpty()) wrapped = m_text;
        dc.DrawText(wrapped, &r, DT_WORDBREAK | DT_NOPREFIX);
      } else {
        // A password stays masked while the box draws in the edit's place: six characters become
        // six asterisks.
        const CString shown = m_inputType == INPUT_PASSWORD ? CString(u'*', m_text.GetLength()) : m_text;
        dc.DrawText(shown, &r, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
      }
    }
  } else if (m_mode == BOX_LABEL || m_mode == BOX_BUTTON || m_mode == BOX_DROPDOWN || m_mode == BOX_PLAIN_TEXT) {
    CRect r = c;
    UINT format;
    if (m_alignment == ALIGN_LEFT) {
      r.left = c.left + m_indent;
      // Moves the text past the focus bar: with an indent of 4 it starts at 7 when focused and at
      // 5 when not.
      if (m_mode == BOX_LABEL || m_mode == BOX_BUTTON) r.left += m_focused ? 3 : 1;
      format = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
    } else if (m_alignment == ALIGN_RIGHT) {
      r.right = c.right - m_indent;
      format = DT_RIGHT | DT_VCENTER | DT_SINGLELINE;
    } else {
      format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    }
    if (m_mode == BOX_PLAIN_TEXT) r.left += 2;
    // The text is data (names, server texts): "&" is shown as it is.
    dc.DrawText(m_text, &r, format | DT_NOPREFIX);
  }
  // The DC gets its former font back, so m_font is not left selected in it.
  dc.SetBkMode(old_mode);
  dc.SelectObject(old_font);
}

void CInputBox::FitCaption() {
  if (m_text.IsEmpty()) return;
  if (m_mode != BOX_LABEL && m_mode != BOX_BUTTON && m_mode != BOX_DROPDOWN && m_mode != BOX_PLAIN_TEXT) return;
  // Clear of the frame and the focus bars on both sides, with a pixel of air.
  constexpr int kCaptionPadding = 4;
  constexpr int kDropDownArrowRoom = 14;
  // A widest line of 60 with an indent of 2 needs 60 + 2 + 8 = 70 pixels, and 84 in a drop-down,
  // where the arrow takes 14 more.
  int needed = caption_fit::WidestLine(*this, MadeFont(m_font), {m_text}) + m_indent + 2 * kCaptionPadding;
  if (m_mode == BOX_DROPDOWN) needed += kDropDownArrowRoom;
  caption_fit::GrowToClientWidth(*this, needed);
}

void CInputBox::OnPaint() {
  // Comes before the paint buffer is set up, so that the client rectangle used below is the one
  // after any growth.
  FitCaption();
  BufferedPaint paint(this);
  CDC& dc = paint.dc();
  const CRect& c = paint.client();
  dc.FillSolidRect(&c, kWhite);
  if (m_mode == BOX_UP_ARROW || m_mode == BOX_DOWN_ARROW) {
    std::unique_ptr<CBitmap>& arrow = m_mode == BOX_UP_ARROW ? m_upArrow : m_downArrow;
    if (arrow) BlitBitmap(dc, *arrow, 0, 0);
    return;
  }
  if (m_mode == BOX_PICTURE) {
    if (m_picture) {
      const CSize size = BitmapSize(*m_picture);
      int x = 0, y = 0;
      if (m_centrePicture) {
        // A client width of 100 and a picture width of 40 give x = 50 - 20 = 30. A wider picture
        // gets a negative x and is cropped on both sides.
        x = c.Width() / 2 - size.cx / 2;
        y = c.Height() / 2 - size.cy / 2;
      }
      BlitBitmap(dc, *m_picture, x, y);
    }
    return;
  }
  PaintFrame(dc, c);
  PaintText(dc, c);
}
