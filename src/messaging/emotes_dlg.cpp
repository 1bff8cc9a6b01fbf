/*
 * Shows a scrolling grid whose state is two numbers: the first shown row, and a selection that
 * counts cells from the top left of the visible part. The item index is therefore m_firstRow *
 * m_columns + m_selection. Keys, arrows and taps change these numbers and invalidate, and OnPaint
 * checks the screen orientation before drawing from them. Beside this runs a chain of picture
 * requests: RequestNextEmoticon sends one code, and ReplyArrived stores the answer and calls it
 * again until the list is used up. OnOK and OnCancel write the result string before the base class
 * takes over.
 */
#include "messaging/emotes_dlg.h"

#include <algorithm>

#include "afx/cdc.h"
#include "emoticons/emoticon_registry.h"
#include "emoticons/emoticon_replies.h"
#include "emoticons/emoticon_store.h"
#include "net/chat_decoders.h"
#include "net/packet.h"
#include "net/packet_types.h"
#include "net/session_decoders.h"
#include "net/transport.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "session/session.h"
#include "store/settings_store.h"
#include "ui/app_messages.h"
#include "ui/buffered_paint.h"
#include "ui/form_layout.h"
#include "ui/input_box.h"
#include "ui/message_box.h"
#include "ui/screen_metrics.h"

namespace {

constexpr int kPicture = 12;
constexpr COLORREF kDashed = 0xCCCCCC;

}  // namespace

BEGIN_MESSAGE_MAP(CEmotesDlg, CFormDialog)
ON_WM_ERASEBKGND()
ON_WM_LBUTTONUP()
ON_MESSAGE(WM_FIELD_ACTIVATED, &CEmotesDlg::OnScrollArrow)
ON_COMMAND(ID_CLOSEINSERT_CLOSE, &CEmotesDlg::OnClose)
ON_COMMAND(ID_CLOSEINSERT_INSERT, &CEmotesDlg::OnInsert)
END_MESSAGE_MAP()

CEmotesDlg::CEmotesDlg(CWnd* parent) : CFormDialog(IDD_EMOTICONS, parent) { m_orientation = GetScreenOrientation(); }

// A store set by SetEmoticonStore wins over the session's. The result is null when there is
// neither, so callers check it.
EmoticonStore* CEmotesDlg::Emoticons() const {
  if (m_store) return m_store;
  CSession* session = GetSession();
  return session ? &session->Emoticons() : nullptr;
}

// ---- Opening and layout ------------------------------------------------------------------------

BOOL CEmotesDlg::OnInitDialog() {
  CFormDialog::OnInitDialog();  // puts the picker on the open-dialog stack
  m_form.SetSoftKeyMenus(IDR_MENU_CLOSE_INSERT, IDR_MENU_CLOSE_INSERT);

  m_upArrow = m_form.Make<CInputBox>();
  m_downArrow = m_form.Make<CInputBox>();
  CreateUpArrow(m_upArrow, RECT{}, this, kUpArrowId, WS_CHILD | WS_VISIBLE);
  CreateDownArrow(m_downArrow, RECT{}, this, kDownArrowId, WS_CHILD | WS_VISIBLE);
  PlaceWindowAndGrid();

  // A word without a cached picture is queued but still gets its cell, which shows only a frame
  // until the picture is in the store.
  for (const CString& word : SplitEmoticonList(ReadHotKeyList())) {
    m_items.push_back({word, ReadEmoticonAlias(word)});
    if (!FindEmoticonBitmap(word)) m_pendingCodes.push_back(word);
  }
  m_pendingCount = static_cast<int>(m_pendingCodes.size());
  // PlaceWindowAndGrid ran while the list was still empty, so the rows are counted again, rounded
  // up: 25 items in 10 columns make 3 rows.
  m_totalRows = (GetItemCount() + m_columns - 1) / m_columns;
  UpdateScrollArrows();
  RequestNextEmoticon();
  SetFocus();
  // FALSE tells the dialog manager that the focus is already set, so it does not move it to a
  // control.
  return FALSE;
}

// The window takes half the screen height left without the menu, and its bottom stays one and a
// half text lines plus the leading above the menu. With h 320, m 26, t 16 and e 0, bottom is 270
// and top is 270 - 147 = 123.
void CEmotesDlg::ComputeWindowRect() {
  const int h = ::GetSystemMetrics(SM_CYSCREEN);
  const int w = ::GetSystemMetrics(SM_CXSCREEN);
  const int m = ::GetSystemMetrics(SM_CYMENU);
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  const LOGFONT lf = MakeToolkitLogFont(FontWeight::Normal, FontUnderline::No);
  CFont font;
  font.CreateFontIndirect(&lf);
  CFont* old = dc.SelectObject(&font);
  TEXTMETRIC tm{};
  dc.GetTextMetrics(&tm);
  // The font must leave the device context before its CFont is destroyed, as GDI does not delete a
  // selected font.
  dc.SelectObject(old);
  const int t = tm.tmHeight;
  const int e = tm.tmExternalLeading;
  const int bottom = h - e - t - t / 2 - m;
  m_windowRect = RECT{3, bottom - (h - m) / 2, w - 3, bottom};
}

