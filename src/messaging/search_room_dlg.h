#pragma once

// CSearchRoomDlg: asks for the text to search chat rooms by and hands it to
// the rooms list, which asks for the first page of matching rooms. "Search"
// refuses an empty name; Continue on "Search" hands the text over as it is,
// also empty (the list then shows every room). "Help?" fetches help topic 1.
//
// IDOK: the text was written to the caller's string. IDCANCEL: Back.

#include "messaging/room_name_form_dlg.h"

class CSearchRoomDlg : public CRoomNameFormDlg {
 public:
  static constexpr UINT_PTR kHelpTimer = 772;
  static constexpr UINT kHelpTimeoutMs = 80000;

  explicit CSearchRoomDlg(CWnd* parent);

  // Before DoModal: the string that receives the search text.
  void SetResultText(CString* text) { m_result = text; }

 protected:
  RowRects PlaceRows(int formWidth) override;
  void RunAction(bool fromContinue) override;
  void OnOkReply(const CPacket& reply) override;

 private:
  CString* m_result = nullptr;
};
