#pragma once

// CLoginDialog: the screen on which the user signs in. It shows the account
// fields and the login options, opens the registration, forgotten-details
// and connection-type screens, and runs the login sequence: connect, log
// in, download the contact list, activation and announcement, the IM
// gateway sign-in chain one gateway after another, and the contact list
// screen. It stays open underneath the contact list for the whole session
// and is where a lost connection is reported. It ends only with Exit, which
// ends the application.
//
// The form and its keys live in login_dialog.cpp, the sequence in
// login_sequence.cpp.

#include <vector>

#include "afx/cdialog.h"
#include "afx/cstring.h"
#include "ui/form_item.h"
#include "ui/form_screen.h"

class CProgressDlg;
class CPacket;
struct LoginReply;

class CLoginDialog : public CDialog {
 public:
  // Form items (each item's control id is its index).
  enum Item {
    ITEM_USERNAME_LABEL = 0,
    ITEM_USERNAME = 1,
    ITEM_PASSWORD_LABEL = 2,
    ITEM_PASSWORD = 3,
    ITEM_SAVE_PASSWORD = 4,
    ITEM_INVISIBLE = 5,
    ITEM_LOGIN = 6,
    ITEM_REGISTER = 7,
    ITEM_FORGOT = 8,
    ITEM_CONNECTION_TYPE = 9,
    ITEM_CONNECT_TO = 10,
    ITEM_MSN = 11,
    ITEM_YAHOO = 12,
    ITEM_GTALK = 13,
    ITEM_AIM = 14,
    ITEM_SHOW_OFFLINE = 15,
    ITEM_COUNT = 16,
  };
  static constexpr UINT kUpArrowId = 216;
  static constexpr UINT kDownArrowId = 217;
  static constexpr UINT kTitleBarId = 218;

  // The screens OpenAccountDialog opens.
  enum AccountDialog { ACCOUNT_REGISTER = 0, ACCOUNT_FORGOT_DETAILS = 1, ACCOUNT_CONNECTION_TYPE = 2 };

  // Where the login sequence stands; packets are acted on only in the state
  // that expects them, so a late or stray reply cannot restart a finished
  // or abandoned login.
  enum class LoginState {
    kIdle,         // the form is up; nothing is running
    kConnecting,   // TCP: waiting for the connection
    kLoggingIn,    // PKT_LOGIN sent: challenge, then the login reply
    kDownloading,  // PKT_GET_CONTACT_LIST sent: groups and contacts
    kScreens,      // the list is down: activation and announcement run
    kChain,        // a gateway sign-in is outstanding
    kContacts,     // the contact list screen runs the session
  };

  explicit CLoginDialog(CWnd* parent = nullptr);
  ~CLoginDialog() override;

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;

  // ---- Login sequence ----
  void StartLogin();
  void OpenProgress();
  void CloseProgress();
  void SignInNextIm();
  void SignInIm(UINT stringId);
  static int CountSelectedIms();
  void FinishLogin();

  // ---- For tests and the screens it opens ----
  LoginState GetLoginState() const { return m_loginState; }
  int GetFocusIndex() const { return m_form.FocusIndex(); }
  bool IsExitOnlyBar() const { return m_form.IsPlainBar(); }
  bool IsBusy() const { return m_form.IsBusy(); }
  CProgressDlg* GetProgress() const { return m_form.Progress(); }
  CWnd* GetItemControl(int index) const { return m_form.RowControl(index); }
  CString GetItemText(int index) const;
  bool IsItemChecked(int index) const;
  int GetImDone() const { return m_imDone; }
  int GetImCancelled() const { return m_imCancelled; }

 protected:
  afx_msg void OnDestroy();
  afx_msg void OnExit();
  afx_msg void OnContinue();
  afx_msg LRESULT OnFieldActivated(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnCheckboxClicked(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnProgressCancelled(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnPacketArrived(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnGatewayConnected(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnGatewayLost(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnLoginChallenge(WPARAM wParam, LPARAM lParam);
  afx_msg void OnHotKey(UINT id, UINT modifiers, UINT vk);
  afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);
  afx_msg void OnPaint();

  DECLARE_MESSAGE_MAP()

 private:
  // ---- Form (login_dialog.cpp) ----
  void BuildForm();
  void ClickCheckBox(int index);
  // Enter on the focused row: Login, an account screen, or a check box.
  void ActOnFocusedRow();
  void OpenAccountDialog(int kind);
  int InitialFocus() const;
  void SetItemChecked(int index, bool checked);
  void SetItemText(int index, const CString& text);

  // ---- Sequence (login_sequence.cpp) ----
  // Sends PKT_LOGIN with the form's texts; false when it was not queued.
  bool SendLoginRequest();
  void OnLoginReply(const CPacket& packet);
  // Copies a decoded login reply and the form's account into the session.
  void ApplyLoginReply(const LoginReply& reply);
  void OnGroupRows(const std::vector<CPacket>& rows);
  // Takes the rows: each is let go once decoded.
  void OnContactRows(std::vector<CPacket>& rows);
  void OnContactListEnd();
  // Runs SignInNextIm until a request is outstanding or every selected
  // gateway is handled; then FinishLogin. Stops when the session is gone.
  void RunChain();
  // The session that the login opened is still there (the contact list is
  // down and the connection has not been lost or ended since).
  bool SessionAlive() const;
  // Ends a login whose session went away while one of its screens was open:
  // nothing more is sent, no setting is changed, no screen is opened.
  void AbandonLogin();
  // Ends the gateway session of a login that is given up before the
  // contact list runs: over TCP the connection is closed; over HTTP the
  // session is logged out and no longer polled.
  void EndGatewaySession();
  // The failure path: progress closed, socket closed in TCP mode, the error.
  void FailWithConnectionError(bool closeSocket);
  bool IsTcpMode() const;
  // The progress window while it is open, else null.
  CProgressDlg* OpenProgressWindow() const;

  CFormScreen m_form{*this};
  CString m_savedUserName;
  CString m_savedPassword;
  int m_savePasswordAtStart = 0;
  int m_imDone = 0;
  int m_imCancelled = 0;
  int m_imRequestSent = 0;
  LoginState m_loginState = LoginState::kIdle;
};
