/*
 * Paints a label or link and reports clicks on it to the parent window. Each paint first widens
 * the window where the text needs it, then fills the client area and draws either m_text or the
 * prepared lines. Measuring and drawing both take their font from CurrentFont, so they agree on
 * the width. An empty m_text leaves the label blank even when lines are set.
 */
#include "ui/text_label.h"

#include "ui/app_messages.h"
#include "ui/buffered_paint.h"
#include "ui/caption_fit.h"
#include "ui/screen_metrics.h"

namespace {

constexpr COLORREF kPressedFill = RGB(221, 221, 255);
constexpr COLORREF kLinkColour = RGB(0, 0, 255);

void MakeFont(CFont& font, FontWeight weight, FontUnderline underline) {
  const LOGFONT lf = MakeToolkitLogFont(weight, underline);
  font.CreateFontIndirect(&lf);
}

// Dashes of two pixels every three pixels along the client's edges.
void DottedFrame(CDC& dc, int r, int b) {
  const COLORREF black = RGB(0, 0, 0);
  // The pixel at x - 1 is the gap before each dash: with r = 6 the dashes cover 1, 2, 4 and 5,
  // leaving 0 and 3 clear.
  for (int x = 1; x - 1 < r; x += 3) {
    for (int d = 0; d < 2; ++d) {
      dc.SetPixel(x + d, 0, black);
      dc.SetPixel(x + d, b - 1, black);
    }
  }
  for (int y = 1; y - 1 < b; y += 3) {
    for (int d = 0; d < 2; ++d) {
      dc.SetPixel(0, y + d, black);
      dc.SetPixel(r - 1, y + d, black);
    }
  }
}

}  // namespace

BEGIN_MESSAGE_MAP(CTextLabel, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

// The fonts are made when first drawn with: a long page has thousands of
// labels, most of them never on screen.
CTextLabel::CTextLabel() = default;

void CTextLabel::SetLines(const CStringList& lines) {
  m_lines.RemoveAll();
  for (POSITION p = lines.GetHeadPosition(); p;) m_lines.AddTail(lines.GetNext(p));
}

// A negative index matches no i, so it gives the empty string too.
CString CTextLabel::GetLine(int index) const {
  int i = 0;
  for (POSITION p = m_lines.GetHeadPosition(); p; ++i) {
    const CString& line = m_lines.GetNext(p);
    if (i == index) return line;
  }
  return CString();
}

void CTextLabel::SetPressed(BOOL pressed) {
  m_pressed = pressed;
  Invalidate(FALSE);
}

// Reports the background as erased, since OnPaint fills the whole client area itself and a
// separate erase could flicker.
BOOL CTextLabel::OnEraseBkgnd(CDC*) { return TRUE; }

void CTextLabel::OnLButtonDown(UINT, CPoint) { SetPressed(TRUE); }

void CTextLabel::OnLButtonUp(UINT, CPoint) {
  // The pressed look stays until the screen's focus handling clears it.
  const int id = GetDlgCtrlID();
  ::SendMessage(::GetParent(m_hWnd), WM_LINK_CLICKED, static_cast<WPARAM>(id), id);
}

CFont* CTextLabel::CurrentFont() {
  const FontWeight weight = m_bold ? FontWeight::Bold : FontWeight::Normal;
  const FontUnderline underline = (m_link || m_underline) ? FontUnderline::Yes : FontUnderline::No;
  CFont& font = underline == FontUnderline::Yes ? (m_bold ? m_boldUnderlinedFont : m_underlinedFont)
                                                : (m_bold ? m_boldFont : m_normalFont);
  // A font already made is reused, so switching the style back and forth creates nothing new.
  if (!font.m_hObject) MakeFont(font, weight, underline);
  return &font;
}

void CTextLabel::FitCaption() {
  if (m_text.IsEmpty()) return;  // nothing is drawn then
  CFont& font = *CurrentFont();
  int widest;
  // Prepared lines are measured whole even when m_wrap is set, so that DT_WORDBREAK in OnPaint has
  // no cause to break one into the row below.
  if (m_lines.GetCount() > 0) {
    std::vector<CString> lines;
    for (POSITION p = m_lines.GetHeadPosition(); p;) lines.push_back(m_lines.GetNext(p));
    widest = caption_fit::WidestLine(*this, font, lines);
  } else if (m_wrap) {
    widest = caption_fit::WidestWord(*this, font, m_text);
  } else {
    widest = caption_fit::WidestLine(*this, font, {m_text});
  }
  // The text starts one pixel in; one more keeps its last pixel inside.
  if (widest > 0) caption_fit::GrowToClientWidth(*this, widest + 2);
}

void CTextLabel::OnPaint() {
  // Runs before the paint object is built, so that paint.client() has the widened size.
  FitCaption();
  BufferedPaint paint(this);
  CDC& dc = paint.dc();
  const CRect& c = paint.client();
  dc.FillSolidRect(&c, RGB(255, 255, 255));
  if (m_text.IsEmpty()) return;
  const int old_mode = dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(m_colour);
  CFont* font = CurrentFont();
  if (m_link || m_underline) {
    if (m_link) dc.SetTextColor(kLinkColour);
    if (m_pressed) {
      dc.FillSolidRect(&c, kPressedFill);
      DottedFrame(dc, c.right, c.bottom);
    }
  }
  CFont* old_font = dc.SelectObject(font);
  CRect text = c;
  text.left += 1;
  const UINT format = m_wrap ? (DT_WORDBREAK | DT_NOPREFIX) : (DT_SINGLELINE | DT_NOPREFIX);
  const int n = m_lines.GetCount();
  if (n == 0) {
    dc.DrawText(m_text, &text, format);
  } else {
    // Whole-pixel rows: a height of 50 with 3 lines gives a step of 16 and tops at 0, 16 and 32.
    const int step = c.bottom / n;
    int i = 0;
    for (POSITION p = m_lines.GetHeadPosition(); p; ++i) {
      CRect line = text;
      line.top = i * step;
      dc.DrawText(m_lines.GetNext(p), &line, format);
    }
  }
  // The label's font must not stay selected, because GDI cannot delete a font that a device
  // context still holds.
  dc.SelectObject(old_font);
  dc.SetBkMode(old_mode);
}
