#pragma once

// CFormScreen: the glue every form screen shares, kept by the screen's
// dialog as a member (screens derive from different dialog classes, so the
// glue is composed rather than inherited):
//  - the controls: created through Make<T>() and owned here, destroyed
//    with the screen; the progress window goes first;
//  - the rows (FormItem) with the focused row, focus stepping with the two
//    scroll arrows, and re-laying out after a rotation;
//  - the soft-key bar: one menu while an input row has the focus, another
//    (with Continue) on the rows that act, swapped as the focus moves;
//  - the Back key: passed on to the focused field, where it erases; when
//    the form itself has the focus it does what the screen's Back does;
//  - the busy guard and the modeless progress window's life, with the
//    edit fields locked while busy;
//  - the request the screen waits for (CPendingRequest);
//  - on screens that ask for it, the input panel: the focused edit is kept
//    above the panel while it is up.
//
// A screen on it:
//   class CMyDlg : public CDialog {
//     CFormScreen m_form{*this};
//     ...
//   };
//   OnInitDialog: m_form.CreateTitle(...); m_form.CreateArrows(...);
//     rows through m_form.AddRows(table) (ui/form_row.h), or m_form.Make<T>() and
//     m_form.Row(i); m_form.SetSoftKeyMenus(...);
//     m_form.SetActsAt(...); m_form.StartFocus(i);
//   PreTranslateMessage: return m_form.FilterKey(msg) ? TRUE : Base::PreTranslateMessage(msg);
//   OnHotKey: m_form.OnBackHotKey(id, modifiers, vk, [this] { OnBack(); });
//   OnKeyDown: m_form.StepFocus(...) for Up and Down while not busy.
//   OnPaint: m_form.PaintBackground(...).

#include <functional>
#include <memory>
#include <vector>

#include "afx/cstring.h"
#include "core/win_types.h"
#include "net/pending_request.h"
#include "ui/form_item.h"
#include "ui/form_layout.h"
#include "ui/form_row.h"

class CDialog;
struct MSG;
class CInputBox;
class CProgressDlg;
class CTitleBar;
class CWnd;

// Which of the screen's two soft-key menus the bar shows.
enum class SoftKeyBar { kPlain, kActing };

// Where the hardware Back key goes while the form's bar is up.
enum class BackKey {
  kToForm,  // WM_HOTKEY to the form (see OnBackHotKey)
  kCancels  // the dialog's IDCANCEL
};

// How a screen's key filter treats keys.
enum class KeyFilter {
  kFormKeys,     // Enter, Back and the direction keys go straight to their window
  kEveryMessage  // every message goes straight to its window
};

class CFormScreen {
 public:
  explicit CFormScreen(CDialog& owner);
  ~CFormScreen();
  CFormScreen(const CFormScreen&) = delete;
  CFormScreen& operator=(const CFormScreen&) = delete;

  // ---- Controls -------------------------------------------------------------------------
  // A new control owned by the form; the caller creates its window.
  template <class T>
  T* Make() {
    auto control = std::make_unique<T>();
    T* raw = control.get();
    m_controls.push_back(std::move(control));
    return raw;
  }
  CTitleBar* CreateTitle(const CString& title, int id = kUnaddressedId);
  // The two scroll arrows at the screen's right edge.
  void CreateArrows(UINT upId, UINT downId);
  CInputBox* UpArrow() const { return m_upArrow; }
  CInputBox* DownArrow() const { return m_downArrow; }

  // ---- Rows and focus ---------------------------------------------------------------------
  void SetRowCount(int count) { m_rows.assign(static_cast<std::size_t>(count), FormItem{}); }
  int RowCount() const { return static_cast<int>(m_rows.size()); }
  FormItem& Row(int index) { return m_rows[static_cast<std::size_t>(index)]; }
  const FormItem& Row(int index) const { return m_rows[static_cast<std::size_t>(index)]; }
  // Lays the rows out from a table, one row per entry in order: makes and
  // creates each control, places its row and takes the entries' ids as the
  // rows' control ids (SetRowIds).
  void AddRows(const std::vector<FormRow>& rows);
  // Places row `index` and gives back its rectangle.
  RECT PlaceRow(int index, FormItemKind kind, int left, int top, int right, int bottom, CWnd* control = nullptr);
  CWnd* RowControl(int index) const;
  // The text of an input box row; empty for any other row.
  CString RowText(int index) const;
  FormItem* Rows() { return m_rows.data(); }

  int FocusIndex() const { return m_focus; }
  // The first focus, without looking at the bar.
  void StartFocus(int index);
  // Focuses a row and shows the bar that goes with it.
  void ApplyFocus(int index);
  void StepFocus(FocusStep step);
  void UpdateArrows();

