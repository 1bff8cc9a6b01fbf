#pragma once

// CManualDialog: the wizard's Manual choice. The user types a gateway server
// and port; the client connects over TCP and pings the gateway, and a
// passed ping saves the server, the port and TCP as the connection type. On
// the first run it goes on to the welcome screen like the wizard.
//
// End codes as the wizard's: IDCANCEL after a passed test, IDOK on Back.

#include <array>

#include "afx/cdialog.h"
#include "afx/cstring.h"
#include "ui/form_item.h"

class CInputBox;
class CProgressDlg;
class CTextLabel;
class CTitleBar;

class CManualDialog : public CDialog {
 public:
  enum Item { ITEM_SERVER_LABEL = 0, ITEM_SERVER = 1, ITEM_PORT_LABEL = 2, ITEM_PORT = 3, ITEM_CONNECT = 4,
              ITEM_COUNT = 5 };
  static constexpr UINT kTitleBarId = 222;
  static constexpr UINT kUpArrowId = 223;
  static constexpr UINT kDownArrowId = 224;
  static constexpr UINT_PTR kTestTimer = 700;
  static constexpr UINT kTestTimeoutMs = 30000;

  explicit CManualDialog(CWnd* parent = nullptr);
  ~CManualDialog() override;

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;

  void TestConnection();

  // ---- For tests ----
  int GetFocusIndex() const { return m_focusIndex; }
  bool IsBusy() const { return m_busy != 0; }
  bool IsBackOnlyBar() const { return m_backOnlyBar != 0; }
  CProgressDlg* GetProgress() const { return m_progress; }
  CString GetServerText() const;
  CString GetPortText() const;
  CWnd* GetItemControl(int index) const;

 protected:
  afx_msg void OnContinue();
  afx_msg void OnBack();
  afx_msg void OnHotKey(UINT id, UINT modifiers, UINT vk);
  afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);
  afx_msg LRESULT OnFieldActivated(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnGatewayConnected(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnGatewayLost(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnPingAnswered(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnProgressCancelled(WPARAM wParam, LPARAM lParam);
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnDestroy();
  afx_msg void OnPaint();

  DECLARE_MESSAGE_MAP()

 private:
  void BuildForm();
  void SetSoftKeys(int backOnly);
  void UpdateSoftKeys();
  void ApplyFocus(int index);
  void FocusPrevious();
  void FocusNext();
  void OpenProgress();
  void CloseProgress();
  void LockEdits(bool locked);
  void StopTimer();
  void Fail(bool closeSocket);

  CProgressDlg* m_progress = nullptr;
  CInputBox* m_serverEdit = nullptr;
  CInputBox* m_portEdit = nullptr;
  CInputBox* m_connectButton = nullptr;
  CTextLabel* m_serverLabel = nullptr;
  CTextLabel* m_portLabel = nullptr;
  CTitleBar* m_titleBar = nullptr;
  CInputBox* m_upArrow = nullptr;
  CInputBox* m_downArrow = nullptr;
  RECT m_titleRect{};
  RECT m_upArrowRect{};
  RECT m_downArrowRect{};
  CString m_serverLabelText;
  CString m_portLabelText;
  int m_focusIndex = ITEM_SERVER;
  int m_busy = 0;
  int m_timer = 0;
  // A test passed and its outcome is under way (see the wizard).
  int m_passed = 0;
  int m_orientation = 0;
  std::array<FormItem, ITEM_COUNT> m_items{};
  HWND m_softKeyBar = nullptr;
  int m_backOnlyBar = 1;
};
