/*
 * Finds leftover pixels on the shared screen surface and labels too small for their text.
 * LeaveEarlierFrame only marks the surface and invalidates the windows, so their paints must run
 * before EarlierFramePixels counts. CutLabels reads no pixels: it measures each label's text again
 * in a font of the label's weight.
 */
#include "support/screen_checks.h"

#include "afx/cdc.h"
#include "afx/cwnd.h"
#include "core/screen.h"
#include "core/window.h"
#include "gdi/framebuffer.h"
#include "ui/screen_metrics.h"
#include "ui/text_label.h"

namespace test_support {

void LeaveEarlierFrame() {
  gdi::ScreenSurface()->Fill(gdi::FromColorRef(kEarlierFrame));
  core::InvalidateAll();
}

int EarlierFramePixels(HWND window) {
  const gdi::SurfacePtr screen = gdi::ScreenSurface();
  // The caption strip at the top is the shell's, drawn by the display.
  RECT area{0, core::GetScreenMetrics().caption_height, screen->width(), screen->height()};
  if (window) ::GetWindowRect(window, &area);
  int stale = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      // A window may reach past the screen's edge, so Contains is asked before Get.
      if (screen->Contains(x, y) && gdi::ToColorRef(screen->Get(x, y)) == kEarlierFrame) ++stale;
    }
  }
  return stale;
}

std::vector<std::string> CutLabels(HWND window) {
  std::vector<std::string> cut;
  for (HWND h : core::AllWindows()) {
    if (!::IsWindowVisible(h) || !::IsChild(window, h)) continue;
    auto* label = dynamic_cast<CTextLabel*>(CWnd::FromHandlePermanent(h));
    if (!label || label->GetText().IsEmpty() || label->GetLineCount() > 0) continue;
    CRect client;
    label->GetClientRect(&client);
    CClientDC dc(label);
    CFont font;
    const LOGFONT lf = MakeToolkitLogFont(label->IsBold() ? FontWeight::Bold : FontWeight::Normal, FontUnderline::No);
    font.CreateFontIndirect(&lf);
    CFont* old = dc.SelectObject(&font);
    // The label draws its text one pixel in from its left edge.
    CRect need(0, 0, client.Width() - 1, 0);
    const UINT format = label->IsWrapped() ? (DT_WORDBREAK | DT_NOPREFIX) : (DT_SINGLELINE | DT_NOPREFIX);
    // DT_CALCRECT measures without drawing: wrapped text grows in height, a single line in width.
    // In a client 50 wide, a line that needs 60 exceeds 49 and counts as cut.
    dc.DrawText(label->GetText(), &need, format | DT_CALCRECT);
    // The font must be out of the device context before it is destroyed.
    dc.SelectObject(old);
    if (need.Height() > client.Height() || need.Width() > client.Width() - 1) {
      cut.push_back(label->GetText().ToUtf8());
    }
  }
  return cut;
}

}  // namespace test_support
