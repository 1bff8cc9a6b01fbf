#pragma once

// CSendPhotoDlg: the full-screen preview of a picture before it is sent,
// with the soft keys Back and Continue. IDOK (Continue or Enter) means
// send; IDCANCEL (Back) means not. The picture is loaded through the
// platform's image loader, which refuses files over its size limits; a
// picture that cannot be loaded shows the error box and the preview ends
// with IDCANCEL, so nothing is sent.

#include "afx/cstring.h"
#include "ui/form_dialog.h"

class CSendPhotoDlg : public CFormDialog {
 public:
  explicit CSendPhotoDlg(CWnd* parent = nullptr);
  ~CSendPhotoDlg() override;

  // The picture's device path (before DoModal).
  void SetDialogText(const CString& path) { m_path = path; }

  BOOL OnInitDialog() override;
  afx_msg BOOL OnEraseBkgnd(CDC* dc);

  // Where the picture is drawn in the client area: below the title, 3/4 of
  // the width and of the height left, centred (the aspect is not kept).
  RECT PictureRect() const;
  bool HasPicture() const { return m_bitmap != nullptr; }

 protected:
  void OnPaint() override;
  // Enter and Continue send.
  void ActOnRow(int row, ActedBy by) override;

  DECLARE_MESSAGE_MAP()

 private:
  CString m_path;
  HBITMAP m_bitmap = nullptr;
};
