/*
 * Runs the gateway chooser modally and hands back its end code.
 */
#include "accounts/account_screens.h"
#include "accounts/other_im_dlg.h"

INT_PTR RunImGatewayChooser(CWnd* parent) {
  COtherIMDlg dialog(parent);
  return dialog.DoModal();
}
