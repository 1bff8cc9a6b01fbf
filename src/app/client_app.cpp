#include "app/client_app.h"

#include <cstdio>

#include "app/main_dlg.h"
#include "inet/winsock.h"
#include "res/resource_ids.h"
#include "res/resources.h"

CClientApp::CClientApp() : CWinApp(u"zintu") {}

CClientApp::~CClientApp() = default;

BOOL CClientApp::InitInstance() {
  winsock::WSADATA data{};
  if (winsock::WSAStartup(0x0202, &data) != 0) {
    // Nothing can be shown without the network layer's windows; say why
    // the program ends.
    const CString text = res::LoadStringResource(IDS_NO_SOCKETS);
    std::fprintf(stderr, "%s\n", text.ToUtf8().c_str());
    return FALSE;
  }
  // The class library's profile key; the program's own settings live
  // under their own key.
  SetRegistryKey(u"Local AppWizard-Generated Applications");

  {
    CMainDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
  }
  winsock::WSACleanup();
  return FALSE;
}
