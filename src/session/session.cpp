#include "session/session.h"

#include <atomic>

#include "afx/wipe_string.h"

namespace {

// The session of the running application. Set by the session's own
// constructor and cleared by its destructor, so it never outlives the
// object and a test that builds a new one starts clean.
std::atomic<CSession*> g_session{nullptr};

CString LimitText(const CString& text) {
  return text.GetLength() < CSession::kHostCapacity ? text : text.Left(CSession::kHostCapacity - 1);
}

}  // namespace

CSession* GetSession() { return g_session.load(); }

CTransport* GetTransport() {
  CSession* session = GetSession();
  return session ? &session->Transport() : nullptr;
}

// ---- NoticeQueue ----------------------------------------------------------------

bool NoticeQueue::Push(Notice notice) {
  CSingleLock lock(&m_lock, TRUE);
  if (m_notices.size() >= m_capacity) return false;
  m_notices.push_back(std::move(notice));
  return true;
}

std::optional<NoticeQueue::Notice> NoticeQueue::Pop() {
  CSingleLock lock(&m_lock, TRUE);
  if (m_notices.empty()) return std::nullopt;
  Notice front = std::move(m_notices.front());
  m_notices.erase(m_notices.begin());
  return front;
}

std::vector<NoticeQueue::Notice> NoticeQueue::Snapshot() {
  CSingleLock lock(&m_lock, TRUE);
  return m_notices;
}

std::size_t NoticeQueue::Size() {
  CSingleLock lock(&m_lock, TRUE);
  return m_notices.size();
}

void NoticeQueue::Clear() {
  CSingleLock lock(&m_lock, TRUE);
  m_notices.clear();
}

// ---- CSession -------------------------------------------------------------------

CSession::CSession(SessionHost& host) : m_owner(host) { g_session.store(this); }

CSession::~CSession() {
  // The engine says goodbye over the transport, so it goes first.
  m_voip.reset();
  m_transport.Shutdown();
  SignOut();
  CSession* self = this;
  g_session.compare_exchange_strong(self, nullptr);
}

void CSession::SetVoipEngine(std::unique_ptr<CVoipEngine> engine) { m_voip = std::move(engine); }

void CSession::Reset() {
  // A call in progress is hung up and its registration dropped first.
  if (m_voip) m_voip->ResetSession();
  SignOut();
  m_contactsWindow = nullptr;
  m_imDetailsLoaded = false;
  m_activationPostponed = false;
  m_contactListChanged = false;
  m_acceptedContactId.reset();
  m_addedContact.reset();
  for (auto& account : m_imAccounts.accounts) WipeString(account.password);
  m_imAccounts = ImAccountBlock{};
  m_serverMenuEntries.clear();
  m_contactRequests.Clear();
  m_receivedFiles.Clear();
  m_heldChat.Discard();
  // Contacts and presences of the last session would otherwise show until
  // the next list arrives, including contacts deleted in the meantime.
  m_contacts.Clear();
}

void CSession::SetServer(const CString& host, const CString& port) {
  m_host = LimitText(host);
  m_port = LimitText(port);
}

void CSession::SignIn(CString userName, CString password, LoginReply reply) {
  SignOut();
  m_userName = std::move(userName);
  m_userPassword = std::move(password);
  m_reply = std::move(reply);
  if (m_voip) m_voip->LoadSipServerList(m_reply.sipServerList);
}

void CSession::SignOut() {
  WipeString(m_userPassword);
  m_userName.Empty();
  m_reply = LoginReply{};
}

bool CSession::ImConfigured(int slot) const {
  switch (slot) {
    case ImAccountBlock::MSN:
      return m_reply.msnConfigured;
    case ImAccountBlock::YAHOO:
      return m_reply.yahooConfigured;
    case ImAccountBlock::GTALK:
      return m_reply.gtalkConfigured;
    case ImAccountBlock::AIM:
      return m_reply.aimConfigured;
    default:
      return false;
  }
}

void CSession::SetImConfigured(int slot, bool configured) {
  switch (slot) {
    case ImAccountBlock::MSN:
      m_reply.msnConfigured = configured;
      break;
    case ImAccountBlock::YAHOO:
      m_reply.yahooConfigured = configured;
      break;
    case ImAccountBlock::GTALK:
      m_reply.gtalkConfigured = configured;
      break;
    case ImAccountBlock::AIM:
      m_reply.aimConfigured = configured;
      break;
    default:
      break;
  }
}

void CSession::ClearContactsWindow(HWND window) {
  if (m_contactsWindow == window) m_contactsWindow = nullptr;
}

void CSession::AddServerMenuEntry(ServerMenuEntry entry) {
  if (m_serverMenuEntries.size() >= kMaxServerMenuEntries) return;
  // The entry's page is the service's: its host gets the page headers.
  m_transport.AddPageHostOf(entry.address);
  m_serverMenuEntries.push_back(std::move(entry));
}