  // ---- Soft keys -----------------------------------------------------------------------------
  // The menus of the plain bar and of the bar on the acting rows; creates
  // the plain bar.
  void SetSoftKeyMenus(UINT plainMenu, UINT actingMenu, BackKey back = BackKey::kToForm);
  // Rows where the acting bar shows (buttons, usually).
  void SetActsAt(std::function<bool(int)> actsAt) { m_actsAt = std::move(actsAt); }
  void ShowSoftKeys(SoftKeyBar bar);
  // The bar that goes with the focused row.
  void UpdateSoftKeys();
  SoftKeyBar GetSoftKeys() const { return m_bar; }
  bool IsPlainBar() const { return m_bar == SoftKeyBar::kPlain; }

  // ---- Keys -------------------------------------------------------------------------------------
  // The screen's PreTranslateMessage: TRUE when the message was dispatched.
  void SetKeyFilter(KeyFilter filter) { m_filter = filter; }
  bool FilterKey(MSG* msg) const;
  // The form's WM_HOTKEY: the Back key erases in the focused field; with
  // the form itself (or nothing of it) focused, `back` runs instead.
  void OnBackHotKey(UINT id, UINT modifiers, UINT vk, const std::function<void()>& back);
  // The form's WM_KEYDOWN: unless busy, Up and Down step the focus and
  // Enter runs `enter`.
  void OnKey(UINT ch, const std::function<void()>& enter);
  // WM_FIELD_ACTIVATED: unless busy, an arrow steps the focus; an edit or
  // a button gets the focus, and a button then runs `act` with its row.
  void OnFieldActivated(int id, const std::function<void(int)>& act);
  // The control id of each row, when they are not the rows' indices.
  void SetRowIds(std::vector<int> ids) { m_rowIds = std::move(ids); }

  // ---- Busy and progress -------------------------------------------------------------------------
  bool IsBusy() const { return m_busy; }
  // Fields locked while the screen is busy.
  void SetLockedWhileBusy(std::vector<int> rows) { m_lockedRows = std::move(rows); }
  void SetBusy(bool busy);
  // Opens the modeless progress window (the screen is busy until it ends).
  CProgressDlg* OpenProgress(const CString& title, const CString& text);
  // Closes it when open and ends the busy state.
  void CloseProgress();
  CProgressDlg* Progress() const { return m_progress.get(); }

  // ---- The request waited for --------------------------------------------------------------------
  CPendingRequest& Request() { return m_request; }
  const CPendingRequest& Request() const { return m_request; }

  // ---- Input panel ------------------------------------------------------------------------------
  // The dialog keeps its size while the panel is up, so the panel's top is
  // where the visible part of the client area ends. With FollowInputPanel,
  // every focus move and a rotation fit the form to the panel; the screen
  // passes its WM_SETTINGCHANGE to OnSettingChange.
  void FollowInputPanel() { m_followsPanel = true; }
  void OnSettingChange(UINT flags);
  // The bottom of the visible client area, in client coordinates.
  int VisibleBottom() const;
  // A focused row that ends below the visible bottom: every row moves up
  // by the difference; then the arrows follow the first and last rows.
  void ScrollFocusedIntoView();
  // The down arrow shows when the last row ends below the visible bottom.
  void UpdateDownArrow();
  // With the panel up: the focused row into view and the down arrow.
  void FitToInputPanel();

  // ---- Layout and paint ----------------------------------------------------------------------------
  // After a rotation the rows take the new width; a white background.
  void PaintBackground(BOOL fullWidthLabels);
  // Only the white background, for forms that keep their layout.
  void FillBackground();

 private:
  void CreateBar(UINT menu);
  // Places the down arrow for the panel's state and fits the rows to it.
  void ApplyInputPanel();

  CDialog& m_owner;
  std::vector<std::unique_ptr<CWnd>> m_controls;
  std::unique_ptr<CProgressDlg> m_progress;
  std::vector<FormItem> m_rows;
  std::vector<int> m_lockedRows;
  std::vector<int> m_rowIds;
  CInputBox* m_upArrow = nullptr;
  CInputBox* m_downArrow = nullptr;
  int m_upArrowId = -1;
  int m_downArrowId = -1;
  HWND m_softKeyBar = nullptr;
  UINT m_plainMenu = 0;
  UINT m_actingMenu = 0;
  SoftKeyBar m_bar = SoftKeyBar::kPlain;
  BackKey m_back = BackKey::kToForm;
  std::function<bool(int)> m_actsAt;
  KeyFilter m_filter = KeyFilter::kFormKeys;
  int m_focus = 0;
  int m_orientation = 0;
  bool m_busy = false;
  bool m_followsPanel = false;
  CPendingRequest m_request;
};
