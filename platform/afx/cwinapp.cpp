/*
 * Keeps a pointer to the application object and drives its life: AfxWinMain calls InitInstance,
 * then Run, which pumps messages until the pump stops and ends in ExitInstance. The constructor
 * sets the pointer, so the object must exist before AfxWinMain, which otherwise returns -1.
 */
#include "afx/cwinapp.h"

namespace {

CWinApp* g_app = nullptr;

}  // namespace

CWinApp::CWinApp(LPCTSTR app_name) : m_pszAppName(app_name) {
  g_app = this;
  afx_detail::InstallHooks();
}

CWinApp::~CWinApp() {
  // A newer object may have taken over g_app, and its entry must stay.
  if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::Run() {
  int code = 0;
  while (core::PumpMessage(&code)) {
  }
  // Stored first, because the default ExitInstance returns it.
  m_exitCode = code;
  return ExitInstance();
}

int CWinApp::ExitInstance() { return m_exitCode; }

BOOL CWinApp::PreTranslateMessage(MSG*) { return FALSE; }

void CWinApp::SetRegistryKey(LPCTSTR key) { m_registryKey = key ? key : u""; }

CWinApp* AfxGetApp() { return g_app; }

CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }

HINSTANCE AfxGetInstanceHandle() { return g_app ? g_app->m_hInstance : nullptr; }

HINSTANCE AfxGetResourceHandle() { return AfxGetInstanceHandle(); }

int AfxWinMain() {
  CWinApp* app = AfxGetApp();
  if (!app) return -1;
  if (!app->InitInstance()) return app->ExitInstance();
  return app->Run();
}
