// CTransport: the HTTP exchange and the page and image downloads.
//
// Not built yet: until they are, an HTTP exchange fails as a lost
// connection would, and a page or image request ends with its "failed"
// message, so no screen waits for an answer that never comes.

#include "app/app_messages.h"
#include "core/message.h"
#include "net/transport.h"

int CTransport::HttpExchange(CPacket& inFlight) {
  ReportLost(LostWindowLocked());
  return 0;
}

int CTransport::FetchPage(const CPacket& request) {
  PostMessage(request.GetWindow(), WM_PAGE_DOWNLOADED, 0, 0);
  return 0;
}

int CTransport::FetchImage(const CPacket& request) {
  PostMessage(request.GetWindow(), WM_IMAGE_DOWNLOADED, 0, 0);
  return 0;
}

int CTransport::ReadPageFile(BYTE* buffer, std::size_t size) { return 0; }

CString CTransport::PopDownloadedImage() {
  std::lock_guard lock(m_transportLock);
  if (m_downloadedImages.empty()) return CString();
  CString path = m_downloadedImages.front();
  m_downloadedImages.erase(m_downloadedImages.begin());
  return path;
}

void CTransport::ClearDownloadedImages() {
  std::lock_guard lock(m_transportLock);
  m_downloadedImages.clear();
}
