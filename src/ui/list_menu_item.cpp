#include "ui/list_menu_item.h"

#include <algorithm>

#include "afx/cdc.h"
#include "gdi/gdi.h"
#include "gdi/paint.h"
#include "res/resource_ids.h"
#include "ui/palette.h"
#include "ui/screen_metrics.h"

namespace {

constexpr int kIconTextLeft = 14;  // the icon and a gap
constexpr int kPlainTextLeft = 2;
// Between a shortened text and the argument at the right: room for the
// selection outline (3 pixels past the text) and a pixel more.
constexpr int kArgumentGap = 5;

// The icon strip cell of an icon type, or -1 when the type has none there.
int StripCell(int iconType) {
  switch (iconType) {
    case MENU_ICON_ROOM:
      return 0;
    case MENU_ICON_ONLINE:
      return 5;
    case MENU_ICON_AWAY:
      return 6;
    case MENU_ICON_BUSY:
      return 7;
    case MENU_ICON_OFFLINE:
      return 8;
    default:
      return -1;
  }
}

bool IsPickerIcon(int iconType) { return iconType == MENU_ICON_CHECKED || iconType == MENU_ICON_BLANK; }

}  // namespace

void SetupMenuItem(ListMenuItem* item, const RECT&, MenuItemData data, int selected) {
  if (!item) return;
  item->SetData(std::move(data));
  item->SetSelected(selected);
}

HBITMAP LoadBitmapCell(int cell, UINT bitmapId) {
  CBitmap source;
  if (!source.LoadBitmap(bitmapId)) return nullptr;
  // The cell is made like the display's bitmaps: a fresh memory DC would
  // make a one-bit bitmap.
  HDC screen = ::GetDC(nullptr);
  CBitmap result;
  const HBITMAP made = ::CreateCompatibleBitmap(screen, ListMenuItem::kIconSize, ListMenuItem::kIconSize);
  ::ReleaseDC(nullptr, screen);
  if (!made) return nullptr;
  result.Attach(made);
  CDC sourceDc;
  CDC cellDc;
  sourceDc.CreateCompatibleDC(nullptr);
  cellDc.CreateCompatibleDC(nullptr);
  CBitmap* oldSource = sourceDc.SelectObject(&source);
  CBitmap* oldCell = cellDc.SelectObject(&result);
  cellDc.BitBlt(0, 0, ListMenuItem::kIconSize, ListMenuItem::kIconSize, &sourceDc, ListMenuItem::kIconSize * cell, 0,
                SRCCOPY);
  cellDc.SelectObject(oldCell);
  sourceDc.SelectObject(oldSource);
  return static_cast<HBITMAP>(result.Detach());
}

void ListMenuItem::DrawIcon(CDC* dc, const RECT& rect, int iconType) {
  if (!dc) return;
  HBITMAP icon = nullptr;
  const int cell = StripCell(iconType);
  if (cell >= 0) {
    icon = LoadBitmapCell(cell, IDB_ICON_STRIP);
  } else if (iconType == MENU_ICON_CHECKED) {
    icon = LoadBitmapCell(0, IDB_CHECK_CHECKED);
  }
  if (!icon) return;
  CBitmap bitmap;
  bitmap.Attach(icon);
  CDC memory;
  memory.CreateCompatibleDC(dc);
  CBitmap* old = memory.SelectObject(&bitmap);
  dc->BitBlt(rect.left, rect.top, kIconSize, kIconSize, &memory, 0, 0, SRCCOPY);
  memory.SelectObject(old);
}

CString ListMenuItem::ShortenText(CDC* dc, const CString& text, int width) {
  const int length = text.GetLength();
  if (length == 0) return text;
  const int textWidth = dc->GetTextExtent(text).cx;
  if (textWidth <= width) return text;
  // A text of characters without width (marks, zero-width spaces from a
  // name someone else chose) averages below one pixel; count it as one so
  // the division stays defined.
  int average = textWidth / length;
  if (average < 1) average = 1;
  int keep = width / average - 4;
  if (keep < 0) keep = 0;
  if (keep > length) keep = length;
  // The average misjudges a text of mixed widths ("WWWW" before "iiii"):
  // characters go until the ellipsis fits too, so it is never cut off.
  while (keep > 0 && dc->GetTextExtent(text.Left(keep) + u"...").cx > width) --keep;
  return text.Left(keep) + u"...";
}

void ListMenuItem::Draw(CDC* dc, int visibleTop, int visibleBottom) const {
  if (!dc) return;
  const RECT& r = m_data.rect;
  if (r.top < visibleTop || r.bottom > visibleBottom) return;

  const CRect item(r);
  dc->FillSolidRect(&item, kWhite);
  if (m_data.IsSeparator()) {
    DrawLine(dc, item.left, item.top + 1, item.right, item.top + 1, 1, kSeparatorColour);
    return;
  }

  CRect text = item;
  text.left = item.left + (m_data.icon != MENU_ICON_NONE ? kIconTextLeft : kPlainTextLeft);
  // A shown argument (a room's "(users/capacity)") takes the width it
  // needs at the right; the text is shortened into what is left, so the
  // two never overlap, whatever the server sends.
  CRect name = text;
  const bool argument = m_data.showArgument && !m_data.argument.IsEmpty();
  if (argument) name.right = std::max(text.left, text.right - dc->GetTextExtent(m_data.argument).cx - kArgumentGap);

  if (m_selected) {
    if (IsPickerIcon(m_data.icon)) {
      dc->FillSolidRect(&item, kPickerSelection);
    } else {
      // Measured on the whole text, before any shortening.
      int frameRight = text.left + dc->GetTextExtent(m_data.text).cx + 3;
      if (argument) frameRight = std::min<int>(frameRight, name.right + 3);
      const CRect frame(text.left - 1, item.top, frameRight, item.bottom);
      CBrush black(kBlack);
      dc->FrameRect(&frame, &black);
    }
  }
  if (m_data.icon != MENU_ICON_NONE) {
    const RECT iconRect{item.left, item.top, item.left + kIconSize, item.top + kIconSize};
    DrawIcon(dc, iconRect, m_data.icon);
  }

  const int oldMode = dc->SetBkMode(TRANSPARENT);
  const COLORREF oldColour = dc->SetTextColor(m_data.selectable ? kBlack : kDisabledColour);
  const CString shown = ShortenText(dc, m_data.text, name.Width());
  dc->DrawText(shown, &name, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if (argument) {
    dc->DrawText(m_data.argument, &text, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  dc->SetTextColor(oldColour);
  dc->SetBkMode(oldMode);
}
