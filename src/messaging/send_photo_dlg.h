#pragma once

// CSendPhotoDlg: the full-screen preview of a picture before it is sent,
// with the soft keys Back and Continue. IDOK (Continue or Enter) means
// send; IDCANCEL (Back) means not. The picture is loaded through the
// platform's image loader, which refuses files over its size limits; a
// picture that cannot be loaded shows the error box and the preview ends
// with IDCANCEL, so nothing is sent.

#include "afx/cstring.h"
#include "ui/form_screen.h"
#include "ui/stacked_dialog.h"

class CSendPhotoDlg : public CStackedDialog {
 public:
  explicit CSendPhotoDlg(CWnd* parent = nullptr);
  ~CSendPhotoDlg() override;

  // The picture's device path (before DoModal).
  void SetDialogText(const CString& path) { m_path = path; }

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  afx_msg BOOL OnEraseBkgnd(CDC* dc);

  // Where the picture is drawn in the client area: below the title, 3/4 of
  // the width and of the height left, centred (the aspect is not kept).
  RECT PictureRect() const;
  bool HasPicture() const { return m_bitmap != nullptr; }

 protected:
  afx_msg void OnPaint();
  afx_msg void OnBack();
  afx_msg void OnContinue();
  afx_msg void OnHotKey(UINT id, UINT modifiers, UINT vk);
  afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);

  DECLARE_MESSAGE_MAP()

 private:
  CString m_path;
  HBITMAP m_bitmap = nullptr;
  CFormScreen m_form{*this};  // title bar, soft keys, Back and the key filter
};
