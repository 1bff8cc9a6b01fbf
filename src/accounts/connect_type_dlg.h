#pragma once

// CConnectTypeDlg: the connection-type wizard. The user picks how the client
// reaches the gateway -- TCP, HTTP, or TCP to a server typed in by hand --
// and the choice is proved with a ping before it is saved. On the first run
// a passed test goes on to the welcome screen (Login or Registration);
// later, from the login screen's Connection Type button, the wizard simply
// ends.
//
// End codes: IDCANCEL means a connection type was tested and saved; IDOK
// (Back) means nothing was changed.

#include "accounts/connection_test_dlg.h"
#include "afx/cdialog.h"
#include "afx/crect.h"
#include "afx/cstring.h"
#include "gdi/gdi_types.h"
#include "ui/form_item.h"
#include "ui/form_screen.h"

class CStringList;
class CProgressDlg;
class CTextLabel;

class CConnectTypeDlg : public CConnectionTestDlg {
 public:
  enum Item { ITEM_TCP = 0, ITEM_HTTP = 1, ITEM_MANUAL = 2, ITEM_COUNT = 3 };
  static constexpr UINT kTitleBarId = 219;
  static constexpr UINT kUpArrowId = 220;
  static constexpr UINT kDownArrowId = 221;
  // The test timer: a test that gets no answer within it has failed.
  static constexpr UINT_PTR kTestTimer = 800;

  explicit CConnectTypeDlg(CWnd* parent = nullptr);
  ~CConnectTypeDlg() override;

  BOOL OnInitDialog() override;
  // The background is painted whole in OnPaint.
  afx_msg BOOL OnEraseBkgnd(CDC* dc);

  void TestTcpConnection();
  void TestHttpConnection();
  void OpenManualDialog();

  // ---- For tests ----
  UINT GetMenuId() const { return m_menuId; }
  CTextLabel* GetIntroLabel() const { return m_introLabel; }
  // Where the artwork is drawn (empty without the bitmap).
  CRect GetArtRect();

 protected:
  afx_msg void OnExit();
  afx_msg void OnContinueFirstRun();
  afx_msg void OnContinue();
  void OnBack() override;
  afx_msg void OnBackKey();
  afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);
  afx_msg LRESULT OnFieldActivated(WPARAM wParam, LPARAM lParam);
  void OnPaint() override;
  void SaveTestedConnection() override;
  void EndAfterWelcome() override;

  DECLARE_MESSAGE_MAP()

 private:
  void BuildForm();
  // Wraps the explanation for the screen's width into m_introRect.
  void WrapIntro(CStringList* lines);
  // Where button `index` goes, below the explanation.
  RECT ButtonRect(int index) const;
  // The button's row under the explanation, written into its form row.
  RECT PlaceButton(int index);
  void Relayout();
  void RunSelected();

  CTextLabel* m_introLabel = nullptr;
  RECT m_introRect{};
  HBITMAP m_background = nullptr;
  UINT m_menuId = 0;
  int m_orientation = -1;
};
