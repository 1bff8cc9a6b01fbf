#pragma once

// How the login screen starts the screens it opens, so the login screen
// does not depend on the screens' classes.
//
// End codes follow the screens' own convention: the account screens
// (registration, forgotten details, connection type) end with IDCANCEL when
// they succeeded; the IM gateway account setup ends with IDCANCEL when the
// user gave up, and with IDOK once the account is stored on the gateway.
// Every one of them is on the open-dialog stack while it runs, so a lost
// session closes it with IDCANCEL.

#include "core/message.h"  // IDOK, IDCANCEL
#include "core/win_types.h"

class CWnd;

// The registration screen (IDCANCEL: registered, the settings hold the new
// account).
INT_PTR RunRegisterScreen(CWnd* parent);
// The forgotten-details screen (IDCANCEL: the details were sent).
INT_PTR RunForgotDetailsScreen(CWnd* parent);
// The connection-type wizard opened from the login screen (IDCANCEL: tested
// and saved).
INT_PTR RunConnectTypeScreen(CWnd* parent);
// The account activation screen; its end code is not looked at.
INT_PTR RunActivationScreen(CWnd* parent);
// The IM gateway account setup for one gateway, by its name's string id
// (IDS_GATEWAY_MSN ... IDS_GATEWAY_AIM).
INT_PTR RunImSetupScreen(CWnd* parent, UINT imStringId);
// The contact list screen; the session runs inside it. It returns when the
// session ends.
INT_PTR RunContactsScreen(CWnd* parent);
// The IM gateways popup ("IMs") and, from it, each gateway's actions (sign
// in, sign out, set up, remove). IDOK: a sign-in succeeded; IDCANCEL: Back.
INT_PTR RunImGatewayChooser(CWnd* parent);
