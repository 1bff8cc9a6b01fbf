/*
 * Fills the shared room name form with the search wording, ids and layout, and ends it with the
 * typed text. The action is purely local: the text goes into the caller's string and the dialog
 * closes, so only the help row sends a request.
 */
#include "messaging/search_room_dlg.h"

#include "net/packet_types.h"
#include "res/resource_ids.h"

namespace {

CRoomNameFormDlg::Setup SearchSetup() {
  CRoomNameFormDlg::Setup s;
  s.titleId = IDS_SEARCH_ROOM;
  s.titleBarId = 550;
  s.labelId = IDS_ROOM_NAME;
  s.actionId = IDS_SEARCH;
  s.ids[CRoomNameFormDlg::ITEM_LABEL] = -1;
  s.ids[CRoomNameFormDlg::ITEM_NAME] = 553;
  s.ids[CRoomNameFormDlg::ITEM_ACTION] = 551;
  s.ids[CRoomNameFormDlg::ITEM_HELP] = 552;
  s.upArrowId = 554;
  s.downArrowId = 555;
  s.helpTopic = HELP_TOPIC_ROOM_SEARCH;
  s.timerId = CSearchRoomDlg::kHelpTimer;
  s.timeoutMs = CSearchRoomDlg::kHelpTimeoutMs;
  s.keys = KeyFilter::kFormKeys;
  return s;
}

}  // namespace

CSearchRoomDlg::CSearchRoomDlg(CWnd* parent) : CRoomNameFormDlg(IDD_SEARCH_ROOM, parent, SearchSetup()) {}

CRoomNameFormDlg::RowRects CSearchRoomDlg::PlaceRows(int w) {
  return {RECT{5, 20, w, 37}, RECT{4, 40, w, 64}, RECT{6, 69, 50, 87}, RECT{6, 92, 44, 110}};
}

void CSearchRoomDlg::RunAction(bool fromContinue) {
  const CString text = GetNameText();
  if (text.IsEmpty() && !fromContinue) {
    ShowError(u"Room Name is required");
    return;
  }
  // Written before OnOK closes the dialog; without a result string the text is simply discarded.
  if (m_result) *m_result = text;
  OnOK();
}

// The search form sends no request that PKT_OK answers.
void CSearchRoomDlg::OnOkReply(const CPacket&) {}
