#pragma once

// CInputBox: the owner-drawn control behind most rows of a form. Its mode
// decides what it is: an edit field (with a child edit shown while the
// field has the focus; otherwise the box paints the text itself), a framed
// label, a button, a drop-down, a scroll arrow, a picture or plain text.
// It draws its frame and focus look, tells its dialog about presses and
// activation, and passes Up, Down and Enter from its edit to the dialog.
// The page viewer keeps its form bookkeeping in it.

#include <memory>
#include <utility>
#include <vector>

#include "afx/cdc.h"
#include "afx/cstring.h"
#include "afx/cwnd.h"

class CInputEdit;

enum InputBoxMode : int {
  BOX_EDIT = 0,
  BOX_LABEL = 1,
  BOX_BUTTON = 2,
  BOX_DROPDOWN = 3,
  BOX_UP_ARROW = 4,
  BOX_DOWN_ARROW = 5,
  BOX_PICTURE = 6,
  BOX_PLAIN_TEXT = 7,
};

enum InputType : int {
  INPUT_PASSWORD = 0,
  INPUT_PLAIN = 1,
  INPUT_TEXT = 2,
  INPUT_NUMBER = 3,
  INPUT_TEXT_AREA = 4,
};

enum TextAlignment : int { ALIGN_LEFT = 0, ALIGN_CENTRE = 1, ALIGN_RIGHT = 2 };

// Longest texts a field takes, by input type.
inline constexpr int kShortFieldLimit = 160;  // passwords, numbers, plain fields
inline constexpr int kLongFieldLimit = 320;   // texts and text areas

class CInputBox : public CWnd {
 public:
  using Option = std::pair<CString, CString>;  // (text, value)

  CInputBox();
  ~CInputBox() override;

  void SetMode(int mode);
  int GetMode() const { return m_mode; }
  void SetInputType(int type) { m_inputType = type; }
  int GetInputType() const { return m_inputType; }
  void SetLowerCase(BOOL lower) { m_lowerCase = lower; }

  void CreateEdit();
  void LayoutEdit();
  void SetText(const CString& text, int alignment, int indent);
  CString GetText() const;
  CString GetEditText() const;
  // Focus look. In edit mode, focusing also gives the edit the keyboard
  // focus with the caret after the text, unless no_edit is set.
  void SetFocused(BOOL focused, BOOL no_edit = FALSE);
  BOOL IsFocused() const { return m_focused; }
  void SetLocked(BOOL locked);
  // FALSE when the file is not a picture we can read (the screen then shows
  // the crossed-out placeholder).
  BOOL LoadPicture(const CString& path);
  void SetPlaceholderPicture(BOOL failed);
  CInputEdit* GetEdit() const { return m_edit.get(); }
  BOOL IsEditShown() const { return m_editShown; }

  // The page viewer's bookkeeping.
  void SetFieldName(const CString& name) { m_fieldName = name; }
  CString GetFieldName() const { return m_fieldName; }
  void SetHintText(const CString& hint) { m_hintText = hint; }
  CString GetHintText() const { return m_hintText; }
  void SetFormId(int id) { m_formId = id; }
  int GetFormId() const { return m_formId; }
  void SetElementId(int id) { m_elementId = id; }
  int GetElementId() const { return m_elementId; }
  void SetSelectedOption(int index) { m_selectedOption = index; }
  int GetSelectedOption() const { return m_selectedOption; }
  void SetCentredOnPage(BOOL centred) { m_centredOnPage = centred; }
  BOOL IsCentredOnPage() const { return m_centredOnPage; }
  void SetOptions(const std::vector<Option>& options) { m_options = options; }
  std::vector<Option> GetOptions() const { return m_options; }

  BOOL PreTranslateMessage(MSG* msg) override;

  afx_msg int OnCreate(LPCREATESTRUCT cs);
  // Widens a label, button, drop-down or plain text box until its caption
  // fits in our font. Every paint does it; a screen that places something
  // by the control's size before its first paint calls it first.
  void FitCaption();

  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
  afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);
  afx_msg LRESULT OnEditFocus(WPARAM wParam, LPARAM lParam);

 private:
  void LoadArrow(std::unique_ptr<CBitmap>& slot, UINT id);
  // The font, made on first use.
  static CFont& MadeFont(CFont& font);
  CRect EditRect() const;
  void PaintFrame(CDC& dc, const CRect& c);
  void PaintText(CDC& dc, const CRect& c);

  int m_alignment = ALIGN_LEFT;
  int m_indent = 0;
  BOOL m_editShown = FALSE;
  BOOL m_skipEditFocus = FALSE;
  CString m_text;
  CString m_fieldName;
  CString m_hintText;
  int m_selectedOption = 0;
  int m_formId = 0;
  int m_elementId = 0;
  CFont m_font;
  COLORREF m_textColour = RGB(0, 0, 0);
  BOOL m_focused = FALSE;
  int m_mode = BOX_EDIT;
  std::unique_ptr<CBitmap> m_dropDownArrow;
  std::unique_ptr<CBitmap> m_upArrow;
  std::unique_ptr<CBitmap> m_downArrow;
  std::unique_ptr<CBitmap> m_picture;
  BOOL m_centrePicture = TRUE;
  BOOL m_centredOnPage = FALSE;
  CFont m_editFont;
  int m_inputType = INPUT_TEXT;
  CString m_initialText;
  std::unique_ptr<CInputEdit> m_edit;
  BOOL m_lowerCase = FALSE;
  std::vector<Option> m_options;

  DECLARE_MESSAGE_MAP()
};
