/*
 * Lists the IM gateways and opens the chosen one's actions as a modal dialog. A row number is also
 * the gateway's index, so the rows must keep that order.
 */
#include "accounts/other_im_dlg.h"

#include <vector>

#include "accounts/im_gateway.h"
#include "accounts/sign_im_dlg.h"
#include "res/resource_ids.h"
#include "res/resources.h"

COtherIMDlg::COtherIMDlg(CWnd* parent) : CImPopupDlg(IDD_OTHER_IM, parent) {
  std::vector<CString> rows;
  for (int i = 0; i < kImGatewayCount; ++i) rows.emplace_back(ImGatewayAt(i).name);
  List().SetRows(std::move(rows));
}

void COtherIMDlg::RunSelected() {
  CSignIMDlg actions(this);
  actions.SetIm(ImGatewayAt(GetSelection()).stringId);
  const INT_PTR result = actions.DoModal();
  // This window may be gone once the modal loop returns, leaving nothing to reselect or redraw.
  if (!m_hWnd) return;
  List().SetSelection(0);
  ImPopupList::PlaceWindow(*this);
  Invalidate(FALSE);
  // A lost session closes every screen with IDCANCEL, and this one with it.
  if (result == IDCANCEL) OnOK();
}

CString COtherIMDlg::Title() const { return res::LoadStringResource(IDS_IMS); }
