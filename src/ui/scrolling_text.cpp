#include "ui/scrolling_text.h"

#include "afx/cdc.h"
#include "afx/cedit_control.h"
#include "afx/cedit_messages.h"
#include "afx/cwnd.h"
#include "ui/form_layout.h"
#include "ui/input_box.h"
#include "ui/screen_metrics.h"

ScrollingText::ScrollingText(CWnd& owner, UINT upArrowId, UINT downArrowId)
    : m_owner(owner), m_upArrowId(upArrowId), m_downArrowId(downArrowId), m_orientation(GetScreenOrientation()) {}

ScrollingText::~ScrollingText() = default;

void ScrollingText::CreateArrows(DWORD style) {
  CRect client;
  m_owner.GetClientRect(&client);
  RECT up{};
  RECT down{};
  GetClientArrowRects(client, &up, &down);
  m_upArrow = std::make_unique<CInputBox>();
  CreateUpArrow(m_upArrow.get(), up, &m_owner, static_cast<int>(m_upArrowId), style);
  m_downArrow = std::make_unique<CInputBox>();
  CreateDownArrow(m_downArrow.get(), down, &m_owner, static_cast<int>(m_downArrowId), style);
}

void ScrollingText::MoveArrows() {
  if (!m_upArrow || !m_downArrow || !m_upArrow->m_hWnd || !m_downArrow->m_hWnd) return;
  CRect client;
  m_owner.GetClientRect(&client);
  RECT up{};
  RECT down{};
  GetClientArrowRects(client, &up, &down);
  m_upArrow->MoveWindow(&up);
  m_downArrow->MoveWindow(&down);
}

void ScrollingText::Wrap(bool replaceNewlines) {
  CRect client;
  m_owner.GetClientRect(&client);
  m_textRect.SetRect(client.left + kInsetLeft, client.top + kInsetTop, client.right - kInsetRight,
                     client.bottom - kInsetBottom);
  {
    CClientDC dc(&m_owner);
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    m_lineHeight = tm.tmHeight + tm.tmExternalLeading;
  }
  m_lines.clear();
  m_lineCount = 0;
  m_firstVisible = 0;
  m_lastVisible = 0;
  if (m_text.IsEmpty()) return;
  if (replaceNewlines) {
    // A text that already breaks its lines with "\r\n" keeps them as they
    // are instead of gaining an empty line at every break.
    m_text.Replace(u"\r\n", u"\n");
    m_text.Replace(u"\n", u"\r\n");
  }

  // The lines are broken exactly as a multi-line edit of the text's width
  // breaks them.
  afx::edit::RegisterEditClass();
  HWND edit = ::CreateWindowEx(0, kEditClassName, u"", WS_CHILD | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
                               m_textRect.left, m_textRect.top, m_textRect.Width(), m_textRect.Height(), m_owner.m_hWnd,
                               nullptr, nullptr, nullptr);
  if (edit) {
    ::SendMessage(edit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(2, 2));
    ::SetWindowText(edit, m_text);
    m_lineCount = static_cast<int>(::SendMessage(edit, EM_GETLINECOUNT, 0, 0));
    for (int i = 0; i < m_lineCount; ++i) {
      const LRESULT start = ::SendMessage(edit, EM_LINEINDEX, static_cast<WPARAM>(i), 0);
      const int length = static_cast<int>(::SendMessage(edit, EM_LINELENGTH, static_cast<WPARAM>(start), 0));
      // Room for the length word even when the line is empty.
      std::vector<TCHAR> buffer(static_cast<std::size_t>(length < 1 ? 1 : length) + 1, 0);
      buffer[0] = static_cast<TCHAR>(length);
      const int copied = static_cast<int>(
          ::SendMessage(edit, EM_GETLINE, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer.data())));
      m_lines.emplace_back(CString(buffer.data(), length > 0 ? copied : 0));
    }
    ::DestroyWindow(edit);
  }
  m_lastVisible = Overflows() && m_lineHeight > 0 ? m_textRect.Height() / m_lineHeight - 1 : 0;
  // A text area lower than one line still shows the first line.
  if (m_lastVisible < 0) m_lastVisible = 0;
}

bool ScrollingText::IsUpArrowShown() const { return m_upArrow && (m_upArrow->GetStyle() & WS_VISIBLE) != 0; }

bool ScrollingText::IsDownArrowShown() const { return m_downArrow && (m_downArrow->GetStyle() & WS_VISIBLE) != 0; }

void ScrollingText::UpdateArrows() {
  if (!m_upArrow || !m_downArrow) return;
  bool showUp = false;
  bool showDown = false;
  if (Overflows()) {
    showUp = m_firstVisible > 0;
    showDown = m_lastVisible < m_lineCount - 1;
  }
  m_upArrow->ShowWindow(showUp ? SW_SHOW : SW_HIDE);
  m_downArrow->ShowWindow(showDown ? SW_SHOW : SW_HIDE);
}

void ScrollingText::ScrollUp() {
  if (!IsUpArrowShown()) return;
  if (m_firstVisible > 0) {
    --m_firstVisible;
    --m_lastVisible;
    m_owner.Invalidate();
  }
  UpdateArrows();
}

void ScrollingText::ScrollDown() {
  if (!IsDownArrowShown()) return;
  if (m_lastVisible < m_lineCount - 1) {
    ++m_firstVisible;
    ++m_lastVisible;
    m_owner.Invalidate();
  }
  UpdateArrows();
}

void ScrollingText::FollowRotation() {
  const int orientation = GetScreenOrientation();
  if (orientation == m_orientation) return;
  Wrap(false);
  MoveArrows();
  UpdateArrows();
  m_orientation = orientation;
}

void ScrollingText::Draw(CDC* dc, UINT format) const {
  if (m_text.IsEmpty()) return;
  // The lines as the wrap broke them, also when the text fits: a word wider
  // than the text area (a long user name) is broken there too, where a
  // word-break draw of the whole text would leave it whole and cut at both
  // sides. When the text fits, an empty line keeps its row.
  const bool fits = !Overflows();
  const int last = fits ? static_cast<int>(m_lines.size()) - 1 : m_lastVisible;
  int y = m_textRect.top;
  for (int i = m_firstVisible; i <= last && i < static_cast<int>(m_lines.size()); ++i) {
    if (i < 0) continue;
    const CString& line = m_lines[static_cast<std::size_t>(i)];
    if (!line.IsEmpty()) {
      // Texts are data (names, server texts, help): "&" is shown as it is.
      CRect row(m_textRect.left, y, m_textRect.right, y + m_lineHeight);
      dc->DrawText(line, &row, DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP | format);
    }
    if (fits || !line.IsEmpty()) y += m_lineHeight;
  }
}
