#pragma once

// The screen behind GetOpenFileNameEx: a title band and one row per picture
// file, the selected row highlighted, scrolled to keep it in view.

#include <string>
#include <vector>

#include "afx/cdialog.h"
#include "afx/cstring.h"

namespace shell {

class PicturePickerDlg : public CDialog {
 public:
  static constexpr int kTitleHeight = 20;
  static constexpr int kRowHeight = 20;

  // `folder`: a device path; `patterns`: "*.jpg;*.gif" style.
  PicturePickerDlg(CWnd* parent, CString title, CString folder, CString patterns);
  ~PicturePickerDlg() override;

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnOK() override;
  afx_msg BOOL OnEraseBkgnd(CDC* dc);

  // The picked file's device path (after IDOK).
  const CString& GetChosenPath() const { return chosen_; }
  // The files listed, in order (names only).
  const std::vector<CString>& GetFiles() const { return files_; }
  int GetSelection() const { return selection_; }

  // The names in `folder` (a device path) whose extension matches one of
  // the patterns, sorted without regard to case.
  static std::vector<CString> ListPictures(const CString& folder, const CString& patterns);

 protected:
  afx_msg void OnPaint();

  DECLARE_MESSAGE_MAP()

 private:
  int VisibleRows() const;

  CString title_;
  CString folder_;
  CString patterns_;
  std::vector<CString> files_;
  int selection_ = 0;
  int first_ = 0;
  CString chosen_;
  HFONT font_ = nullptr;
};

}  // namespace shell
