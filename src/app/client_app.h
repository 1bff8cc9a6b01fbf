#pragma once

// CClientApp: the application object. InitInstance runs the main dialog
// modally for the whole life of the program and returns FALSE when it ends,
// which ends the application.

#include "afx/cwinapp.h"

class CClientApp : public CWinApp {
 public:
  CClientApp();
  ~CClientApp() override;

  BOOL InitInstance() override;
};
