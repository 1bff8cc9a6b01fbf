#include "app/packet_dispatcher.h"

#include <utility>

#include "afx/ccritical_section.h"
#include "app/main_dlg.h"
#include "net/contact_decoders.h"
#include "net/packet.h"
#include "net/packet_types.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "store/contact.h"
#include "store/debug_log.h"
#include "store/network_codes.h"
#include "store/settings_store.h"
#include "store/system_state.h"
#include "ui/alert_box.h"
#include "ui/app_messages.h"
#include "ui/notice_box.h"

namespace {

// Server alert levels.
constexpr int kAlertInfo = 1;
constexpr int kAlertWarning = 2;
constexpr int kAlertError = 3;

// PKT_IM_STATUS: the gateway's session on that network has ended.
constexpr int kImSessionEnded = 2;

// The gateway's name for a network code, shown as the notice's title.
const char16_t* ImNetworkTitle(int network) {
  switch (network) {
    case NET_MSN:
      return u"MSN";
    case NET_AIM:
      return u"AIM";
    case NET_YAHOO:
      return u"Yahoo!";
    case NET_GTALK:
      return u"GTALK";
    default:
      return u"";
  }
}

bool IsImNetwork(int network) {
  return network == NET_MSN || network == NET_AIM || network == NET_YAHOO || network == NET_GTALK;
}

}  // namespace

CPacketDispatcher::CPacketDispatcher(CMainDlg& main) : m_main(main) {
  m_voip.GetActiveCallCount = [] { return ReadActiveCallCount(); };
}

CSession& CPacketDispatcher::Session() { return m_main.Session(); }

void CPacketDispatcher::ResetSession() { m_waitingBoxes.clear(); }

bool CPacketDispatcher::TakesType(short type) {
  switch (type) {
    case PKT_ERROR:
    case PKT_OK:
    case PKT_ALERT:
    case PKT_IM_STATUS:
    case PKT_SESSION_ENDED:
    case PKT_GROUP:
    case PKT_CONTACT:
    case PKT_PRESENCE:
    case PKT_CONTACT_REQUEST:
    case PKT_MESSAGE:
    case PKT_GROUP_CHAT_OPENED:
    case PKT_FILE_RECEIVED:
    case PKT_VOIP_INCOMING:
    case PKT_MENU_ENTRY:
    case PKT_EMOTICON_LIST:
      return true;
    default:
      return false;
  }
}

LRESULT CPacketDispatcher::OnPacketArrived(WPARAM wParam, LPARAM lParam) {
  const short type = static_cast<short>(wParam);
  const short id = static_cast<short>(LOWORD(lParam));

  switch (type) {
    case PKT_ERROR:
      OnError(id, lParam);
      break;
    case PKT_OK:
      OnOk(id, lParam);
      break;
    case PKT_ALERT:
      OnAlert(id);
      break;
    case PKT_IM_STATUS:
      OnImStatus(id);
      break;
    case PKT_SESSION_ENDED:
      OnSessionEnded(id);
      break;
    case PKT_GROUP:
      OnGroup(id);
      break;
    case PKT_CONTACT:
      OnContact(id, lParam);
      break;
    case PKT_PRESENCE:
      OnPresence(id, wParam, lParam);
      break;
    case PKT_CONTACT_REQUEST:
      OnContactRequest(id);
      break;
    case PKT_MESSAGE:
    case PKT_GROUP_CHAT_OPENED:
      OnChatTraffic(type, id, wParam, lParam);
      break;
    case PKT_FILE_RECEIVED:
      OnFileReceived(id);
      break;
    case PKT_VOIP_INCOMING:
      OnVoipIncoming(id);
      break;
    case PKT_MENU_ENTRY:
      OnMenuEntry(id);
      break;
    case PKT_EMOTICON_LIST:
      OnEmoticonList(id);
      break;
    default:
      // Left in the incoming queue, which ages it out.
      break;
  }
  return 0;
}

std::vector<CPacket> CPacketDispatcher::TakeRows(short type, short id) {
  std::vector<CPacket> rows;
  Session().Transport().TakePackets(m_main.GetSafeHwnd(), type, id, rows);
  return rows;
}

HWND CPacketDispatcher::ContactsScreen() const {
  HWND contacts = m_main.Session().ContactsWindow();
  return contacts && ::IsWindow(contacts) ? contacts : nullptr;
}

void CPacketDispatcher::Forward(HWND target, WPARAM wParam, LPARAM lParam) const {
  ::SendMessage(target, WM_PACKET_ARRIVED, wParam, lParam);
}

// ---- Replies whose wait has ended -----------------------------------------------

// The VoIP engine takes the replies to its own requests; any other is dropped.
void CPacketDispatcher::OnError(short id, LPARAM lParam) {
  if (m_voip.OnGatewayReply && m_voip.OnGatewayReply(PKT_ERROR, lParam)) return;
  TakeRows(PKT_ERROR, id);
}

