#pragma once

// CSession: what the screens of one run share. It owns the connection to
// the gateway, the contact list, the emoticon tables and the VoIP engine;
// it keeps what the login established, where the gateway is, and the notes
// one screen leaves for another. The main dialog makes the one session and
// ends it; screens reach it through GetSession(), never through the main
// dialog.

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "afx/ccritical_section.h"
#include "afx/cstring.h"
#include "core/win_types.h"
#include "emoticons/emoticon_store.h"
#include "net/login_reply.h"
#include "net/packet_builders.h"
#include "net/session_decoders.h"
#include "net/transport.h"
#include "session/chat_hold.h"
#include "store/contact_store.h"
#include "voip/voip_engine.h"

class CDialog;

// The main dialog as the session sees it: the window unsolicited packets
// arrive on, the login screen under every session, and the way a lost
// session ends.
class SessionHost {
 public:
  virtual ~SessionHost() = default;
  virtual HWND MainWindow() const = 0;
  // The connection was lost while a session ran: every screen closes, the
  // session is reset and the connection error shows over the login screen.
  virtual void ReturnToLogin() = 0;
  // The login screen tells when it opens and when it goes.
  virtual void SetLoginDialog(CDialog* login) = 0;
  virtual void ClearLoginDialog(CDialog* login) = 0;
};

// A contact the add-contact screens got from the gateway, for the contact
// list to insert in its group when the screens close.
struct AddedContact {
  CString name;
  int contactId = 0;
  int groupId = 0;
};

// A first-in, first-out list of (text, text) notices that the packet
// handlers fill and the contact list drains: bounded, and safe to use from
// any thread.
class NoticeQueue {
 public:
  using Notice = std::pair<CString, CString>;
  explicit NoticeQueue(std::size_t capacity) : m_capacity(capacity) {}
  // False (and nothing kept) when the queue is full.
  bool Push(Notice notice);
  std::optional<Notice> Pop();
  // A copy, oldest first.
  std::vector<Notice> Snapshot();
  std::size_t Size();
  void Clear();

 private:
  CCriticalSection m_lock;
  std::vector<Notice> m_notices;
  const std::size_t m_capacity;
};

class CSession {
 public:
  // Capacity of the host and port texts, terminator included.
  static constexpr int kHostCapacity = 260;
  // What the session keeps for later is bounded; beyond these the
  // gateway's further rows are dropped.
  static constexpr std::size_t kMaxServerMenuEntries = 128;
  static constexpr std::size_t kMaxPendingContactRequests = 64;
  static constexpr std::size_t kMaxReceivedFiles = 64;

  // The new session is the current one (GetSession) until it is destroyed.
  explicit CSession(SessionHost& host);
  ~CSession();
  CSession(const CSession&) = delete;
  CSession& operator=(const CSession&) = delete;

  // Forgets everything one signed-in session gathered: the account, the IM
  // accounts, the notes, the queues, the server menu entries and the
  // contacts. A call still up is hung up first. Where the gateway is and
  // whether this is the first run stay.
  void Reset();

  // ---- What the session owns ----
  CTransport& Transport() { return m_transport; }
  CContactStore& Contacts() { return m_contacts; }
  EmoticonStore& Emoticons() { return m_emoticons; }
  // Null until the main dialog has started the engine.
  CVoipEngine* Voip() { return m_voip.get(); }
  void SetVoipEngine(std::unique_ptr<CVoipEngine> engine);

  // ---- The main dialog ----
  HWND MainWindow() const { return m_owner.MainWindow(); }
  void ReturnToLogin() { m_owner.ReturnToLogin(); }
  void SetLoginDialog(CDialog* login) { m_owner.SetLoginDialog(login); }
  void ClearLoginDialog(CDialog* login) { m_owner.ClearLoginDialog(login); }

  // ---- Where the gateway is, for this run ----
  int ConnectType() const { return m_connectType; }
  void SetConnectType(int type) { m_connectType = type; }
  // The manual server form's host and port; each is cut to what a setting holds.
  const CString& Host() const { return m_host; }
  const CString& Port() const { return m_port; }
  void SetServer(const CString& host, const CString& port);
  // The device has not logged in before: the wizard's path runs.
  bool FirstRun() const { return m_firstRun; }
  void SetFirstRun(bool firstRun) { m_firstRun = firstRun; }

