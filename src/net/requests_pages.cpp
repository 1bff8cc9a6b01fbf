// Page addresses, help texts, page and image downloads, photo upload.

#include "net/packet_builders.h"
#include "net/transport.h"

SendResult CTransport::SendGetPageUrl(HWND window, int pageKind, LPCTSTR userName) {
  return QueueRequest(window, BuildGetPageUrl(window, pageKind, userName));
}

SendResult CTransport::SendHelpRequest(HWND window, int topic) {
  return QueueRequest(window, BuildHelpRequest(window, topic));
}

// In the request queue a page request drops the page and image requests still waiting, so a page's
// images must be queued after the page, not before it.
SendResult CTransport::QueuePageFetch(HWND window, short type, LPCTSTR address, LPCTSTR formData) {
  return QueueRequest(window, BuildPageFetch(window, type, address, formData));
}

// Takes no packet type, unlike QueuePageFetch. When its turn comes, the queue gives it to the
// hand-over callback instead of sending it.
SendResult CTransport::QueueImageFetch(HWND window, LPCTSTR address) {
  return QueueRequest(window, BuildImageFetch(window, address));
}

SendResult CTransport::SendUploadPhoto(HWND window, int field1, const BYTE* bytes, int byteCount, int field4) {
  return QueueRequest(window, BuildUploadPhoto(window, field1, bytes, byteCount, field4));
}
