#pragma once

// The base of every screen that opens over the main dialog: it puts itself
// on the main dialog's open-dialog stack when it opens and takes itself off
// before it ends (the shared OnOK and OnCancel), so a lost session can close
// every screen from the top and server notices find the screen in front.
//
// It also takes itself off when its window is destroyed in any other way
// (for example with its owner), so the stack never keeps a dead screen.

#include "afx/cdialog.h"
#include "ui/dialog_stack.h"

// Whether a screen goes on the stack.
enum class Stacking {
  kOnStack,  // every screen over the main dialog
  kOffStack  // a screen that runs before there is a session to lose (login)
};

class CStackedDialog : public CDialog {
 public:
  CStackedDialog(UINT templateId, CWnd* parent, DialogKind kind = DIALOG_KIND_NORMAL,
                 Stacking stacking = Stacking::kOnStack);
  ~CStackedDialog() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  DialogKind GetDialogKind() const { return m_dialogKind; }

 protected:
  // Takes the dialog off the stack; harmless when it is not on it.
  void RemoveFromDialogStack();
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  DialogKind m_dialogKind;
  Stacking m_stacking;
};
