#pragma once

// CFormDialog: a form screen on the open-dialog stack. It owns the form
// (CFormScreen) and the message map every form shares, so a screen writes
// only what is its own:
//  - its rows (OnInitDialog, through m_form);
//  - ActOnRow: what Enter, Continue and a clicked button do on a row;
//  - OnBack, when Back does more than leave (ignored while busy, else
//    IDCANCEL);
//  - ReplyArrived, with the replies to the request the form waited for:
//    the wait is over by then (request cleared, reply timer stopped,
//    progress window closed);
//  - ProgressCancelled and ReplyTimedOut, when giving up a wait does more
//    than give the form back; TimerElapsed for timers of its own;
//  - OnPaint, when the form does not take the new width after a rotation.
//
// The shared entries: WM_HOTKEY (Back into the focused field, else
// OnBack), WM_KEYDOWN (Up, Down, Enter), WM_FIELD_ACTIVATED,
// WM_PROGRESS_CANCELLED, WM_PACKET_ARRIVED, WM_TIMER, WM_PAINT and the
// soft keys Back and Continue. A screen's own map, chained to this one
// (BEGIN_MESSAGE_MAP(CMyDlg, CFormDialog)), is searched first.

#include <memory>
#include <vector>

#include "ui/form_screen.h"
#include "ui/reply_timer.h"
#include "ui/stacked_dialog.h"

class CPacket;
class CProgressDlg;

// What acted on a row.
enum class ActedBy {
  kEnter,     // the Enter key on the focused row
  kContinue,  // the Continue soft key on the focused row
  kTap        // a button clicked or tapped
};

class CFormDialog : public CStackedDialog {
 public:
  CFormDialog(UINT templateId, CWnd* parent, DialogKind kind = DIALOG_KIND_NORMAL);
  ~CFormDialog() override;

  // Puts the screen on the open-dialog stack and hides the Done button;
  // the screen then lays out its rows.
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;

  // ---- For tests ----
  int GetFocusIndex() const { return m_form.FocusIndex(); }
  bool IsBusy() const { return m_form.IsBusy(); }
  CProgressDlg* GetProgress() const { return m_form.Progress(); }
  CWnd* GetItemControl(int index) const { return m_form.RowControl(index); }
  // A row's rectangle in client coordinates, as the form keeps it.
  RECT GetItemRect(int index) const;

 protected:
  // ---- The screen's own ----
  // Enter or Continue on the focused row, or a button clicked: `row`.
  // Never called while busy.
  virtual void ActOnRow(int row, ActedBy by);
  // The Back soft key, or the Back key with no field to erase in.
  virtual void OnBack();
  // Which packets answer this form's requests (all, unless told).
  virtual bool IsReplyType(short type) const;
  // Whether a reply of this type ends the wait (all, unless told); one
  // that does not is taken and dropped, and the wait goes on.
  virtual bool EndsWait(short type) const;
  // The replies to the request waited for; the wait is over.
  virtual void ReplyArrived(short type, std::vector<CPacket>& replies);
  // The progress window was cancelled: the reply timer is stopped; the
  // form is the user's again. The request stays waited for unless the
  // screen clears it here.
  virtual void ProgressCancelled();
  // The reply timer ran out: it is stopped; the progress window closes.
  virtual void ReplyTimedOut();
  // Another WM_TIMER: true when it was the screen's own.
  virtual bool TimerElapsed(UINT_PTR id);

  // A time limit on the replies (see ReplyTimer); started by the screen.
  void UseReplyTimer(UINT_PTR id, UINT timeoutMs);
  ReplyTimer& Timer() { return *m_timer; }
  const ReplyTimer& Timer() const { return *m_timer; }
  bool HasReplyTimer() const { return m_timer != nullptr; }

  // ---- The shared message handlers ----
  afx_msg void OnContinue();
  afx_msg void OnHotKey(UINT id, UINT modifiers, UINT vk);
  afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);
  afx_msg LRESULT OnFieldActivated(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnProgressCancelled(WPARAM wParam, LPARAM lParam);
  // Takes the replies to the open request, ends the wait, ReplyArrived.
  afx_msg virtual LRESULT OnPacketArrived(WPARAM wParam, LPARAM lParam);
  afx_msg void OnTimer(UINT_PTR id);
  // After a rotation the rows take the new width.
  afx_msg virtual void OnPaint();

  DECLARE_MESSAGE_MAP()

 protected:
  CFormScreen m_form{*this};

 private:
  void ActOnFocusedRow(ActedBy by);

  std::unique_ptr<ReplyTimer> m_timer;
};