// Width 232 and height 147 give 13 columns and 7 rows, with the caption strip from 120 to 145. At
// least one column is kept because other methods divide by m_columns.
void CEmotesDlg::LayoutGrid(int width, int height) {
  m_columns = std::max(1, (width - 16) / kCell);
  m_visibleRows = std::max(1, (height - 30) / kCell);
  const int gridBottom = 8 + kCell * m_visibleRows;
  m_captionRect = RECT{8, gridBottom, 24, height - 2};
  m_totalRows = (GetItemCount() + m_columns - 1) / m_columns;
}

// The index counts from the first shown row, not from the start of the list. With 13 columns,
// index 15 is row 1, column 2, so the cell starts at left 40, top 24.
RECT CEmotesDlg::CellRect(int visibleIndex) const {
  const int r = visibleIndex / m_columns;
  const int c = visibleIndex % m_columns;
  return RECT{8 + kCell * c, 8 + kCell * r, 24 + kCell * c, 24 + kCell * r};
}

// Runs at the start of a paint, which is where a turned screen is noticed. The moves pass FALSE so
// that they do not ask for a repaint themselves.
void CEmotesDlg::LayoutWindow() {
  const int orientation = GetScreenOrientation();
  if (orientation == m_orientation) {
    MoveWindow(&m_windowRect, FALSE);
    return;
  }
  // Turned: the grid starts again at the top with the first cell selected.
  m_orientation = orientation;
  m_selection = 0;
  m_firstRow = 0;
  PlaceWindowAndGrid();
  UpdateScrollArrows();
}

// The window is moved first because the grid and the arrows are measured from the resulting client
// area.
void CEmotesDlg::PlaceWindowAndGrid() {
  ComputeWindowRect();
  MoveWindow(&m_windowRect, FALSE);
  CRect client;
  GetClientRect(&client);
  LayoutGrid(client.Width(), client.Height());
  RECT up{}, down{};
  GetClientArrowRects(client, &up, &down);
  if (m_upArrow && m_upArrow->m_hWnd) m_upArrow->MoveWindow(&up, FALSE);
  if (m_downArrow && m_downArrow->m_hWnd) m_downArrow->MoveWindow(&down, FALSE);
}

// With 7 visible rows of 9, the down arrow shows at first row 0 (7 < 9) and is hidden at first row
// 2 (9 < 9 fails).
void CEmotesDlg::UpdateScrollArrows() {
  if (m_upArrow && m_upArrow->m_hWnd) m_upArrow->ShowWindow(m_firstRow > 0 ? SW_SHOW : SW_HIDE);
  if (m_downArrow && m_downArrow->m_hWnd) {
    m_downArrow->ShowWindow(m_firstRow + m_visibleRows < m_totalRows ? SW_SHOW : SW_HIDE);
  }
}

// ---- Pictures ----------------------------------------------------------------------------------

HBITMAP CEmotesDlg::FindEmoticonBitmap(const CString& code) const {
  EmoticonStore* store = Emoticons();
  return store ? store->FindCachedBitmap(code) : nullptr;
}

void CEmotesDlg::RequestNextEmoticon() {
  if (m_pendingCount <= 0 || m_pendingCodes.empty()) {
    m_pendingCount = 0;
    // Reached when no code is left, which is at once if every picture was cached. An error reply
    // ends the chain before this point.
    WriteCacheSettings(1);
    return;
  }
  const CString word = m_pendingCodes.front();
  // The code leaves the list before it is sent, so a reply without a usable picture does not make
  // the chain ask for it again.
  m_pendingCodes.erase(m_pendingCodes.begin());
  --m_pendingCount;
  // Waited for by its number, with no progress window: only its reply asks
  // for the next picture.
  QueueRequest([&](CTransport& transport) { return transport.SendStringPacket(m_hWnd, PKT_GET_EMOTICON, word); });
}

bool CEmotesDlg::IsReplyType(short type) const { return type == PKT_ERROR || type == PKT_EMOTICON; }

