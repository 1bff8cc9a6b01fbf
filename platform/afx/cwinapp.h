#pragma once

// CWinApp: the application object. The program defines one (a global
// `theApp`); AfxWinMain runs InitInstance and, when it returns TRUE, the
// message loop until WM_QUIT, then ExitInstance.

#include "afx/cwnd.h"

class CWinApp {
 public:
  explicit CWinApp(LPCTSTR app_name = nullptr);
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  virtual BOOL InitInstance();
  // The main message loop; returns ExitInstance's value.
  virtual int Run();
  virtual int ExitInstance();
  // Offered every queued message after the window walk declined it.
  virtual BOOL PreTranslateMessage(MSG* msg);

  // The registry key of the settings; the phone's settings live where the
  // program writes them itself, so this only records the name.
  void SetRegistryKey(LPCTSTR key);

  CWnd* m_pMainWnd = nullptr;
  LPCTSTR m_pszAppName = nullptr;
  CString m_registryKey;
  HINSTANCE m_hInstance = nullptr;
  int m_exitCode = 0;
};

CWinApp* AfxGetApp();
// The application's main window (nullptr without an application).
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
// Runs the application object: InitInstance, Run when it returned TRUE,
// ExitInstance. Returns the exit code.
int AfxWinMain();