void CPacketDispatcher::OnOk(short id, LPARAM lParam) {
  if (m_voip.OnGatewayReply && m_voip.OnGatewayReply(PKT_OK, lParam)) return;
  TakeRows(PKT_OK, id);
}

// ---- Alerts and notices -------------------------------------------------------------

void CPacketDispatcher::OnAlert(short id) {
  const std::vector<CPacket> rows = TakeRows(PKT_ALERT, id);
  if (rows.empty()) return;
  const Decoded<AlertRecord> alert = DecodeAlert(rows.front());
  if (!alert) return LogRefusal(PKT_ALERT, alert.Refusal());
  WaitingBox box;
  box.kind = BoxKind::kAlert;
  box.level = alert->level;
  box.text = alert->text;
  if (box.level < kAlertInfo || box.level > kAlertError) return;  // other levels show nothing
  QueueBox(std::move(box));
}

void CPacketDispatcher::OnImStatus(short id) {
  const std::vector<CPacket> rows = TakeRows(PKT_IM_STATUS, id);
  if (rows.empty()) return;
  const Decoded<ImStatusRecord> status = DecodeImStatus(rows.front());
  if (!status) return LogRefusal(PKT_IM_STATUS, status.Refusal());
  const int network = status->network;
  if (status->status != kImSessionEnded) return;
  // Only the four gateways have sessions of their own; a code for the
  // service's own network (or an unknown one) must not empty the store.
  if (IsImNetwork(network)) {
    Session().Contacts().RemoveNetwork(network);
    Session().MarkContactListChanged();
  }
  WaitingBox box;
  box.kind = BoxKind::kNotice;
  box.title = ImNetworkTitle(network);
  box.text = status->reason;
  QueueBox(std::move(box));
}

void CPacketDispatcher::QueueBox(WaitingBox box) {
  if (m_waitingBoxes.size() >= kMaxWaitingBoxes) return;
  m_waitingBoxes.push_back(std::move(box));
  if (m_showingBox) return;  // the loop below, further out, shows it next
  ShowWaitingBoxes();
}

void CPacketDispatcher::ShowWaitingBoxes() {
  m_showingBox = true;
  // The screens under the boxes are told to activate again once the last
  // box is closed: told while a later box is open, a screen would take the
  // focus (and the keys) from that box.
  std::vector<HWND> owners;
  while (!m_waitingBoxes.empty()) {
    const WaitingBox box = std::move(m_waitingBoxes.front());
    m_waitingBoxes.pop_front();
    // The owner is chosen when the box is shown: the screen in front may
    // have changed while an earlier box was open.
    CWnd* owner = m_main.GetTopDialog();
    if (!owner) continue;
    const HWND ownerWindow = owner->GetSafeHwnd();
    if (box.kind == BoxKind::kAlert) {
      switch (box.level) {
        case kAlertInfo:
          ShowAlert(owner, IDR_MENU_CONTINUE, u"Info", box.text, ALERT_TYPE_INFO);
          break;
        case kAlertWarning:
          ShowAlert(owner, IDR_MENU_CLOSE, res::LoadStringResource(IDS_WARNING), box.text, ALERT_TYPE_ERROR);
          break;
        default:
          ShowAlert(owner, IDR_MENU_BACK, u"Error", box.text, ALERT_TYPE_ERROR);
          break;
      }
    } else {
      ShowNoticeBox(owner, box.title, box.text, 0);
    }
    std::erase(owners, ownerWindow);
    owners.push_back(ownerWindow);
  }
  m_showingBox = false;
  // To the handles: an owner may have closed while a box was open, and
  // posting to a window that is gone does nothing.
  for (HWND ownerWindow : owners) ::PostMessage(ownerWindow, WM_ACTIVATE, WA_ACTIVE, 0);
}

// ---- Session ------------------------------------------------------------------------

void CPacketDispatcher::OnSessionEnded(short id) {
  // Acts only on a packet that is really there, so a repeated or stale
  // notification cannot end a new session.
  if (TakeRows(PKT_SESSION_ENDED, id).empty()) return;
  m_main.OnSessionEnded();
}

// ---- Contact list ---------------------------------------------------------------------

void CPacketDispatcher::OnGroup(short id) {
  for (const CPacket& row : TakeRows(PKT_GROUP, id)) {
    const Decoded<GroupRecord> group = DecodeGroup(row);
    if (!group) {
      LogRefusal(PKT_GROUP, group.Refusal());
      continue;
    }
    if (!Session().Contacts().ApplyGroup(group->ToHeader())) continue;
    if (HWND contacts = ContactsScreen()) {
      ::SendMessage(contacts, WM_GROUP_ADDED, static_cast<WPARAM>(group->groupId), 0);
    }
  }
}

