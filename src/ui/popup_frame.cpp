/*
 * Draws a popup box in layers. The white fill comes first because it covers the whole box, then
 * the outline and shadow; a title band is a second call on top.
 */
#include "ui/popup_frame.h"

#include "afx/cdc.h"
#include "ui/palette.h"
#include "ui/screen_metrics.h"

void DrawPopupFrame(CDC& dc, const CRect& box, bool shadow) {
  const int l = box.left, t = box.top, r = box.right, b = box.bottom;
  dc.FillSolidRect(&box, kWhite);
  DrawLine(&dc, l, t, r - 4, t, 1, kBlack);
  // DrawLine leaves out the end pixel, so ending at r - 3 blackens the corner at r - 4, which the
  // right-hand line stops short of.
  DrawLine(&dc, l, b - 4, r - 3, b - 4, 1, kBlack);
  DrawLine(&dc, l, t, l, b - 4, 1, kBlack);
  DrawLine(&dc, r - 4, t, r - 4, b - 4, 1, kBlack);
  if (!shadow) return;
  const CRect right(r - 3, t + 3, r, b);
  const CRect bottom(l + 3, b - 3, r, b);
  dc.FillSolidRect(&right, kShadow);
  dc.FillSolidRect(&bottom, kShadow);
}

CRect DrawPopupBand(CDC& dc, const CRect& box, int bandBottom, COLORREF colour) {
  const CRect band(box.left + 2, box.top + 2, box.right - 4, bandBottom);
  dc.FillSolidRect(&band, colour);
  DrawLine(&dc, box.left + 1, bandBottom, box.right - 4, bandBottom, 1, kBlack);
  return band;
}
