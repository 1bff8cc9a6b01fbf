/*
 * Runs the activation screen modally and hands back its end code.
 */
#include "accounts/account_screens.h"
#include "accounts/authen_acc_dlg.h"

INT_PTR RunActivationScreen(CWnd* parent) {
  CAuthenAccDlg dialog(parent);
  return dialog.DoModal();
}