void CEmotesDlg::ReplyArrived(short type, std::vector<CPacket>& packets) {
  if (type == PKT_ERROR) {
    // The chain ends here.
    ShowMessageBox(this, res::LoadStringResource(IDS_ERROR), ErrorText(packets.front()), MESSAGE_BOX_ERROR,
                   IDR_MENU_BACK);
    return;
  }
  // Stored before the repaint below, since painting looks pictures up in the store.
  if (EmoticonStore* store = Emoticons()) StoreEmoticonReplies(*store, packets);
  for (const CPacket& packet : packets) {
    const Decoded<EmoticonReply> reply = DecodeEmoticon(packet);
    if (!reply) continue;
    // The name goes to the first item with this key; a reply that matches no item changes no name.
    for (Item& item : m_items) {
      if (item.key == reply->mainCode) {
        item.name = reply->name;
        break;
      }
    }
  }
  RequestNextEmoticon();
  // RequestNextEmoticon has already lowered the count, so about every second reply repaints, and
  // the last one does too because 0 is even. With 5 codes missing at the start, the replies see 3,
  // 2, 1, 0, 0 and the second, fourth and fifth repaint.
  if (m_pendingCount % 2 == 0) Invalidate(FALSE);
}

// ---- Keys and commands -------------------------------------------------------------------------

BOOL CEmotesDlg::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN) {
    const int r = m_visibleRows, c = m_columns, t = m_totalRows;
    // References to the members, so the cases below change the real selection and first row.
    int& s = m_selection;
    int& f = m_firstRow;
    bool changed = true;
    switch (msg->wParam) {
      case VK_RETURN:
        OnOK();
        return TRUE;
      case VK_LEFT:
        if (s > 0) {
          --s;
        } else if (r < t && f > 0) {
          // Stepping left from the first cell brings in the row above and selects its last cell,
          // the previous item: with 5 columns, row 2 and cell 0 (item 10) become row 1 and cell 4
          // (item 9).
          --f;
          s = c - 1;
        }
        break;
      case VK_UP:
        // In the top row the cell stays and the grid moves instead, which also lowers the item
        // index by one row.
        if (s - c >= 0)
          s -= c;
        else if (r < t && f > 0)
          --f;
        break;
      case VK_RIGHT:
        // The limit is the grid, not the item count, so the selection can reach a cell without an
        // item; SelectedCode then gives an empty string.
        if (s + 1 < c * r) {
          ++s;
        } else if (r < t && f + r < t) {
          // The mirror of VK_LEFT: with 5 columns and 3 rows, cell 14 at row 0 (item 14) becomes
          // cell 10 at row 1 (item 15).
          s = c * (r - 1);
          ++f;
        }
        break;
      case VK_DOWN:
        if (s + c < c * r)
          s += c;
        else if (r < t && f + r < t)
          ++f;
        break;
      default:
        changed = false;
        break;
    }
    if (changed) {
      UpdateScrollArrows();
      Invalidate(FALSE);
    }
  }
  // The grid's keys are its own: the form's key filter is not used.
  return CWaitingDialog::PreTranslateMessage(msg);
}

// A selection in the bottom row has no cell below it, so it keeps its cell and lands on the item
// one row earlier.
void CEmotesDlg::ScrollUp() {
  if (m_firstRow <= 0) return;
  // The selection stays on its emoticon.
  if (m_selection + m_columns < m_columns * m_visibleRows) m_selection += m_columns;
  --m_firstRow;
  UpdateScrollArrows();
  Invalidate(FALSE);
}

// With 5 columns at first row 0, cell 7 becomes cell 2 and still means item 7, while cell 3 in the
// top row stays put and now means item 8.
void CEmotesDlg::ScrollDown() {
  if (m_firstRow + m_visibleRows >= m_totalRows) return;
  ++m_firstRow;
  if (m_selection - m_columns >= 0) m_selection -= m_columns;
  UpdateScrollArrows();
  Invalidate(FALSE);
}

LRESULT CEmotesDlg::OnScrollArrow(WPARAM wParam, LPARAM) {
  if (wParam == kUpArrowId)
    ScrollUp();
  else if (wParam == kDownArrowId)
    ScrollDown();
  return 0;
}

// A tap outside the cells, such as on the caption, leaves the selection as it is.
void CEmotesDlg::OnLButtonUp(UINT, CPoint point) {
  for (int j = 0; j < m_columns * m_visibleRows; ++j) {
    const RECT cell = CellRect(j);
    if (PtInRect(&cell, point)) {
      m_selection = j;
      Invalidate(FALSE);
      return;
    }
  }
}

CString CEmotesDlg::SelectedCode() const {
  const int index = m_firstRow * m_columns + m_selection;
  if (index < 0 || index >= GetItemCount()) return CString();
  const Item& item = m_items[static_cast<std::size_t>(index)];
  // A code counts only while its picture is cached, so an emoticon still waiting for its reply
  // cannot be inserted.
  return FindEmoticonBitmap(item.key) ? item.key : CString();
}

void CEmotesDlg::OnOK() {
  // The result is what is selected now, not what the last paint showed.
  if (m_result) *m_result = SelectedCode();
  CFormDialog::OnOK();
}

