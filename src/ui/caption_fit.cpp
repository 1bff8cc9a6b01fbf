/*
 * Measures texts with the control's own DC and widens the window where the result does not fit;
 * WidestWord splits its text and leaves the measuring to WidestLine.
 */
#include "ui/caption_fit.h"

#include <algorithm>

namespace caption_fit {

int WidestLine(CWnd& control, CFont& font, const std::vector<CString>& texts) {
  CClientDC dc(&control);
  CFont* old = dc.SelectObject(&font);
  int widest = 0;
  for (const CString& text : texts) {
    // Blanks left hanging at the end of a wrapped line draw nothing and
    // need no room.
    CString shown = text;
    shown.TrimRight(u' ');
    if (!shown.IsEmpty()) widest = std::max(widest, static_cast<int>(dc.GetTextExtent(shown).cx));
  }
  // The font belongs to the caller and must not stay selected in a DC that is about to go.
  dc.SelectObject(old);
  return widest;
}

int WidestWord(CWnd& control, CFont& font, const CString& text) {
  std::vector<CString> words;
  CString word;
  for (int i = 0; i < text.GetLength(); ++i) {
    const char16_t c = text[i];
    if (c == u' ' || c == u'\r' || c == u'\n' || c == u'\t') {
      if (!word.IsEmpty()) words.push_back(word);
      word.Empty();
    } else {
      word.AppendChar(c);
    }
  }
  // The last word has no blank after it to push it.
  if (!word.IsEmpty()) words.push_back(word);
  return WidestLine(control, font, words);
}

bool GrowToClientWidth(CWnd& control, int clientWidth) {
  CRect client;
  control.GetClientRect(&client);
  if (client.Width() >= clientWidth) return false;
  CRect window;
  control.GetWindowRect(&window);
  // SetWindowPos takes the outer width, so the borders are added: window 104, client 100 and a
  // wanted 120 give 124.
  const int frame = window.Width() - client.Width();
  control.SetWindowPos(nullptr, 0, 0, clientWidth + frame, window.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return true;
}

}  // namespace caption_fit
