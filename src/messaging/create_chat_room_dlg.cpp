/*
 * Feeds the shared room-name form with its texts, ids, timings and row positions, and turns the
 * form's action into a PKT_CREATE_ROOM request whose OK reply ends the dialog with IDOK.
 */
#include "messaging/create_chat_room_dlg.h"

#include "net/packet_types.h"
#include "net/transport.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "ui/text_utils.h"

namespace {

CRoomNameFormDlg::Setup CreateSetup() {
  CRoomNameFormDlg::Setup s;
  s.titleId = IDS_CREATE_ROOM;
  s.titleBarId = -1;
  s.labelId = IDS_NEW_ROOM_NAME;
  s.actionId = IDS_CREATE;
  for (int i = 0; i < CRoomNameFormDlg::ITEM_COUNT; ++i) s.ids[i] = i;
  s.upArrowId = 100;
  s.downArrowId = 101;
  s.helpTopic = HELP_TOPIC_ROOM_CREATE;
  s.timerId = CCreateChatRoomDlg::kReplyTimer;
  s.timeoutMs = CCreateChatRoomDlg::kReplyTimeoutMs;
  s.keys = KeyFilter::kEveryMessage;
  return s;
}

}  // namespace

CCreateChatRoomDlg::CCreateChatRoomDlg(CWnd* parent) : CRoomNameFormDlg(IDD_CREATE_ROOM, parent, CreateSetup()) {}

// Each row is placed from the measured label, so a taller label pushes the rest down: with
// label.bottom at 40 the next row spans 43 to 67 and the last two 72 to 90 and 95 to 113.
CRoomNameFormDlg::RowRects CCreateChatRoomDlg::PlaceRows(int w) {
  const RECT label = MeasureToolkitLabel(this, res::LoadStringResource(IDS_NEW_ROOM_NAME), 4, 20, w);
  const int y1 = label.bottom + 3;
  const int y2 = y1 + 29;
  return {label, RECT{5, y1, w, y1 + 24}, RECT{4, y2, 50, y2 + 18}, RECT{4, y2 + 23, 50, y2 + 41}};
}

void CCreateChatRoomDlg::RunAction(bool) {
  const CString name = GetNameText();
  if (name.IsEmpty()) {
    ShowError(u"New room name is required");
    return;
  }
  SendRequest(u"Processing ...", [&](CTransport& t) { return t.SendStringPacket(m_hWnd, PKT_CREATE_ROOM, name); });
}

void CCreateChatRoomDlg::OnOkReply(const CPacket&) { OnOK(); }
