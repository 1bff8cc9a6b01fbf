#pragma once

// CCreateChatRoomDlg: asks for a new room's name and creates the room at
// the gateway (PKT_CREATE_ROOM). An empty name is refused before anything
// is sent; a name the gateway refuses shows its reason and the form stays
// for another name. "Help?" fetches help topic 2.
//
// IDOK: the gateway confirmed the new room. IDCANCEL: Back.

#include "messaging/room_name_form_dlg.h"

class CCreateChatRoomDlg : public CRoomNameFormDlg {
 public:
  static constexpr UINT_PTR kReplyTimer = 764;
  static constexpr UINT kReplyTimeoutMs = 100000;

  explicit CCreateChatRoomDlg(CWnd* parent);

 protected:
  RowRects PlaceRows(int formWidth) override;
  void RunAction(bool fromContinue) override;
  void OnOkReply(const CPacket& reply) override;
};
