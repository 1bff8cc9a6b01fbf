/*
 * Keeps the rows and selection of a popup list, draws them and finds the row under a tap. Paint is
 * also the layout step: it works out each row's rectangle from the text and stores it, and HitTest
 * reads those rectangles. Changed rows or a changed selection therefore show only after a repaint.
 */
#include "accounts/im_popup_list.h"

#include <algorithm>

#include "afx/cdc.h"
#include "afx/cwnd.h"
#include "ui/form_layout.h"
#include "ui/palette.h"
#include "ui/popup_frame.h"
#include "ui/screen_metrics.h"

namespace {

constexpr int kSeparatorDrop = 6;

}  // namespace

void ImPopupList::Step(int delta) {
  const int count = static_cast<int>(m_rows.size());
  // Without rows the modulo below would divide by zero.
  if (count == 0) return;
  // The remainder of a negative number is negative, so count is added before the second modulo.
  // With 4 rows, Up from row 0 gives -1, then (-1 + 4) % 4 = 3, the last row.
  m_selection = ((m_selection + delta) % count + count) % count;
}

bool ImPopupList::StepOnKey(CWnd& window, UINT key) {
  if (key != VK_UP && key != VK_DOWN) return false;
  Step(key == VK_UP ? -1 : 1);
  window.Invalidate(FALSE);
  return true;
}

int ImPopupList::HitTest(CPoint point) const {
  // Empty until the first Paint, so an earlier point hits nothing.
  for (int i = 0; i < static_cast<int>(m_rects.size()); ++i) {
    if (m_rects[static_cast<std::size_t>(i)].PtInRect(point)) return i;
  }
  return -1;
}

void ImPopupList::PlaceWindow(CWnd& window) {
  RECT place{};
  GetPopupRect(&place);
  CRect now;
  window.GetWindowRect(&now);
  if (now == CRect(place)) return;  // moving to the same place would paint again
  window.SetWindowPos(nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top, SWP_NOZORDER);
}

void ImPopupList::Paint(CWnd& window, const CString& title) {
  CPaintDC paintDc(&window);
  CRect client;
  window.GetClientRect(&client);
  CDC dc;
  // Everything is drawn into this memory bitmap and copied at the end, so half-drawn states never
  // reach the screen.
  dc.CreateCompatibleDC(&paintDc);
  CBitmap canvas;
  canvas.CreateCompatibleBitmap(&paintDc, client.Width(), client.Height());
  CBitmap* oldBitmap = dc.SelectObject(&canvas);
  CFont font;
  const LOGFONT lf = MakeToolkitLogFont(FontWeight::Normal, FontUnderline::No);
  font.CreateFontIndirect(&lf);
  CFont* oldFont = dc.SelectObject(&font);

  const int l = client.left, t = client.top, r = client.right, b = client.bottom;
  DrawPopupFrame(dc, client);
  const int lineHeight = dc.GetTextExtent(u"Ag", 2).cy + 2;
  // The band is as tall as the title needs, so it is never clipped.
  const int bandBottom = t + std::max(15, lineHeight + 2);
  CRect band = DrawPopupBand(dc, client, bandBottom, kInfoBand);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(kBlack);
  dc.DrawText(title, &band, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);

  const CRect list(l + 3, bandBottom + 1, r - 3, b - 10);
  CPen framePen(PS_SOLID, 1, kSelectionFrame);
  m_rects.clear();
  int top = list.top;
  for (int i = 0; i < static_cast<int>(m_rows.size()); ++i) {
    const CString& text = m_rows[static_cast<std::size_t>(i)];
    if (i == m_separatorBefore) {
      // The line is 1 pixel below the previous row's bottom, and the next row starts 5 pixels
      // below the line.
      DrawLine(&dc, list.left + 3, top + 1, list.right - 3, top + 1, 1, kSelectionFrame);
      top += kSeparatorDrop;
    }
    const int width = dc.GetTextExtent(text, text.GetLength()).cx;
    const int left = list.left + 5;
    // The row is only as wide as its text plus 6, cut at the list's right edge; a tap beyond a
    // short text misses it. With left at 8 and a text 40 wide, the row ends at 54.
    CRect row(left, top, std::min(static_cast<int>(list.right), left + width + 6), top + lineHeight);
    if (i == m_selection) {
      dc.FillSolidRect(&row, kSelectionFill);
      CPen* oldPen = dc.SelectObject(&framePen);
      // Rectangle also fills with the current brush; the null brush keeps the fill just drawn.
      CGdiObject* oldBrush = dc.SelectStockObject(NULL_BRUSH);
      dc.Rectangle(&row);
      dc.SelectObject(oldBrush);
      dc.SelectObject(oldPen);
    }
    dc.SetTextColor(i == m_greyRow ? kGreyText : kBlack);
    dc.DrawText(text, &row, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    m_rects.push_back(row);
    top += lineHeight;
  }
  paintDc.BitBlt(0, 0, client.Width(), client.Height(), &dc, 0, 0, SRCCOPY);
  // The font and bitmap are destroyed before dc, and GDI does not delete objects that are still
  // selected, so the old ones go back first.
  dc.SelectObject(oldFont);
  dc.SelectObject(oldBitmap);
}
