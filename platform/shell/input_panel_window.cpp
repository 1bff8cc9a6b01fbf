/*
 * Draws a keyboard picture in a topmost popup window that is made on the first show and afterwards
 * hidden, moved and shown again. ShowInputPanelWindow takes the position from SHSipInfo, so the
 * rectangle has one source, and PanelWindow asks for it again when WM_SETTINGCHANGE arrives. The
 * shared state is the window handle, an atomic that the show call sets and that the window's
 * destruction or a platform reset clears.
 */
#include "shell/input_panel_window.h"

#include <atomic>
#include <mutex>
#include <string_view>

#include "core/platform_reset.h"
#include "core/window.h"
#include "gdi/gdi.h"
#include "gdi/paint.h"
#include "shell/input_panel.h"

namespace shell {
namespace {

constexpr COLORREF kPanel = RGB(206, 212, 222);
constexpr COLORREF kPanelEdge = RGB(24, 37, 58);
constexpr COLORREF kKey = RGB(255, 255, 255);
constexpr COLORREF kKeyEdge = RGB(150, 160, 176);
constexpr COLORREF kKeyText = RGB(24, 37, 58);
constexpr int kKeyFontHeight = 13;

// The rows of keys, top first; the last row ends in a wide space bar.
constexpr std::u16string_view kRows[] = {u"1234567890", u"qwertyuiop", u"asdfghjkl", u"zxcvbnm"};
constexpr int kColumns = 10;

std::atomic<HWND> g_window{nullptr};

RECT PanelRect() {
  SIPINFO info;
  SHSipInfo(SPI_GETSIPINFO, 0, &info, 0);
  return info.rcSipRect;
}

class PanelWindow final : public core::WindowHandler {
 public:
  LRESULT HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override {
    switch (msg) {
      case WM_PAINT:
        Paint(hwnd);
        return 0;
      // Paint fills the whole client area, so a separate erase would only add flicker.
      case WM_ERASEBKGND:
        return 1;
      case WM_SETTINGCHANGE: {
        // The screen turned: the panel stays right above the soft-key bar.
        const RECT r = PanelRect();
        MoveWindow(hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
        return 0;
      }
      case WM_NCDESTROY: {
        HWND expected = hwnd;
        // Cleared only if it still names this window, so the late end of an old window cannot drop
        // the handle of a newer one.
        g_window.compare_exchange_strong(expected, nullptr);
        break;
      }
      default:
        break;
    }
    return core::CallClassProc(hwnd, msg, wParam, lParam);
  }

 private:
  static void Paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) {
      EndPaint(hwnd, &ps);
      return;
    }
    RECT client{};
    GetClientRect(hwnd, &client);
    FillSolidRect(dc, &client, kPanel);
    const RECT edge{client.left, client.top, client.right, client.top + 1};
    FillSolidRect(dc, &edge, kPanelEdge);
    LOGFONT lf;
    lf.lfHeight = kKeyFontHeight;
    lf.lfWeight = FW_BOLD;
    lf.lfQuality = 1;
    constexpr std::u16string_view face = u"System";
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    HFONT font = CreateFontIndirect(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kKeyText);
    const int rows = static_cast<int>(std::size(kRows));
    const int width = client.right - client.left, height = client.bottom - client.top - 1;
    for (int r = 0; r < rows; ++r) {
      const std::u16string_view keys = kRows[r];
      // Multiplying before dividing spreads the remainder and makes each row start where the one
      // above ends: a height of 79 in 4 rows gives the offsets 0, 19, 39, 59 and 79.
      const int top = client.top + 1 + height * r / rows, bottom = client.top + 1 + height * (r + 1) / rows;
      // Shorter rows are centred, as on a keyboard; the last one starts half
      // a key in and leaves the rest to the space bar.
      const bool last = r == rows - 1;
      // With a width of 240 a key is 24 wide: the 9-key row is indented by 1 * 240 / 20 = 12, and
      // the last row also by 12, where centring its 7 keys would give 36.
      const int indent =
          last ? width / (2 * kColumns) : (kColumns - static_cast<int>(keys.size())) * width / (2 * kColumns);
      int right = client.left;
      for (int k = 0; k < static_cast<int>(keys.size()); ++k) {
        const RECT cell{client.left + indent + width * k / kColumns, top,
                        client.left + indent + width * (k + 1) / kColumns, bottom};
        DrawKey(dc, cell, keys.substr(static_cast<std::size_t>(k), 1));
        right = cell.right;
      }
      // The bar starts where the last letter key ended: at width 240 it runs from 12 + 168 = 180
      // to 228, leaving half a key free at the right as at the left.
      if (last) DrawKey(dc, RECT{right, top, client.right - width / (2 * kColumns), bottom}, u"space");
    }
    SelectObject(dc, old);
    DeleteObject(font);
    EndPaint(hwnd, &ps);
  }

  static void DrawKey(HDC dc, const RECT& cell, std::u16string_view text) {
    RECT key{cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1};
    if (key.right <= key.left || key.bottom <= key.top) return;
    FillSolidRect(dc, &key, kKeyEdge);
    InflateRect(&key, -1, -1);
    FillSolidRect(dc, &key, kKey);
    DrawText(dc, text.data(), static_cast<int>(text.size()), &key,
             DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
};

PanelWindow& Handler() {
  static PanelWindow handler;
  return handler;
}

// The platform's reset destroys every window without a message.
void ForgetWindow() { g_window = nullptr; }

}  // namespace

void ShowInputPanelWindow(bool show) {
  static std::once_flag once;
  std::call_once(once, [] { core::AddResetHandler(ForgetWindow); });
  HWND hwnd = g_window.load();
  if (!show) {
    if (hwnd) ShowWindow(hwnd, SW_HIDE);
    return;
  }
  const RECT r = PanelRect();
  // IsWindow catches a handle whose window is gone. A failed creation stores null, so the next
  // show tries again.
  if (!hwnd || !IsWindow(hwnd)) {
    hwnd = core::CreateWindowWithHandler(&Handler(), WS_EX_NOACTIVATE | WS_EX_TOPMOST, nullptr, u"", WS_POPUP, r,
                                         nullptr, 0, nullptr);
    g_window = hwnd;
    if (!hwnd) return;
  } else {
    MoveWindow(hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
  }
  // Raises it again above other topmost windows, leaving place, size and activation alone.
  SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ShowWindow(hwnd, SW_SHOWNA);
}

HWND InputPanelWindow() { return g_window.load(); }

}  // namespace shell
