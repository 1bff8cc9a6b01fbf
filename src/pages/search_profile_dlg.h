#pragma once

// CSearchProfileDlg: the in-app page viewer. A modal full-screen dialog that
// shows one community page at a time (profiles, search results,
// scrapbooks, mail and account pages, pages of server menu entries).
//
// Life of a page: the address is fetched through the transport's page
// request; the page parser describes it; PageLayout builds one control per
// element; then the page's images are downloaded one after the other and
// shown in place. While anything loads, a small animation runs in the lower
// right corner; when the page and its images take longer than 60 seconds
// the page is dropped and an error text shown.
//
// Navigation: the direction pad moves a focus over the page's links and
// fields (scrolling 23 pixels at a time); the action key, a tap or the
// "Menu" soft key activates the focused element: a link fetches its page
// into the same viewer, a button submits its form, a drop-down opens the
// single-choice picker, a check box toggles, and special links hand a value
// back to the opener, upload a photo or open the desktop's browser. The
// Back key closes the viewer (erasing in a focused field first), as "Close"
// does. Every way out ends with IDOK.
//
// One page at a time: every fetch (a link, a form, the reload after an
// upload) first resets the page, and a page is built only on an empty
// view, so two pages never mix.

#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

#include "afx/cdc.h"
#include "afx/cstring.h"
#include "pages/page_item.h"
#include "pages/page_layout.h"
#include "ui/form_item.h"
#include "ui/form_screen.h"
#include "ui/stacked_dialog.h"

class CInputBox;
class CTitleBar;
class CTransport;

class CSearchProfileDlg : public CStackedDialog {
 public:
  static constexpr UINT kTitleBarId = 660;
  static constexpr UINT kStatusBarId = 661;
  static constexpr UINT kUpArrowId = 10000;
  static constexpr UINT kDownArrowId = 10001;
  static constexpr UINT_PTR kAnimationTimer = 2001;
  static constexpr UINT kAnimationPeriodMs = 300;
  // The page and all its images get 60 seconds from the start of the fetch.
  static constexpr DWORD kPageTimeLimitMs = 60000;
  static constexpr int kStatusBarHeight = 20;
  static constexpr int kCellSize = 12;
  static constexpr int kScrollStep = 23;

  static inline const char16_t* const kLoadingText = u"Loading...";
  static inline const char16_t* const kLoadingImagesText = u"Loading Images ";
  static inline const char16_t* const kLoadingCompleteText = u"Loading Complete";
  static inline const char16_t* const kErrorText = u"There was an error loading the page!";
  static inline const char16_t* const kErrorTitle = u"Error";
  static inline const char16_t* const kMenuTitle = u"Menu";
  static inline const char16_t* const kContinueItem = u"Continue";
  static inline const char16_t* const kCloseWindowItem = u"Close Window";
  static inline const char16_t* const kTooLargeText = u"The File is too large,must less than 150K";
  static inline const char16_t* const kWarningTitle = u"Warning";
  static inline const char16_t* const kUnreadablePhotoText = u"The photo could not be read.";
  static inline const char16_t* const kSendFailedText = u"The photo could not be sent.";

  explicit CSearchProfileDlg(CWnd* parent = nullptr);
  ~CSearchProfileDlg() override;

  // The page to show (openers call it before DoModal).
  void SetUrl(const CString& url) { m_pageUrl = url; }
  const CString& GetUrl() const { return m_pageUrl; }
  // Where a special link's value goes; null (the default) keeps none.
  void SetResultString(CString* result) { m_result = result; }
  // The transport pages and uploads go through; the main dialog's when
  // none is given.
  void SetTransport(CTransport* transport) { m_transport = transport; }

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnOK() override;
  void OnCancel() override;

  // Shows a page whose bytes are already at hand (tools, benchmarks), as if
  // it had just been downloaded.
  void ShowPageBytes(std::string_view bytes);

  // ---- Navigation (the key, tap and menu handlers use these) ----
  bool IsTopVisible(int index) const;
  bool IsBottomVisible(int index) const;
  bool CanActivateFocused() const;
  void ActivateFocused();
  void FocusPrevious();
  void FocusNext();
  void FollowLink(int element);
  void SubmitForm(int button_element);
  void OpenSpecialLink(int element);
  void ShowOptionList(int element);

