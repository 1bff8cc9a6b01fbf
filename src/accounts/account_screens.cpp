#include "accounts/account_screens.h"

#include "accounts/authen_acc_dlg.h"
#include "accounts/connect_type_dlg.h"
#include "accounts/forgot_detail_dlg.h"
#include "accounts/msn_setup_dlg.h"
#include "accounts/other_im_dlg.h"
#include "accounts/register_dialog.h"
#include "contacts/contacts_dlg.h"

// The registration screen from the login screen's Register button or the
// welcome screen's Registration button. It is not on the open-dialog
// stack: it holds no session.
INT_PTR RunRegisterScreen(CWnd* parent) {
  CRegisterDialog dialog(parent);
  return dialog.DoModal();
}

// The forgotten-details screen from the login screen's Forgot Details
// button. It is not on the open-dialog stack: it holds no session.
INT_PTR RunForgotDetailsScreen(CWnd* parent) {
  CForgotDetailDlg dialog(parent);
  return dialog.DoModal();
}

// The connection-type wizard from the login screen's Connection Type
// button. It is not on the open-dialog stack: it holds no session.
INT_PTR RunConnectTypeScreen(CWnd* parent) {
  CConnectTypeDlg wizard(parent);
  return wizard.DoModal();
}

INT_PTR RunActivationScreen(CWnd* parent) {
  CAuthenAccDlg dialog(parent);
  return dialog.DoModal();
}

// IDOK: the gateway stored the account. IDCANCEL: Back, or the screen was
// closed with a lost session; the login sequence tells these apart by
// looking at the session before it reads IDCANCEL as the user's choice.
INT_PTR RunImSetupScreen(CWnd* parent, UINT imStringId) {
  CMSNSetupDlg dialog(parent);
  dialog.SetIm(imStringId);
  return dialog.DoModal();
}

// The IM gateway chooser ("IMs"), from the contact menu's "Other IM".
INT_PTR RunImGatewayChooser(CWnd* parent) {
  COtherIMDlg dialog(parent);
  return dialog.DoModal();
}

// The contact list screen, modal over the login screen; the session runs
// inside it until the user logs out or the session is lost.
INT_PTR RunContactsScreen(CWnd* parent) {
  CContactsDlg screen(parent);
  return screen.DoModal();
}
