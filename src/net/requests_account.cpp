// Session and account requests.

#include "net/packet_builders.h"
#include "net/transport.h"
#include "shell/system_parameters.h"

namespace {

// The device's OEM information text, which names the model to the gateway.
CString DeviceOemInfo() {
  // Zero-filled, so the text still ends at a null when the call writes fewer characters than the
  // array holds and no terminator.
  WCHAR buffer[260] = {};
  // A failed call gives an empty string, not an error: SendLogin doesn't test for it and builds
  // the login with an empty text.
  if (!SystemParametersInfo(SPI_GETOEMINFO, sizeof buffer, buffer, 0)) return CString();
  return CString(buffer);
}

}  // namespace

// Stores the password before the request is queued, so it is already in place when the gateway's
// challenge comes back. If either step before the queueing fails, the caller gets kMissingArgument
// and no login is queued.
SendResult CTransport::SendLogin(HWND window, LPCTSTR userName, LPCTSTR password, int presence, int wifiFlag,
                                 int field11, int screenWidth, int screenHeight, int field14) {
  // Only null is refused here; an empty string passes this test and goes on to SetLoginPassword.
  if (!userName || !password) return SendResult::kMissingArgument;
  // The password stays on the device: it only answers the login challenge.
  if (!SetLoginPassword(password)) return SendResult::kMissingArgument;
  const CString oemInfo = DeviceOemInfo();
  return QueueRequest(window, BuildLogin(window, userName, password, presence, wifiFlag, field11, screenWidth,
                                         screenHeight, field14, oemInfo));
}

// Unlike SendLogin, this doesn't keep the password for a challenge, so a login that follows must
// be given it again.
SendResult CTransport::SendRegister(HWND window, LPCTSTR userName, LPCTSTR password, LPCTSTR mobileNumber) {
  return QueueRequest(window, BuildRegister(window, userName, password, mobileNumber));
}

SendResult CTransport::SendForgotDetails(HWND window, LPCTSTR mobileNumber) {
  return QueueRequest(window, BuildForgotDetails(window, mobileNumber));
}

SendResult CTransport::SendImSignInOut(HWND window, short type, int network, int second, int showOffline) {
  return QueueRequest(window, BuildImSignInOut(window, type, network, second, showOffline));
}

SendResult CTransport::SendImAccounts(HWND window, const ImAccountBlock* block) {
  return QueueRequest(window, BuildImAccounts(window, block));
}
