#pragma once

// What the registration and forgotten-details screens share: nobody is
// logged in while they run, so each brings up its own connection to the
// gateway with the saved connection type before it sends its one request.

#include "afx/cstring.h"

class CWnd;

// How a screen's own connection came up.
enum class SelfConnect {
  kConnecting,  // TCP: WM_GATEWAY_CONNECTED or WM_GATEWAY_LOST follows
  kConnected,   // HTTP: the data connection is up, send at once
  kFailed,      // HTTP: the data connection did not come up
};

// Reads the saved connection type, makes it the session's and the
// transport's mode, points the transport's notices at `window`, then
// connects: TCP to the saved server and port, HTTP synchronously.
SelfConnect ConnectForAccountScreen(CWnd* window);

// The saved port as the C library's wide atol reads it: leading blanks, an
// optional sign, digits up to the first other character; 0 for none.
int ParseSavedPort(const CString& text);

// The "Error" box with the Back soft key.
void ShowAccountError(CWnd* parent, LPCTSTR text);
