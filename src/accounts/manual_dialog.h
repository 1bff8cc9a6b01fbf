#pragma once

// CManualDialog: the wizard's Manual choice. The user types a gateway server
// and port; the client connects over TCP and pings the gateway, and a
// passed ping saves the server, the port and TCP as the connection type. On
// the first run it goes on to the welcome screen like the wizard.
//
// End codes as the wizard's: IDCANCEL after a passed test, IDOK on Back.

#include "accounts/connection_test_dlg.h"
#include "afx/cdialog.h"
#include "afx/cstring.h"
#include "ui/form_item.h"
#include "ui/form_screen.h"

class CInputBox;
class CProgressDlg;

class CManualDialog : public CConnectionTestDlg {
 public:
  enum Item {
    ITEM_SERVER_LABEL = 0,
    ITEM_SERVER = 1,
    ITEM_PORT_LABEL = 2,
    ITEM_PORT = 3,
    ITEM_CONNECT = 4,
    ITEM_COUNT = 5
  };
  static constexpr UINT kTitleBarId = 222;
  static constexpr UINT kUpArrowId = 223;
  static constexpr UINT kDownArrowId = 224;
  static constexpr UINT_PTR kTestTimer = 700;

  explicit CManualDialog(CWnd* parent = nullptr);
  ~CManualDialog() override;

  BOOL OnInitDialog() override;

  void TestConnection();

  // ---- For tests ----
  bool IsBackOnlyBar() const { return m_form.IsPlainBar(); }
  CString GetServerText() const;
  CString GetPortText() const;

 protected:
  // Enter, Continue or a tap on Connect tests.
  void ActOnRow(int row, ActedBy by) override;
  void OnBack() override;
  void SaveTestedConnection() override;

  DECLARE_MESSAGE_MAP()

 private:
  void BuildForm();
  CString EditText(int index) const;
};
