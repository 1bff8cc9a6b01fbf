#pragma once

// The form vocabulary every screen is built with: creating the owner-drawn
// controls in one call, the geometry of titles, arrows and popups, moving
// the focus over a form's rows with the direction pad, scrolling a form in
// 23-pixel steps with its two arrow controls, re-laying a form out after a
// rotation, and the soft-key bar with the Back key. The functions keep no
// state: the rows, the focused index and the arrows belong to the dialog.
//
// Rectangles are (left, top, right, bottom); W, H, C and M are the screen
// quantities of ui/screen_metrics.h, read afresh at every call.

#include "afx/cstring.h"
#include "core/win_types.h"
#include "ui/form_item.h"

class CCheckBox;
class CInputBox;
class CTextLabel;
class CTitleBar;
class CWnd;

// The style every helper's caller passes: WS_CHILD | WS_VISIBLE.
inline constexpr DWORD kFormControlStyle = 0x50000000;
// Labels that nobody addresses.
inline constexpr int kUnaddressedId = -1;
// How far a form moves per scroll step.
inline constexpr int kFormScrollStep = 23;

// ---- Creating controls -------------------------------------------------------
BOOL CreateEditField(CInputBox* box, RECT rect, CWnd* parent, int id, BOOL focused, int input_type, BOOL lower_case,
                     DWORD style);
BOOL CreateEditFieldWithText(CInputBox* box, RECT rect, CWnd* parent, int id, const CString& text, BOOL focused,
                             int input_type, BOOL lower_case, DWORD style);
BOOL CreateFramedLabel(CInputBox* box, RECT rect, CWnd* parent, int id, BOOL focused, DWORD style);
BOOL CreateButton(CInputBox* box, RECT rect, CWnd* parent, int id, const CString& text, BOOL focused, DWORD style);
BOOL CreateDropDown(CInputBox* box, RECT rect, CWnd* parent, int id, const CString& text, BOOL focused, DWORD style);
BOOL CreateUpArrow(CInputBox* box, RECT rect, CWnd* parent, int id, DWORD style);
BOOL CreateDownArrow(CInputBox* box, RECT rect, CWnd* parent, int id, DWORD style);
BOOL CreatePicture(CInputBox* box, RECT rect, CWnd* parent, int id, BOOL centred_on_page, DWORD style);
BOOL CreateWrappedLabel(CTextLabel* label, RECT rect, CWnd* parent, int id, const CString& text, BOOL link_style,
                        BOOL underline, DWORD style);
BOOL CreateLabel(CTextLabel* label, RECT rect, CWnd* parent, int id, const CString& text, BOOL link_style,
                 BOOL underline, DWORD style);
BOOL CreateCheckBox(CCheckBox* box, RECT rect, CWnd* parent, int id, const CString& caption, BOOL checked,
                    BOOL highlighted, DWORD style);
BOOL CreateTitleBar(CTitleBar* bar, RECT rect, CWnd* parent, int id, const CString& title, DWORD style);

// ---- Geometry ------------------------------------------------------------------
// (W * 9) / 10: the right edge of edit fields and labels.
int GetFormWidth();
// (0, 0, W, 20).
void GetTitleRect(RECT* out);
// (left + 1, top + 1, right - 4, top + 21) of a popup's client rectangle.
void GetTitleRectInClient(const RECT& rect, RECT* out);
// The 8 x 4 arrows at the right edge of a full-screen form.
void GetScreenArrowRects(RECT* up, RECT* down);
// The arrows inside a popup's client rectangle (its left is not used).
void GetClientArrowRects(const RECT& rect, RECT* up, RECT* down);
// The popup rectangle: x = W/16, y = C + 2H'/25, width 8W/9, height y +
// 3H'/5 on a portrait screen and y + 11H'/20 otherwise, with H' = H - M.
// out gets (x, y, x + width, y + height).
void GetPopupRect(RECT* out);

