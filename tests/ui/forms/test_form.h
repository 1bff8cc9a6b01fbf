#pragma once

// A small login-like form built from the toolkit's controls the way the
// form screens build theirs, for driving with keys in tests.

#include <memory>
#include <vector>

#include "afx/cdialog.h"
#include "ui/check_box.h"
#include "ui/form_item.h"
#include "ui/input_box.h"
#include "ui/text_label.h"
#include "ui/title_bar.h"

namespace test {

enum FormRow {
  ROW_USER_LABEL,
  ROW_USER,
  ROW_PASSWORD_LABEL,
  ROW_PASSWORD,
  ROW_PIN_LABEL,
  ROW_PIN,
  ROW_SAVE,
  ROW_LOGIN,
  ROW_NETWORK,
  ROW_FORGOT,
  ROW_PICTURE,
  ROW_ABOUT,
  ROW_NOTE,
  ROW_REGISTER,
  ROW_COUNT
};

class TestForm : public CDialog {
 public:
  TestForm();
  ~TestForm() override;

  BOOL OnInitDialog() override;

  FormItem items[ROW_COUNT];
  int focus = ROW_USER;
  CInputBox up;
  CInputBox down;
  CTitleBar title;
  HWND bar = nullptr;
  std::vector<int> actions;    // ids acted on with the action key
  std::vector<UINT> commands;  // soft-key commands
  int field_activations = 0;   // WM_FIELD_ACTIVATED received
  int relayouts = 0;

  CInputBox* Box(int row) { return static_cast<CInputBox*>(items[row].control); }
  CCheckBox* Check(int row) { return static_cast<CCheckBox*>(items[row].control); }
  CTextLabel* Label(int row) { return static_cast<CTextLabel*>(items[row].control); }

  afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);
  afx_msg void OnHotKey(UINT id, UINT modifiers, UINT vk);
  afx_msg void OnPaint();
  afx_msg void OnBack();
  afx_msg void OnSend();
  afx_msg LRESULT OnFieldActivated(WPARAM wParam, LPARAM lParam);

 private:
  std::vector<std::unique_ptr<CWnd>> controls_;
  int orientation_ = 0;
  DECLARE_MESSAGE_MAP()
};

}  // namespace test