void CPacketDispatcher::OnContact(short id, LPARAM lParam) {
  for (const CPacket& row : TakeRows(PKT_CONTACT, id)) {
    const Decoded<ContactRecord> record = DecodeContact(row);
    if (!record) {
      LogRefusal(PKT_CONTACT, record.Refusal());
      continue;
    }
    const int contactId = record->id;
    CContactStore& store = Session().Contacts();
    CContact known;
    if (store.FindById(contactId, &known)) {
      record->UpdateIdentitiesIn(store);
      // The open contact list redraws the node (found by its id, so a new
      // name leaves no old node behind).
      if (HWND contacts = ContactsScreen())
        ::SendMessage(contacts, WM_CONTACT_UPDATED, static_cast<WPARAM>(contactId), lParam);
      continue;
    }
    store.Insert(record->ToContact());
    if (HWND contacts = ContactsScreen()) {
      if (ReadShowOffline()) ::SendMessage(contacts, WM_CONTACT_UPDATED, static_cast<WPARAM>(contactId), lParam);
    }
  }
}

void CPacketDispatcher::OnPresence(short id, WPARAM wParam, LPARAM lParam) {
  // The contact list screen applies presence itself and redraws.
  if (HWND contacts = ContactsScreen()) {
    Forward(contacts, wParam, lParam);
    return;
  }
  for (const CPacket& row : TakeRows(PKT_PRESENCE, id)) {
    const Decoded<PresenceRecord> presence = DecodePresence(row);
    if (presence) {
      presence->ApplyTo(Session().Contacts());
    } else {
      LogRefusal(PKT_PRESENCE, presence.Refusal());
    }
  }
}

// ---- Chat traffic -----------------------------------------------------------------------

void CPacketDispatcher::OnChatTraffic(short type, short id, WPARAM wParam, LPARAM lParam) {
  if (HWND contacts = ContactsScreen()) {
    Forward(contacts, wParam, lParam);
    return;
  }
  // No screen to show it yet (the contact list is still coming down): the
  // rows are kept for the screen rather than left to age out unseen, and
  // taken now so that a flood of them cannot fill the incoming queue in
  // front of the contact list's replies.
  Session().HeldChat().Keep(TakeRows(type, id));
}

// ---- Queues the contact list screen empties from its timer -------------------------------

void CPacketDispatcher::OnContactRequest(short id) {
  for (const CPacket& row : TakeRows(PKT_CONTACT_REQUEST, id)) {
    const Decoded<ContactRequestRecord> request = DecodeContactRequest(row);
    if (!request) {
      LogRefusal(PKT_CONTACT_REQUEST, request.Refusal());
    } else if (!Session().ContactRequests().Push({request->requester, request->profileUrl})) {
      WriteBugLog("contact request dropped: too many waiting");
    }
  }
}

void CPacketDispatcher::OnFileReceived(short id) {
  for (const CPacket& row : TakeRows(PKT_FILE_RECEIVED, id)) {
    const Decoded<FileReceivedRecord> file = DecodeFileReceived(row);
    if (!file) {
      LogRefusal(PKT_FILE_RECEIVED, file.Refusal());
    } else if (!Session().ReceivedFiles().Push({file->prompt, file->address})) {
      WriteBugLog("received file dropped: too many waiting");
    }
  }
}

// ---- VoIP -------------------------------------------------------------------------------

void CPacketDispatcher::OnVoipIncoming(short id) {
  // Without an engine, Wi-Fi, during a phone call or while a call window is
  // up the offer is not taken; it ages out.
  if (!m_voip.OnIncomingOffer) return;
  if (!Session().WifiPresent()) return;
  if (m_voip.GetActiveCallCount && m_voip.GetActiveCallCount() != 0) return;
  if (m_voip.CallWindowOpen && m_voip.CallWindowOpen()) return;

  const std::vector<CPacket> rows = TakeRows(PKT_VOIP_INCOMING, id);
  if (rows.empty()) return;
  const Decoded<IncomingVoipCall> offer = DecodeVoipOffer(rows.front());
  if (!offer) return LogRefusal(PKT_VOIP_INCOMING, offer.Refusal());
  m_voip.OnIncomingOffer(*offer);
}

// ---- Menus and emoticons ---------------------------------------------------------------------

void CPacketDispatcher::OnMenuEntry(short id) {
  for (const CPacket& row : TakeRows(PKT_MENU_ENTRY, id)) {
    const Decoded<ServerMenuEntry> entry = DecodeMenuEntry(row);
    if (entry) {
      Session().AddServerMenuEntry(*entry);
    } else {
      LogRefusal(PKT_MENU_ENTRY, entry.Refusal());
    }
  }
}

void CPacketDispatcher::OnEmoticonList(short id) {
  const std::vector<CPacket> rows = TakeRows(PKT_EMOTICON_LIST, id);
  if (rows.empty()) return;
  const Decoded<EmoticonListRecord> lists = DecodeEmoticonList(rows.front());
  if (!lists) return LogRefusal(PKT_EMOTICON_LIST, lists.Refusal());
  // The store stores the lists and rebuilds its tables only when the
  // hot-key list changed, and it refuses every code that could name
  // anything but its own value in the alias key or a file outside the
  // picture cache.
  Session().Emoticons().ApplyEmoticonList(lists->hotKeys, lists->alternateHotKeys);
}