  // ---- The signed-in account ----
  // Takes what a login established; what an earlier one left is wiped
  // first (the values are taken by copy, so they may be the session's own).
  // The VoIP engine learns the SIP servers.
  void SignIn(CString userName, CString password, LoginReply reply);
  // Wipes the account: the password is overwritten before it is let go.
  void SignOut();
  bool SignedIn() const { return !m_userName.IsEmpty(); }
  const CString& UserName() const { return m_userName; }
  const CString& UserPassword() const { return m_userPassword; }
  // The login reply: mobile number, activation, announcement, SIP servers, mail.
  const LoginReply& Account() const { return m_reply; }
  void SetNewMailCount(int count) { m_reply.newMailCount = count; }
  // Whether the gateway holds an account of the IM network in `slot` (an
  // ImAccountBlock slot) for this user.
  bool ImConfigured(int slot) const;
  void SetImConfigured(int slot, bool configured);
  // The IM account block as last read from the gateway or edited here.
  ImAccountBlock& ImAccounts() { return m_imAccounts; }
  bool ImDetailsLoaded() const { return m_imDetailsLoaded; }
  void SetImDetailsLoaded() { m_imDetailsLoaded = true; }
  // The user chose Later on the activation screen; the menu asks again.
  bool ActivationPostponed() const { return m_activationPostponed; }
  void SetActivationPostponed(bool postponed) { m_activationPostponed = postponed; }
  // A wireless interface was found at login (VoIP is offered).
  bool WifiPresent() const { return m_wifiPresent; }
  void SetWifiPresent(bool present) { m_wifiPresent = present; }

  // ---- The contact list's window and the notes left for it ----
  HWND ContactsWindow() const { return m_contactsWindow; }
  void SetContactsWindow(HWND window) { m_contactsWindow = window; }
  // Forgets the window only if it is still `window`.
  void ClearContactsWindow(HWND window);
  // The contacts changed behind the list's back: it rebuilds at its next look.
  void MarkContactListChanged() { m_contactListChanged = true; }
  bool ContactListChanged() const { return m_contactListChanged; }
  bool TakeContactListChanged() { return std::exchange(m_contactListChanged, false); }
  // A contact request was accepted: the list adds the contact.
  void NoteAcceptedRequest(int contactId) { m_acceptedContactId = contactId; }
  const std::optional<int>& AcceptedRequest() const { return m_acceptedContactId; }
  std::optional<int> TakeAcceptedRequest() { return std::exchange(m_acceptedContactId, std::nullopt); }
  // A contact was added through the add-contact screens.
  void NoteAddedContact(AddedContact contact) { m_addedContact = std::move(contact); }
  const std::optional<AddedContact>& AddedContactNote() const { return m_addedContact; }
  std::optional<AddedContact> TakeAddedContact() { return std::exchange(m_addedContact, std::nullopt); }
  // Contact requests (name, message) and received files (name, address)
  // from the gateway, for the contact list's poll.
  NoticeQueue& ContactRequests() { return m_contactRequests; }
  NoticeQueue& ReceivedFiles() { return m_receivedFiles; }
  // Chat traffic that came while no contact list was open, for the list to
  // show when it opens.
  ChatHold& HeldChat() { return m_heldChat; }

  // ---- Server-defined menu entries ----
  // Appends an entry (none beyond kMaxServerMenuEntries); its page's host
  // is the service's and gets the page headers.
  void AddServerMenuEntry(ServerMenuEntry entry);
  const std::vector<ServerMenuEntry>& ServerMenuEntries() const { return m_serverMenuEntries; }

 private:
  SessionHost& m_owner;
  CTransport m_transport;
  CContactStore m_contacts;
  EmoticonStore m_emoticons;
  // Last of the services: it is destroyed first, while the transport is
  // still there for its goodbye.
  std::unique_ptr<CVoipEngine> m_voip;

  int m_connectType = TRANSPORT_HTTP;
  CString m_host;
  CString m_port;
  bool m_firstRun = false;

  CString m_userName;
  CString m_userPassword;
  LoginReply m_reply;
  ImAccountBlock m_imAccounts;
  bool m_imDetailsLoaded = false;
  bool m_activationPostponed = false;
  bool m_wifiPresent = false;

  HWND m_contactsWindow = nullptr;
  bool m_contactListChanged = false;
  std::optional<int> m_acceptedContactId;
  std::optional<AddedContact> m_addedContact;
  NoticeQueue m_contactRequests{kMaxPendingContactRequests};
  NoticeQueue m_receivedFiles{kMaxReceivedFiles};
  ChatHold m_heldChat;
  std::vector<ServerMenuEntry> m_serverMenuEntries;
};

// The current session, or null while none exists.
CSession* GetSession();
// The current session's transport, or null.
CTransport* GetTransport();
