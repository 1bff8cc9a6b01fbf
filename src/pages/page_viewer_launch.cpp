#include "pages/page_screens.h"
#include "pages/search_profile_dlg.h"

// The one way into the page viewer: the menus that show community pages
// call this with the page's address.
INT_PTR OpenPageViewer(CWnd* parent, const CString& url, CString* result) {
  CSearchProfileDlg viewer(parent);
  viewer.SetUrl(url);
  viewer.SetResultString(result);
  return viewer.DoModal();
}
