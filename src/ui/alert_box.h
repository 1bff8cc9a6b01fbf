#pragma once

// CAlertMsgDlg: the small modal box a server alert (information, warning or
// error) is shown in, over the screen the user is on. A short title band and
// a centred, word-wrapped text that is cut off at the bottom edge; no
// scrolling. It sits on the open-dialog stack as an alert, so the session
// code can find and close it.
//
// Its soft keys: "Continue " tells the parent WM_POPUP_CONFIRMED and
// "Close" WM_POPUP_DISMISSED, each carrying this box's own id in wParam;
// "Back" and Enter end the box without a word to the parent. The parent is
// whatever screen was on top and did not open the box, so it must not take
// the alert's answer for the answer to a question of its own: see
// ui/popup_answer.h.

#include "afx/cstring.h"
#include "ui/popup_answer.h"
#include "ui/stacked_dialog.h"

class CDC;

// The type picks the band's colour (0 light red, any other value light
// blue) and the placement (0 and 1 the popup rectangle, any other value
// over the whole work area).
enum AlertType {
  ALERT_TYPE_ERROR = 0,
  ALERT_TYPE_INFO = 1,
};

class CAlertMsgDlg : public CStackedDialog {
 public:
  // Height of the title band, from the box's top edge.
  static constexpr int kBandBottom = 15;

  explicit CAlertMsgDlg(CWnd* parent);
  ~CAlertMsgDlg() override;

  void SetMenuId(UINT menuId) { m_menuId = menuId; }
  void SetType(int type) { m_type = type; }
  void SetTitle(LPCTSTR title) { m_title = title ? title : u""; }
  void SetText(LPCTSTR text) { m_text = text ? text : u""; }

  UINT GetMenuId() const { return m_menuId; }
  int GetType() const { return m_type; }
  const CString& GetTitle() const { return m_title; }
  const CString& GetText() const { return m_text; }
  // The id this box's answers carry in wParam.
  PopupBoxId GetBoxId() const { return m_boxId; }

  BOOL OnInitDialog() override;
  // The box paints every pixel itself.
  afx_msg BOOL OnEraseBkgnd(CDC* dc);

  // Shared with the notice box, whose kind stands for the type.
  //
  // kOpen also brings the box to the top and shows it. kRepaint (each
  // paint, so a rotated screen moves the box) leaves the z-order alone:
  // two boxes stacked over one screen would otherwise lift each other in
  // turn and repaint each other for ever.
  enum class Placement { kOpen, kRepaint };
  static void PlaceWindow(CWnd* box, int type, Placement placement = Placement::kOpen);
  // Paints the whole box into a memory bitmap and copies it to the screen.
  static void PaintBox(CWnd* box, int type, const CString& title, const CString& text);

 protected:
  afx_msg void OnPaint();
  afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);
  afx_msg void OnBack();
  afx_msg void OnContinue();
  afx_msg void OnCloseOrExit();

  DECLARE_MESSAGE_MAP()

 private:
  void NotifyParent(UINT message);

  int m_type = ALERT_TYPE_ERROR;
  UINT m_menuId = 0;
  CString m_title;
  CString m_text;
  // The parent's window, kept from construction: the answer goes to the
  // handle, so a parent object deleted while the box was open is never
  // touched.
  HWND m_parentWindow = nullptr;
  PopupBoxId m_boxId;
};

// Shows a server alert over the parent and blocks until it is closed.
// Returns IDOK ("Continue ", "Close", Enter on those) or IDCANCEL ("Back").
INT_PTR ShowAlert(CWnd* parent, UINT menuId, LPCTSTR title, LPCTSTR text, int type);
