// CTransport: the download thread. Page and image requests go through the
// send thread like every request (it gives them their ids) and are handed
// over here, so a slow or stalled web host never delays the gateway's
// requests, the keep-alive or the HTTP polls.

#include <utility>

#include "net/packet_types.h"
#include "net/transport.h"

void CTransport::QueueDownload(const CPacket& request) {
  {
    std::lock_guard lock(m_transportLock);
    m_downloadQueue.push_back(request);
  }
  SetEvent(m_downloadEvent);
}

void CTransport::DownloadThread() {
  const HANDLE wait[2] = {m_downloadEvent, m_stopEvent};
  for (;;) {
    // No time-out: the thread has nothing to do until it is woken.
    const DWORD woke = WaitForMultipleObjects(2, wait, FALSE, INFINITE);
    if (woke == WAIT_OBJECT_0 + 1 || woke == WAIT_FAILED || m_stopping) return;
    CPacket request;
    {
      std::lock_guard lock(m_transportLock);
      if (m_downloadQueue.empty()) {
        ResetEvent(m_downloadEvent);
        continue;
      }
      request = std::move(m_downloadQueue.front());
      m_downloadQueue.erase(m_downloadQueue.begin());
    }
    if (request.GetType() == PKT_FETCH_IMAGE) {
      FetchImage(request);
    } else {
      FetchPage(request);
    }
  }
}