  // ---- State, for tests ----
  bool IsLoading() const { return m_loading; }
  bool IsError() const { return m_error; }
  bool IsPageBuilt() const { return m_pageBuilt; }
  bool IsTimerRunning() const { return m_timer != 0; }
  int GetFrame() const { return m_frame; }
  int GetTicks() const { return m_ticks; }
  int GetFocusIndex() const { return m_focus; }
  int GetElementCount() const { return m_layout.Count(); }
  const FormItem& GetElement(int index) const { return m_layout.At(index); }
  const PageLayout& GetLayout() const { return m_layout; }
  const std::vector<PendingImage>& GetImages() const { return m_images; }
  const std::vector<PageForm>& GetForms() const { return m_forms; }
  CTitleBar* GetTitleBar() const { return m_titleBar; }
  CTitleBar* GetStatusBar() const { return m_statusBar.get(); }
  CInputBox* GetUpArrow() const { return m_upArrow; }
  CInputBox* GetDownArrow() const { return m_downArrow; }
  bool IsUploadPending() const { return m_form.Request().IsOpen(); }
  // Where the animation cell is drawn, in client pixels.
  POINT GetAnimationOrigin() const;

  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnDestroy();
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnSettingChange(UINT flags, LPCTSTR section);
  afx_msg void OnHotKey(UINT id, UINT modifiers, UINT vk);
  afx_msg LRESULT OnPageDownloaded(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnImageDownloaded(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnPacketArrived(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnFieldActivated(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnCheckboxClicked(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnLinkClicked(WPARAM wParam, LPARAM lParam);
  afx_msg void OnCloseCommand();
  afx_msg void OnMenu();

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  CTransport* Transport() const;
  void CreateBars();
  void RaiseBars();
  // The lifecycle.
  void StartTimer();
  void StopTimer();
  void AbortPage();
  void ResetPage();
  void ShowLoadError();
  void BuildPage(std::uint32_t bytes);
  void BuildFromBytes(const BYTE* bytes, std::size_t size);
  void StartImageDownloads();
  void ShowImageProgress(int answered, int total);
  void DeleteImageFiles();
  void DiscardStrayImages();
  void ShowFocusHint();
  void DrawLoadingAnimation(CDC& dc, const CRect& client);
  void PlaceArrowsAfterRotation();
  // The down arrow at its place, raised above the input panel while it is up.
  void PlaceDownArrow();
  // Shows each arrow when the page goes on past that side of the view.
  void UpdateArrows();
  // The first client row below the view: the status line's top, or the
  // input panel's while it is up.
  int VisibleBottom() const;
  // Scrolls the page so that the focused element is inside the view.
  void KeepFocusedInView();
  // Only the elements in the client area keep their windows shown.
  void ShowControlsInView();
  void CheckInputPanel();
  // Resets the page and fetches the address into the viewer (GET, or POST
  // with form data); the error text when it cannot be asked for.
  void Navigate(const CString& address, const CString* form_data);
  void UploadPhoto();
  void GiveFocus(int element);

  CString m_pageUrl;
  std::vector<PageForm> m_forms;
  CString* m_result = nullptr;
  CTransport* m_transport = nullptr;
  // The screen glue: the title bar and arrows, the soft keys, Back in a
  // field, and the upload request whose answer the viewer waits for.
  CFormScreen m_form{*this};
  CTitleBar* m_titleBar = nullptr;
  CInputBox* m_upArrow = nullptr;
  CInputBox* m_downArrow = nullptr;
  // Made anew after a rotation (a title bar left to itself would follow
  // the rotation to the top of the screen).
  std::unique_ptr<CTitleBar> m_statusBar;
  int m_focus = -1;
  int m_imagesRemaining = 0;
  bool m_loading = true;
  bool m_error = false;
  CBitmap m_animationStrip;
  UINT_PTR m_timer = 0;
  int m_frame = 0;
  int m_ticks = 0;
  DWORD m_fetchStarted = 0;  // platform clock, when the fetch began
  bool m_pageBuilt = false;
  int m_orientation = 0;
  PageLayout m_layout;
  std::vector<PageItem> m_items;
  std::vector<PendingImage> m_images;
  // Indices into m_images of the downloads asked for and not yet answered,
  // in the order they were asked for (the order the answers come in).
  std::deque<int> m_awaitedImages;
  int m_imagesAsked = 0;
  int m_imagesAnswered = 0;
  RECT m_titleRect{};
  RECT m_statusRect{};
  RECT m_upArrowRect{};
  RECT m_downArrowRect{};
};
