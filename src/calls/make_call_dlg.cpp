#include "calls/make_call_dlg.h"

#include "afx/cdc.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "session/session.h"
#include "shell/menu_bar.h"
#include "ui/app_messages.h"
#include "ui/form_keys.h"
#include "ui/form_layout.h"
#include "ui/input_box.h"
#include "ui/screen_metrics.h"
#include "ui/text_label.h"
#include "ui/title_bar.h"

BEGIN_MESSAGE_MAP(MakeCallDlg, CFormDialog)
ON_MESSAGE(WM_POPUP_CONFIRMED, &MakeCallDlg::OnPopupConfirmed)
END_MESSAGE_MAP()

MakeCallDlg::MakeCallDlg(CWnd* parent) : CFormDialog(IDD_MAKE_CALL, parent) {}

MakeCallDlg::~MakeCallDlg() = default;

void MakeCallDlg::SetDestination(LPCTSTR destination) {
  m_presetDestination = destination ? CString(destination) : CString();
  if (m_presetDestination.GetLength() > kMaxDestination)
    m_presetDestination = m_presetDestination.Left(kMaxDestination);
}

BOOL MakeCallDlg::OnInitDialog() {
  CFormDialog::OnInitDialog();
  CreateForm();
  return TRUE;
}

void MakeCallDlg::CreateForm() {
  m_form.CreateTitle(res::LoadStringResource(IDS_MAKE_CALL), static_cast<int>(kTitleBarId));
  m_form.CreateArrows(kUpArrowId, kDownArrowId);

  // The own mobile number is the usual origin.
  CSession* session = GetSession();
  const CString ownNumber = session ? session->Account().mobileNumber : CString();
  m_form.AddRowsTopDown({
      LabelRow(Across(5), res::LoadStringResource(IDS_DESTINATION_NUMBER)),
      EditRow(kDestinationEditId, Across(4), m_presetDestination, INPUT_NUMBER, Caret::kHere),
      LabelRow(Across(5), res::LoadStringResource(IDS_ORIGIN_NUMBER)),
      EditRow(kOriginEditId, Across(4), ownNumber, INPUT_NUMBER),
      ButtonRow(kCallNowId, Across(6, 62), res::LoadStringResource(IDS_CALL_NOW)),
      ButtonRow(kHelpId, Across(6, 44), res::LoadStringResource(IDS_HELP)),
  });

  m_form.UpdateArrows();
  m_form.SetLockedWhileBusy({ITEM_DESTINATION, ITEM_ORIGIN});
  m_form.SetActsAt([](int index) { return index == ITEM_CALL_NOW || index == ITEM_HELP; });
  m_form.StartFocus(ITEM_DESTINATION);
  m_form.SetSoftKeyMenus(IDR_MENU_BACK, IDR_MENU_BACK_CONTINUE);
}

CInputBox* MakeCallDlg::Edit(int index) const { return static_cast<CInputBox*>(m_form.RowControl(index)); }

CString MakeCallDlg::GetDestinationText() const {
  CInputBox* box = Edit(ITEM_DESTINATION);
  return box ? box->GetText() : CString();
}

CString MakeCallDlg::GetOriginText() const {
  CInputBox* box = Edit(ITEM_ORIGIN);
  return box ? box->GetText() : CString();
}

// ---- Keys and commands ------------------------------------------------------------------------

void MakeCallDlg::ActOnRow(int row, ActedBy) {
  if (row == ITEM_HELP) {
    m_callBack.RequestHelp();
  } else if (row == ITEM_CALL_NOW) {
    m_callBack.Start(GetDestinationText(), GetOriginText());
  }
}

// ---- The call-back ------------------------------------------------------------------------------

LRESULT MakeCallDlg::OnPopupConfirmed(WPARAM wParam, LPARAM) {
  m_callBack.OnPopupConfirmed(wParam);
  return 0;
}

LRESULT MakeCallDlg::OnPacketArrived(WPARAM wParam, LPARAM lParam) {
  m_callBack.OnPacketArrived(wParam, lParam);
  return 0;
}

void MakeCallDlg::ProgressCancelled() { m_callBack.OnProgressCancelled(); }

bool MakeCallDlg::TimerElapsed(UINT_PTR id) { return m_callBack.OnTimer(id); }
