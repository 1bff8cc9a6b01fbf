#pragma once

// CMainDlg: the one dialog that lives for the whole run. It shows the
// splash, decides between the first-run path and the login screen, and then
// stays underneath every other screen as the hub: it owns the session (the
// screens' shared state), the open-dialog stack and the packet dispatcher,
// and it receives unsolicited packets and connection losses.

#include <atomic>

#include "afx/cdialog.h"
#include "afx/cstring.h"
#include "app/packet_dispatcher.h"
#include "gdi/gdi_types.h"
#include "session/session.h"
#include "ui/dialog_stack.h"
#include "ui/popup_answer.h"

class CMainDlg : public CDialog, private SessionHost {
 public:
  // Timers of the main dialog.
  static constexpr UINT_PTR kTimerSplash = 5;  // once, ends the splash
  static constexpr UINT kSplashMs = 2000;
  static constexpr UINT_PTR kTimerKeepAwake = 8;  // keeps the device from going idle
  static constexpr UINT kKeepAwakeMs = 9000;

  explicit CMainDlg(CWnd* parent = nullptr);
  ~CMainDlg() override;

  BOOL OnInitDialog() override;

  CSession& Session() { return m_session; }
  CPacketDispatcher& GetDispatcher() { return m_dispatcher; }
  DialogStack& GetDialogStack() { return m_dialogStack; }

  // Clears what belongs to one session: the session's state, the
  // dispatcher's and the open-dialog stack. The login dialog's pointer is
  // not session state: it follows the dialog's own life.
  void ResetSession();

  // ---- Open-dialog stack ----
  void CloseAllDialogs();
  // The topmost ordinary screen, else the login dialog, else null.
  CWnd* GetTopDialog();

  // ---- Session ending from outside ----
  // The connection was lost while a session ran: close every screen, reset
  // the session and show the connection error over the login screen.
  void ReturnToLogin() override;
  // The gateway ended the session (its session-ended packet).
  void OnSessionEnded();

  bool IsShowingSplash() const { return m_showSplash; }
  // The splash screen's status line.
  const CString& StatusText() const { return m_statusText; }
  // The login screen under every session, while it exists.
  CDialog* LoginDialog() const { return m_pLoginDlg; }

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
  // SessionHost
  HWND MainWindow() const override { return m_hWnd; }
  void SetLoginDialog(CDialog* loginDlg) override;
  void ClearLoginDialog(CDialog* loginDlg) override;

  enum class EndNotice { kConnectionError, kConnectionLost };
  void EndSession(EndNotice notice);
  void OnSplashEnd();
  void StartVoipEngine();
  void DeleteBitmaps();

  HBITMAP m_hIcon = nullptr;
  bool m_showSplash = true;
  HBITMAP m_splashBitmap = nullptr;
  CString m_statusText;
  // The login screen under every session, while it exists.
  CDialog* m_pLoginDlg = nullptr;
  HWND m_hLoginDlg = nullptr;

  CSession m_session{*this};
  DialogStack m_dialogStack;
  CPacketDispatcher m_dispatcher{*this};
  // The first-run message: its answer is the only one the main dialog acts on.
  PopupQuestion m_firstRunQuestion;
  // Continue was chosen on the first-run message: the wizard follows once
  // the message has ended.
  bool m_firstRunContinued = false;
  // A failed settings save has been posted and its box not yet closed:
  // further failures meanwhile add no box of their own.
  std::atomic<bool> m_saveFailurePosted{false};
};

// The application's main dialog, or null while none exists.
CMainDlg* GetMainDlg();
