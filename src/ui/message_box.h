#pragma once

// The client's message box and its shortcuts. Every error, notice and
// question goes through it; in its fourth style it is the About box. All
// of these block until the box is closed. The choice reaches the caller
// twice: as WM_POPUP_CONFIRMED or WM_POPUP_DISMISSED sent to the parent
// while the box is still open, and as the modal result.
//
// Both messages carry the box's id in wParam. A window that acts on them
// gives its box an id of its own (the last argument, from PopupQuestion)
// and acts only on messages with that id, so an alert shown over it by the
// gateway is never taken for its own question (ui/popup_answer.h). Without
// an id the box gets a fresh one that nobody else knows.

#include "core/win_types.h"
#include "net/send_result.h"
#include "ui/popup_answer.h"

class CWnd;

enum MessageBoxStyle {
  MESSAGE_BOX_ERROR = 0,  // light-red title band, popup with shadow, centred text
  MESSAGE_BOX_INFO = 1,   // light-blue title band, popup with shadow, centred text
  MESSAGE_BOX_FULL = 2,   // light-blue band, plain frame over the work area, left text
  MESSAGE_BOX_ABOUT = 3,  // as MESSAGE_BOX_FULL, with the About text
};

INT_PTR ShowMessageBox(CWnd* parent, LPCTSTR title, LPCTSTR text, int style, UINT menuId, PopupBoxId boxId = 0);
INT_PTR ShowInfoBox(CWnd* parent, UINT menuId, LPCTSTR title, LPCTSTR text, PopupBoxId boxId = 0);
INT_PTR ShowErrorBox(CWnd* parent, UINT menuId, LPCTSTR title, LPCTSTR text, PopupBoxId boxId = 0);
// An information box; 1 when it ended with IDOK (Continue, Ok, Close,
// Exit), else 0.
int AskConfirmation(CWnd* parent, UINT menuId, LPCTSTR title, LPCTSTR text, PopupBoxId boxId = 0);
// "About zintu" with the version from the settings and the service's sites.
INT_PTR ShowAboutBox(CWnd* parent);
// "Error" boxes with the Back soft key: the connection failed, or the
// gateway ended the session.
INT_PTR ShowConnectionError(CWnd* parent);
INT_PTR ShowConnectionLost(CWnd* parent);
// Why a request was not queued: the connection error for no connection,
// else an "Error" box naming the reason (too large to send, incomplete).
INT_PTR ShowSendError(CWnd* parent, SendResult result);