// ---- Focus ----------------------------------------------------------------------
// The next (previous) focusable row after (before) index, or index itself;
// no wrap-around.
int NextFocusableItem(const FormItem* items, int count, int index);
int PrevFocusableItem(const FormItem* items, int count, int index);
// Gives row n the focus look and takes it from every other focusable row.
void FocusFormItem(FormItem* items, int count, int n);
// Touches two rows only: unless keep, the new row gets the focus look; the
// old row loses it (so with keep and new == old, that row loses it).
void MoveFormFocus(FormItem* items, int count, int new_index, int old_index, BOOL keep);
void ToggleFormCheckBox(FormItem* items, int count, int n);
void SetFormPictureFile(FormItem* items, int count, int n, const CString& path);
void SetFormPictureFailed(FormItem* items, int count, int n);

// ---- Scrolling ---------------------------------------------------------------------
// Moves every item by dy; the windows of shown controls follow (a hidden
// control is placed by whoever shows it again).
void MoveFormItems(FormItem* items, int count, int dy);
// Up arrow shown iff first.top < 0; down arrow iff last.bottom + C > H - M.
void UpdateFormArrows(const FormItem& first, const FormItem& last, CInputBox* up, CInputBox* down);
// For forms with a 20-pixel bar at the bottom: up iff first.top < 18; down
// iff last.bottom + C + 20 >= H - M.
void UpdateFormArrowsWithBar(const FormItem& first, const FormItem& last, CInputBox* up, CInputBox* down);
// The bottom of the window's client area that the input panel leaves in
// view, in client coordinates: the panel's top while it is up over the
// window, else the client area's bottom. A screen keeps its size under the
// panel, so what lies below this is hidden.
int InputPanelVisibleBottom(const CWnd& wnd);
// Move by one step while the arrow on that side shows.
void ScrollFormUp(CInputBox* up, CInputBox* down, FormItem* items, int count, int step);
void ScrollFormDown(CInputBox* up, CInputBox* down, FormItem* items, int count, int step);
void ScrollFormUpWithBar(CInputBox* up, CInputBox* down, FormItem* items, int count, int step);
void ScrollFormDownWithBar(CInputBox* up, CInputBox* down, FormItem* items, int count, int step);
// One step when the row is near the top (top < 43) or the bottom (bottom +
// 23 > H - M - 4; H - M - 20 with the bar) and that arrow shows.
void RevealItemAbove(CInputBox* up, CInputBox* down, FormItem* items, int count, int index);
void RevealItemBelow(CInputBox* up, CInputBox* down, FormItem* items, int count, int index);
void RevealItemAboveWithBar(CInputBox* up, CInputBox* down, FormItem* items, int count, int index);
void RevealItemBelowWithBar(CInputBox* up, CInputBox* down, FormItem* items, int count, int index);
// Up or Down on a form: the focus goes to the previous or next focusable
// item, which is focused and scrolled into view (without the tab bar).
// Returns the new focus index.
enum class FocusStep { kPrevious, kNext };
int StepFormFocus(FormItem* items, int count, int index, FocusStep step, CInputBox* up, CInputBox* down);
// Puts both arrows (only when both exist) at GetScreenArrowRects.
void PlaceScrollArrows(CInputBox* up, CInputBox* down);
// After a rotation: edits and labels get the new right edge, then the
// arrows are placed and updated.
void RelayoutFormItems(CInputBox* up, CInputBox* down, FormItem* items, int count, BOOL full_width_labels);

// ---- Soft keys and the Done button -----------------------------------------------------
// The bar built from a menu resource (flags: SHCMBF_HMENU and friends), or
// null when there is none.
HWND CreateSoftKeyBar(HWND hwnd, UINT menu_id, DWORD flags);
// Makes the Back key arrive at the bar's owner as WM_HOTKEY.
BOOL OverrideBackKey(HWND bar);
// A form's bar (SHCMBF_HMENU) whose Back key is overridden, so that Back
// erases in the focused edit; null when the menu does not exist.
HWND CreateFormSoftKeyBar(HWND form, UINT menu_id);
// What a form's WM_HOTKEY handler does: the Back key goes on to the focused
// field of `form`, where it erases a character. TRUE when it was passed on;
// FALSE when it is not the Back key, or when no field (edit) of the form has
// the focus: the form itself would only get the key back, and a button or a
// check box has no use for it, so the form's own Back runs.
BOOL PassBackKeyToFocus(HWND form, WPARAM wParam, LPARAM lParam);
void HideDoneButton(HWND hwnd, BOOL show);
