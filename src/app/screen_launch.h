#pragma once

// How the main dialog starts the two screens a run begins with. Each lives
// in its own file, so the screen's own code can take its place.

#include "core/win_types.h"

class CMainDlg;

// The login screen, modal over the main dialog; the whole session runs
// inside it. Returns its end code.
INT_PTR RunLoginDialog(CMainDlg* mainDlg);
// The connection-type wizard of the first run, modal over the main dialog.
// IDCANCEL ends the application.
INT_PTR RunConnectTypeWizard(CMainDlg* mainDlg);
