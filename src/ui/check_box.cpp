/*
 * Draws a box bitmap with a caption or a stack of lines beside it and reports clicks to the
 * parent. The setters only store into m_state, and painting reads it. Painting also widens the
 * control to its text and sets m_hitRect, the area OnLButtonUp tests a click against.
 */
#include "ui/check_box.h"

#include "res/resource_ids.h"
#include "ui/app_messages.h"
#include "ui/buffered_paint.h"
#include "ui/caption_fit.h"
#include "ui/screen_metrics.h"

namespace {

constexpr int kTextLeft = 17;  // the box and a gap

// 0 is left and 2 is right; other values centre the text.
UINT AlignmentFormat(int alignment) {
  if (alignment == 0) return DT_LEFT;
  if (alignment == 2) return DT_RIGHT;
  return DT_CENTER;
}

}  // namespace

CheckBoxState::CheckBoxState() {
  // The four bitmaps cover each pairing of checked and highlighted; they and the font are loaded
  // once and reused by every paint.
  m_unchecked.LoadBitmap(IDB_CHECK_UNCHECKED);
  m_checkedBitmap.LoadBitmap(IDB_CHECK_CHECKED);
  m_highlightedUnchecked.LoadBitmap(IDB_CHECK_HIGHLIGHTED);
  m_highlightedChecked.LoadBitmap(IDB_CHECK_HIGHLIGHTED_CHECKED);
  const LOGFONT lf = MakeToolkitLogFont(FontWeight::Normal, FontUnderline::No);
  m_font.CreateFontIndirect(&lf);
}

void CheckBoxState::SetText(const CString& caption, int alignment, int indent) {
  m_caption = caption;
  m_alignment = alignment;
  m_indent = indent;
}

BEGIN_MESSAGE_MAP(CCheckBox, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

void CCheckBox::SetCheck(BOOL checked) {
  m_state.m_checked = checked;
  Invalidate(FALSE);
}

void CCheckBox::SetHighlight(BOOL highlighted) {
  m_state.m_highlighted = highlighted;
  Invalidate(FALSE);
}

void CCheckBox::SetLines(const CStringList& lines) {
  for (POSITION p = lines.GetHeadPosition(); p;) m_state.m_lines.AddTail(lines.GetNext(p));
}

BOOL CCheckBox::OnEraseBkgnd(CDC*) { return TRUE; }

// Only a release inside the hit area counts. The box does not toggle itself: the parent gets the
// highlight state, not the check mark, and has to call the setters.
void CCheckBox::OnLButtonUp(UINT, CPoint point) {
  if (!m_state.m_hitRect.PtInRect(point)) return;
  ::SendMessage(::GetParent(m_hWnd), WM_CHECKBOX_CLICKED, static_cast<WPARAM>(GetDlgCtrlID()),
                m_state.m_highlighted ? 1 : 0);
}

void CCheckBox::OnLButtonDown(UINT, CPoint) {}

void CCheckBox::OnMouseMove(UINT, CPoint) {}

void CCheckBox::FitCaption() {
  CheckBoxState& s = m_state;
  std::vector<CString> texts;
  if (s.m_multiLine) {
    for (POSITION p = s.m_lines.GetHeadPosition(); p;) texts.push_back(s.m_lines.GetNext(p));
  } else {
    texts.push_back(s.m_caption);
  }
  const int widest = caption_fit::WidestLine(*this, s.m_font, texts);
  // One spare pixel is added: indent 4 and a widest text of 60 ask for 17 + 4 + 60 + 1 = 82. With
  // nothing to draw the width is left alone.
  if (widest > 0) caption_fit::GrowToClientWidth(*this, kTextLeft + s.m_indent + widest + 1);
}

void CCheckBox::OnPaint() {
  // Must come before BufferedPaint, which takes the client size for its bitmap when constructed.
  FitCaption();
  BufferedPaint paint(this);
  CDC& dc = paint.dc();
  const CRect& c = paint.client();
  CheckBoxState& s = m_state;
  dc.FillSolidRect(&c, RGB(255, 255, 255));
  CBitmap& box = s.m_highlighted ? (s.m_checked ? s.m_highlightedChecked : s.m_highlightedUnchecked)
                                 : (s.m_checked ? s.m_checkedBitmap : s.m_unchecked);
  BlitBitmap(dc, box, 0, 0);

  const int old_mode = dc.GetBkMode();
  CFont* old_font = nullptr;
  if (s.m_multiLine) {
    dc.SetBkMode(TRANSPARENT);
    old_font = dc.SelectObject(&s.m_font);
    dc.SetTextColor(RGB(0, 0, 0));
    // With several lines the whole control is clickable.
    s.m_hitRect = c;
    CRect text = c;
    text.left = c.left + kTextLeft;
    // The indent moves the text away from the side it is aligned to; centred text ignores it.
    if (s.m_alignment == 0) text.left += s.m_indent;
    if (s.m_alignment == 2) text.right -= s.m_indent;
    const int n = s.m_lines.GetCount();
    if (n > 0) {
      // Each line gets an equal share of the height, rounded down: 50 pixels and 3 lines give tops
      // at 0, 16 and 32. The check on n prevents a division by zero.
      const int step = (c.bottom - c.top) / n;
      int i = 0;
      for (POSITION p = s.m_lines.GetHeadPosition(); p; ++i) {
        CRect line = text;
        line.top = c.top + i * step;
        dc.DrawText(s.m_lines.GetNext(p), &line, DT_SINGLELINE | DT_NOPREFIX | AlignmentFormat(s.m_alignment));
      }
    }
  } else if (!s.m_caption.IsEmpty()) {
    dc.SetBkMode(TRANSPARENT);
    old_font = dc.SelectObject(&s.m_font);
    dc.SetTextColor(RGB(0, 0, 0));
    const CSize extent = dc.GetTextExtent(s.m_caption);
    s.m_captionWidth = extent.cx;
    // Clicks count up to the end of the caption: without indent, a 60 pixel caption is clickable
    // from 0 to 77, and the blank space beyond is not.
    s.m_hitRect = CRect(c.left, c.top, c.left + s.m_indent + kTextLeft + extent.cx, c.bottom);
    CRect text = c;
    text.left = c.left + kTextLeft;
    if (s.m_alignment == 0) text.left += s.m_indent;
    if (s.m_alignment == 2) text.right -= s.m_indent;
    dc.DrawText(s.m_caption, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | AlignmentFormat(s.m_alignment));
  }
  // Still null when the caption was empty and no font was selected.
  if (old_font) dc.SelectObject(old_font);
  dc.SetBkMode(old_mode);
}
