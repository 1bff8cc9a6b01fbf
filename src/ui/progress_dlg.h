#pragma once

// CProgressDlg: the "please wait" window a screen shows while a request to
// the gateway is outstanding: a popup with a title, a text and an animated
// bar of blocks. It ends when its owner closes it (the reply came), when the
// user presses Back, or when its time-out expires; in the last two cases it
// first tells its owner with WM_PROGRESS_CANCELLED (sent, so the owner has
// given up the wait before the window goes).
//
// Most screens create it modeless (SetModeless, then Create with template
// 176) and keep the object; Back and the time-out then take it off the
// open-dialog stack and destroy the window, and the owner deletes the
// object. It can also run modally.

#include <memory>

#include "core/guarded.h"
#include "gdi/gdi_types.h"
#include "ui/reply_timer.h"
#include "ui/stacked_dialog.h"

class CDC;

class CProgressDlg : public CStackedDialog {
 public:
  static constexpr UINT_PTR TIMER_PROGRESS_STEP = 2000;
  static constexpr UINT_PTR TIMER_PROGRESS_TIMEOUT = 3000;
  static constexpr UINT kStepMs = 500;
  static constexpr UINT kTimeoutMs = 90000;
  // Contact list, VoIP call and IM sign-in replies may take much longer.
  static constexpr UINT kLongTimeoutMs = 500000;
  static constexpr int kTextCapacity = 260;  // terminator included
  static constexpr int kBlockSize = 12;
  static constexpr int kBlockPitch = 16;

  explicit CProgressDlg(CWnd* parent);
  ~CProgressDlg() override;

  void SetModeless(int modeless) { m_modeless = modeless; }
  // Texts of 260 characters or more do not fit and leave the field empty.
  void SetTitle(LPCTSTR title);
  void SetText(LPCTSTR text);
  // Restarts a running time-out with the period for the new type.
  void SetRequestType(int requestType);
  // Drops the soft keys and takes the Back key: the window then ends only
  // by its owner or its time-out.
  void SwitchSoftKeys();
  void StartTimeout();

  BOOL OnInitDialog() override;
  // Popups paint every pixel themselves.
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  void OnCancel() override;

  // For tests.
  int GetStep() const { return m_step; }
  int GetPhase() const { return m_phase; }
  int GetBlockCount() const { return m_blockCount; }
  int GetRequestType() const { return m_requestType; }
  UINT GetMenuId() const { return m_menuId; }
  bool IsTimeoutRunning() const { return m_timeout.IsRunning(); }
  CString GetTitle() const;
  CString GetText() const;
  static UINT TimeoutFor(int requestType);

 protected:
  afx_msg void OnPaint();
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnDestroy();
  afx_msg void OnBack();

  DECLARE_MESSAGE_MAP()

 private:
  enum class Placement { kOpen, kRepaint };
  void PlaceWindow(Placement placement);
  enum class Ending { kCancelled, kTimedOut };
  void Close(Ending ending);
  static void CopyLimited(CString& field, LPCTSTR text);

  int m_step = 1;
  // The texts may be set from another thread.
  struct Texts {
    CString title;
    CString text;
  };
  Guarded<Texts> m_texts;
  UINT m_menuId;
  HBITMAP m_blockA = nullptr;
  HBITMAP m_blockB = nullptr;
  int m_blockCount = 0;
  int m_stepRunning = 0;
  int m_requestType = 0;
  int m_phase = 1;
  int m_modeless = 0;
  HWND m_softKeyBar = nullptr;
  // The wait's limit, by the request type.
  ReplyTimer m_timeout{*this, TIMER_PROGRESS_TIMEOUT, kTimeoutMs};
};

// Opens a screen's modeless progress window over `owner` (on the
// open-dialog stack as it is made) with its title and text; the screen
// keeps the object and closes it with CloseModelessProgress.
std::unique_ptr<CProgressDlg> OpenModelessProgress(CWnd* owner, const CString& title, const CString& text);

// Closes a screen's modeless progress window when it is open and takes it
// off the open-dialog stack; nothing for a null or closed one.
void CloseModelessProgress(CProgressDlg* progress);
