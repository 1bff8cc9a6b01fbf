#pragma once

// CMainDlg: the one dialog that lives for the whole run. It shows the
// splash, decides between the first-run path and the login screen, and then
// stays underneath every other screen as the hub: it owns the transport,
// the contact store, the emoticon tables, the open-dialog stack and the
// session's shared state, and it receives unsolicited packets and
// connection losses. Other screens reach it through GetMainDlg().

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

#include "afx/ccritical_section.h"
#include "afx/cdialog.h"
#include "afx/cstring.h"
#include "ui/dialog_stack.h"
#include "app/packet_dispatcher.h"
#include "calls/voip_engine.h"
#include "gdi/gdi_types.h"
#include "messaging/emoticon_store.h"
#include "net/packet_builders.h"
#include "net/transport.h"
#include "store/contact_store.h"
#include "ui/popup_answer.h"

class CMainDlg : public CDialog {
 public:
  // Timers of the main dialog.
  static constexpr UINT_PTR kTimerSplash = 5;      // once, ends the splash
  static constexpr UINT kSplashMs = 2000;
  static constexpr UINT_PTR kTimerKeepAwake = 8;   // keeps the device from going idle
  static constexpr UINT kKeepAwakeMs = 9000;
  // Capacity of the host and port texts, terminator included.
  static constexpr int kHostCapacity = 260;

  explicit CMainDlg(CWnd* parent = nullptr);
  ~CMainDlg() override;

  BOOL OnInitDialog() override;

  // ---- Session state ----
  // Empties the login-reply block (the strings are wiped first).
  void FreeSessionInfo();
  // Clears what belongs to one session. The login dialog's pointer is not
  // session state: it follows the dialog's own life (SetLoginDialog).
  void ResetSession();
  // The login dialog calls these when it opens and when it is destroyed.
  void SetLoginDialog(CDialog* loginDlg);
  void ClearLoginDialog(CDialog* loginDlg);

  // ---- Open-dialog stack ----
  void RegisterDialog(CWnd* dialog, DialogKind kind);
  void UnregisterDialog(CWnd* dialog);
  void CloseAllDialogs();
  void CloseAlertDialogs();
  // The topmost ordinary screen, else the login dialog, else null.
  CWnd* GetTopDialog();
  DialogStack& GetDialogStack() { return m_dialogStack; }

  // ---- Session ending from outside ----
  // The connection was lost while a session ran: close every screen, reset
  // the session and show the connection error over the login screen.
  void ReturnToLogin();
  // The gateway ended the session (its session-ended packet).
  void OnSessionEnded();

  // ---- Emoticon tables ----
  void LoadEmoticons();
  EmoticonStore& GetEmoticons() { return m_emoticons; }

  // Unsolicited packets: their handlers, the server menu entries and the
  // VoIP call state they drive.
  CPacketDispatcher& GetDispatcher() { return m_dispatcher; }

  CTransport* GetTransportPtr() { return &m_transport; }
  // VoIP calls: made in OnInitDialog, shut down with the window.
  CVoipEngine* GetVoipEngine() { return m_voipEngine.get(); }
  // Reads the login's SIP server text into the engine.
  void LoadSipServerList();
  bool IsShowingSplash() const { return m_showSplash != 0; }

  // ---- Members other screens read and write ----
  HBITMAP m_hIcon = nullptr;
  int m_showSplash = 1;
  HBITMAP m_splashBitmap = nullptr;
  int m_rtcInitialized = 0;

  CTransport m_transport;
  int m_firstRun = 0;
  CString m_password;
  CString m_host;
  CString m_port;
  int m_connectType = TRANSPORT_HTTP;
  CContactStore m_contactStore;
  HWND m_hContactsDlg = nullptr;
  CDialog* m_pLoginDlg = nullptr;
  int m_contactListChanged = 0;
  int m_acceptedRequestPending = 0;
  int m_acceptedContactId = 0;
  CString m_addedContactName;
  int m_addedContactId = 0;
  CString m_addedGroupName;
  int m_addedGroupId = 0;
  int m_contactAdded = 0;
  CString m_viewedContactName;

  // The login-reply block, filled at login and emptied by FreeSessionInfo.
  CString m_mobileNumber;
  int m_accountActivated = 0;
  int m_msnConfigured = 0;
  int m_gtalkConfigured = 0;
  int m_yahooConfigured = 0;
  int m_aimConfigured = 0;
  int m_showAnnouncement = 0;
  CString m_announcement;
  CString m_mailUrl;
  int m_newMailCount = 0;
  CString m_sipServerList;
  CString m_userName;
  CString m_userPassword;

  int m_imDetailsLoaded = 0;
  ImAccountBlock m_imAccounts;
  int m_voipRtcDlgOpen = 0;
  HWND m_hLoginDlg = nullptr;
  int m_wifiPresent = 0;
  std::vector<std::pair<CString, CString>> m_pendingContactRequests;
  CCriticalSection m_contactRequestLock;
  CCriticalSection m_fileReceiveLock;
  std::vector<std::pair<CString, CString>> m_fileReceiveQueue;
  int m_activationPostponed = 0;
  CString m_statusText;

 protected:
  afx_msg void OnPaint();
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnDestroy();
  afx_msg LRESULT OnPopupConfirmed(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnPopupDismissed(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnPacketArrived(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnMailCount(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnGatewayLost(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnSettingsNotSaved(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()

 private:
  enum class EndNotice { kConnectionError, kConnectionLost };
  void EndSession(EndNotice notice);
  void OnSplashEnd();
  void DeleteBitmaps();

  EmoticonStore m_emoticons;
  DialogStack m_dialogStack;
  CPacketDispatcher m_dispatcher{*this};
  std::unique_ptr<CVoipEngine> m_voipEngine;
  void StartVoipEngine();
  // The first-run message: its answer is the only one the main dialog acts on.
  PopupQuestion m_firstRunQuestion;
  // A failed settings save has been posted and its box not yet closed:
  // further failures meanwhile add no box of their own.
  std::atomic<bool> m_saveFailurePosted{false};
};

// The application's main dialog, or null while none exists.
CMainDlg* GetMainDlg();
// The main dialog's transport, or null.
CTransport* GetTransport();