void CEmotesDlg::OnCancel() {
  // Emptied so that the caller does not take an earlier value of the string for a choice.
  if (m_result) m_result->Empty();
  CFormDialog::OnCancel();
}

void CEmotesDlg::OnClose() { OnCancel(); }

void CEmotesDlg::OnInsert() { OnOK(); }

// ---- Painting ----------------------------------------------------------------------------------

BOOL CEmotesDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CEmotesDlg::OnPaint() {
  // Must come before BufferedPaint is created, because it can change the client area that is
  // painted.
  LayoutWindow();
  BufferedPaint paint(this);
  CDC& dc = paint.dc();
  const CRect& client = paint.client();
  dc.FillSolidRect(&client, RGB(255, 255, 255));
  dc.SelectStockObject(WHITE_BRUSH);
  dc.SelectStockObject(BLACK_PEN);
  dc.Rectangle(&client);
  const LOGFONT lf = MakeToolkitLogFont(FontWeight::Normal, FontUnderline::No);
  CFont font;
  font.CreateFontIndirect(&lf);
  CFont* old = dc.SelectObject(&font);
  DrawGrid(dc);
  dc.SelectObject(old);
}

void CEmotesDlg::DrawGrid(CDC& dc) {
  const int cells = m_columns * m_visibleRows;
  const int first = m_firstRow * m_columns;
  for (int j = 0; j < cells; ++j) {
    const RECT cell = CellRect(j);
    const int index = first + j;
    const bool selected = j == m_selection;
    // Cells after the last item still get a frame, so the grid stays complete when the last row is
    // not full.
    if (index >= GetItemCount()) {
      DrawCellFrame(dc, cell, selected);
      continue;
    }
    const Item& item = m_items[static_cast<std::size_t>(index)];
    const HBITMAP bitmap = FindEmoticonBitmap(item.key);
    if (selected) DrawSelectedCaption(dc, item, bitmap);
    DrawCell(dc, cell, bitmap, selected);
  }
}

void CEmotesDlg::DrawCell(CDC& dc, const RECT& cell, HBITMAP bitmap, bool selected) {
  if (!bitmap) {
    DrawCellFrame(dc, cell, selected);
    return;
  }
  if (selected) {
    // The hollow brush makes Rectangle draw an outline without filling the cell.
    CGdiObject* oldBrush = dc.SelectStockObject(HOLLOW_BRUSH);
    dc.SelectStockObject(BLACK_PEN);
    dc.Rectangle(&cell);
    dc.SelectObject(oldBrush);
  }
  BITMAP info{};
  ::GetObject(bitmap, sizeof info, &info);
  CDC memory;
  memory.CreateCompatibleDC(&dc);
  HGDIOBJ old = ::SelectObject(memory.m_hDC, bitmap);
  const int h = cell.bottom - cell.top;
  // The picture is cut to the cell's width, not scaled. In a 16 x 16 cell it starts 2 pixels in
  // and (16 - 12) / 2 = 2 down, and at most 14 columns are copied.
  dc.BitBlt(cell.left + 2, cell.top + (h - kPicture) / 2, std::min<int>(info.bmWidth, cell.right - cell.left - 2),
            std::min<int>(info.bmHeight, h), &memory, 0, 0, SRCCOPY);
  ::SelectObject(memory.m_hDC, old);
}

void CEmotesDlg::DrawCellFrame(CDC& dc, const RECT& cell, bool selected) {
  CGdiObject* oldBrush = dc.SelectStockObject(HOLLOW_BRUSH);
  if (selected) {
    dc.SelectStockObject(BLACK_PEN);
    dc.Rectangle(&cell);
  } else {
    CPen dashed(PS_DASH, 1, kDashed);
    CPen* oldPen = dc.SelectObject(&dashed);
    dc.Rectangle(cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1);
    // The dashed pen is a local, so it is taken out of the device context before it is destroyed.
    dc.SelectObject(oldPen);
  }
  dc.SelectObject(oldBrush);
}

// The picture is drawn as not selected, so the strip gets no black outline; without a picture it
// shows the dashed frame.
void CEmotesDlg::DrawSelectedCaption(CDC& dc, const Item& item, HBITMAP bitmap) {
  DrawCell(dc, m_captionRect, bitmap, false);
  CString caption;
  caption.Format(u"[%s]%s", static_cast<LPCTSTR>(item.name), static_cast<LPCTSTR>(item.key));
  const CSize extent = dc.GetTextExtent(caption);
  // The text starts 2 pixels right of the picture area, which ends at 24.
  RECT text{26, m_captionRect.top, 26 + extent.cx + 26, m_captionRect.bottom};
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(RGB(0, 0, 0));
  // DT_NOPREFIX keeps an & in a code visible instead of turning it into an underline.
  dc.DrawText(caption, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}
