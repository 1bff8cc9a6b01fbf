// CSearchProfileDlg: the page's life. Fetching, building, the images, the
// animation and its 60-second limit, errors, rotation and the input panel.
// Navigation, forms and special links are in search_profile_actions.cpp.

#include "pages/search_profile_dlg.h"

#include <filesystem>
#include <system_error>

#include "core/clock.h"
#include "core/device_root.h"
#include "core/window.h"
#include "net/packet_types.h"
#include "net/transport.h"
#include "pages/page_parser.h"
#include "res/resource_ids.h"
#include "session/session.h"
#include "shell/input_panel.h"
#include "shell/menu_bar.h"
#include "ui/app_messages.h"
#include "ui/form_layout.h"
#include "ui/input_box.h"
#include "ui/input_panel.h"
#include "ui/screen_metrics.h"
#include "ui/text_label.h"
#include "ui/title_bar.h"

namespace {

constexpr DWORD kChildStyle = WS_CHILD | WS_VISIBLE;
constexpr int kDownArrowLift = 5;
constexpr int kErrorTextTop = 5;

// Removes a downloaded file named by its device path; an empty path is
// simply nothing to remove.
void DeleteDeviceFile(const CString& device_path) {
  if (device_path.IsEmpty()) return;
  std::filesystem::path path;
  if (!device_root::MapPath(device_path.view(), &path)) return;
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

}  // namespace

BEGIN_MESSAGE_MAP(CSearchProfileDlg, CStackedDialog)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_TIMER()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_SETTINGCHANGE()
ON_WM_HOTKEY()
ON_MESSAGE(WM_PAGE_DOWNLOADED, &CSearchProfileDlg::OnPageDownloaded)
ON_MESSAGE(WM_IMAGE_DOWNLOADED, &CSearchProfileDlg::OnImageDownloaded)
ON_MESSAGE(WM_PACKET_ARRIVED, &CSearchProfileDlg::OnPacketArrived)
ON_MESSAGE(WM_FIELD_ACTIVATED, &CSearchProfileDlg::OnFieldActivated)
ON_MESSAGE(WM_CHECKBOX_CLICKED, &CSearchProfileDlg::OnCheckboxClicked)
ON_MESSAGE(WM_LINK_CLICKED, &CSearchProfileDlg::OnLinkClicked)
ON_COMMAND(ID_CLOSEMENU_CLOSE, &CSearchProfileDlg::OnCloseCommand)
ON_COMMAND(ID_BACKCONTINUE_BACK, &CSearchProfileDlg::OnCloseCommand)
ON_COMMAND(ID_BACK_BACK, &CSearchProfileDlg::OnCloseCommand)
ON_COMMAND(ID_CLOSEMENU_MENU, &CSearchProfileDlg::OnMenu)
END_MESSAGE_MAP()

CSearchProfileDlg::CSearchProfileDlg(CWnd* parent) : CStackedDialog(IDD_PAGE_VIEWER, parent), m_layout(this) {
  m_orientation = GetScreenOrientation();
}

CSearchProfileDlg::~CSearchProfileDlg() {
  // Controls first (they are children of the dialog), then the files.
  m_layout.Clear();
  DeleteImageFiles();
  m_images.clear();
}

CTransport* CSearchProfileDlg::Transport() const { return m_transport ? m_transport : GetTransport(); }

BOOL CSearchProfileDlg::OnInitDialog() {
  CStackedDialog::OnInitDialog();
  HideDoneButton(m_hWnd, FALSE);
  // Back arrives as WM_HOTKEY: it erases in a field or goes back a page.
  m_form.SetSoftKeyMenus(IDR_MENU_CLOSE_MENU, IDR_MENU_CLOSE_MENU);
  CreateBars();
  m_animationStrip.LoadBitmap(IDB_LOADING_STRIP);
  StartTimer();
  CTransport* transport = Transport();
  if (!transport || !transport->QueuePageFetch(m_hWnd, PKT_FETCH_PAGE, m_pageUrl, nullptr)) ShowLoadError();
  return TRUE;
}

void CSearchProfileDlg::RaiseBars() {
  // The page scrolls under the bars and the arrows, never over them.
  for (CWnd* bar : {static_cast<CWnd*>(m_titleBar), static_cast<CWnd*>(m_statusBar.get()),
                    static_cast<CWnd*>(m_upArrow), static_cast<CWnd*>(m_downArrow)}) {
    if (bar && bar->m_hWnd) bar->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
}

void CSearchProfileDlg::CreateBars() {
  if (!m_upArrow) {
    m_form.CreateArrows(kUpArrowId, kDownArrowId);
    m_upArrow = m_form.UpArrow();
    m_downArrow = m_form.DownArrow();
    GetScreenArrowRects(&m_upArrowRect, &m_downArrowRect);
    OffsetRect(&m_downArrowRect, 0, -kDownArrowLift);
    m_downArrow->MoveWindow(&m_downArrowRect, FALSE);
    m_upArrow->ShowWindow(SW_HIDE);
    m_downArrow->ShowWindow(SW_HIDE);
  }
  if (!m_titleBar) {
    GetTitleRect(&m_titleRect);
    m_titleBar = m_form.CreateTitle(CString(), static_cast<int>(kTitleBarId));
  }
  if (!m_statusBar) {
    CRect client;
    GetClientRect(&client);
    m_statusRect = RECT{client.left, client.bottom - kStatusBarHeight, client.right, client.bottom};
    m_statusBar = std::make_unique<CTitleBar>();
    CreateTitleBar(m_statusBar.get(), m_statusRect, this, kStatusBarId, kLoadingText, kChildStyle);
    m_statusBar->SetFormat(0);
  }
}

// ---- Timer and animation -----------------------------------------------------------------

void CSearchProfileDlg::StartTimer() {
  StopTimer();
  m_fetchStarted = GetTickCount();
  m_timer = SetTimer(kAnimationTimer, kAnimationPeriodMs, nullptr);
}

void CSearchProfileDlg::StopTimer() {
  if (m_timer && m_hWnd) KillTimer(kAnimationTimer);
  m_timer = 0;
}

void CSearchProfileDlg::OnTimer(UINT_PTR id) {
  if (id != kAnimationTimer) {
    CStackedDialog::OnTimer(id);
    return;
  }
  m_frame = (m_frame + 1) % 4;
  ++m_ticks;
  // The limit is measured on the clock, so a busy moment that delays the
  // ticks does not stretch it.
  if (GetTickCount() - m_fetchStarted >= kPageTimeLimitMs) {
    AbortPage();
    ShowLoadError();
  }
  Invalidate(TRUE);
}

POINT CSearchProfileDlg::GetAnimationOrigin() const {
  CRect client;
  GetClientRect(&client);
  const int x = client.Width() <= 11 ? 0 : client.Width() - 13;
  return POINT{x, client.Height() - 32};
}

void CSearchProfileDlg::DrawLoadingAnimation(CDC& dc, const CRect&) {
  if (!m_animationStrip.GetSafeHandle()) return;
  CDC strip;
  strip.CreateCompatibleDC(&dc);
  CBitmap* old = strip.SelectObject(&m_animationStrip);
  const POINT at = GetAnimationOrigin();
  dc.BitBlt(at.x, at.y, kCellSize, kCellSize, &strip, m_frame * kCellSize, 0, SRCCOPY);
  strip.SelectObject(old);
}

BOOL CSearchProfileDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CSearchProfileDlg::OnPaint() {
  CPaintDC paint(this);
  CRect client;
  GetClientRect(&client);
  if (m_loading) {
    CDC memory;
    memory.CreateCompatibleDC(&paint);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&paint, std::max(client.Width(), 1), std::max(client.Height(), 1));
    CBitmap* old = memory.SelectObject(&bitmap);
    memory.FillSolidRect(&client, RGB(255, 255, 255));
    DrawLoadingAnimation(memory, client);
    paint.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
    memory.SelectObject(old);
    return;
  }
  paint.FillSolidRect(&client, RGB(255, 255, 255));
  if (m_error) {
    // Below the title bar, so the whole text shows.
    CRect text = client;
    text.top = m_titleRect.bottom + kErrorTextTop;
    text.bottom = m_statusRect.top;
    text.left += 4;
    text.right -= 4;
    const LOGFONT lf = MakeToolkitLogFont(FontWeight::Normal, FontUnderline::No);
    CFont font;
    font.CreateFontIndirect(&lf);
    CFont* old = paint.SelectObject(&font);
    paint.SetBkMode(TRANSPARENT);
    paint.SetTextColor(RGB(0, 0, 0));
    paint.DrawText(kErrorText, &text, DT_WORDBREAK | DT_NOPREFIX);
    paint.SelectObject(old);
    return;
  }
  if (GetScreenOrientation() != m_orientation) PlaceArrowsAfterRotation();
}

void CSearchProfileDlg::PlaceArrowsAfterRotation() {
  GetScreenArrowRects(&m_upArrowRect, &m_downArrowRect);
  if (m_upArrow) m_upArrow->MoveWindow(&m_upArrowRect, TRUE);
  PlaceDownArrow();
  UpdateArrows();
  m_orientation = GetScreenOrientation();
}

void CSearchProfileDlg::PlaceDownArrow() {
  if (!m_downArrow || !m_downArrow->m_hWnd) return;
  // Above the input panel while it is up, where it can be seen.
  const RECT at = AboveInputPanel(m_downArrowRect);
  m_downArrow->MoveWindow(&at, TRUE);
}

void CSearchProfileDlg::UpdateArrows() {
  const int count = m_layout.Count();
  if (count == 0) return;
  UpdateFormArrowsWithBar(m_layout.At(0), m_layout.At(count - 1), m_upArrow, m_downArrow);
  // What the panel covers lies below the view too.
  if (m_layout.At(count - 1).bottom > VisibleBottom() && m_downArrow && m_downArrow->m_hWnd) {
    m_downArrow->ShowWindow(SW_SHOW);
  }
}

int CSearchProfileDlg::VisibleBottom() const {
  // Above the status line, and above the input panel while it is up (the
  // dialog keeps its size under the panel).
  CRect client;
  GetClientRect(&client);
  return std::min(static_cast<int>(client.bottom) - kStatusBarHeight, InputPanelVisibleBottom(*this));
}

// ---- Page reset and errors -------------------------------------------------------------------

void CSearchProfileDlg::AbortPage() {
  m_layout.Clear();
  m_focus = -1;
  m_imagesRemaining = 0;
  m_frame = 0;
  m_ticks = 0;
  m_pageBuilt = false;
  if (m_upArrow && m_upArrow->m_hWnd) m_upArrow->ShowWindow(SW_HIDE);
  if (m_downArrow && m_downArrow->m_hWnd) m_downArrow->ShowWindow(SW_HIDE);
  DeleteImageFiles();
  m_images.clear();
  m_awaitedImages.clear();
  m_imagesAsked = 0;
}

void CSearchProfileDlg::ResetPage() {
  AbortPage();
  StartTimer();
  m_loading = true;
  m_pageBuilt = false;
  m_error = false;
  if (m_titleBar) m_titleBar->SetTitle(CString());
  if (m_statusBar) m_statusBar->SetTitle(kLoadingText);
  Invalidate(TRUE);
}

void CSearchProfileDlg::ShowLoadError() {
  m_loading = false;
  m_error = true;
  if (m_titleBar) m_titleBar->SetTitle(kErrorTitle);
  // Nothing is loading any more: the status line must not say so.
  if (m_statusBar) m_statusBar->SetTitle(CString());
  StopTimer();
  Invalidate(TRUE);
}

void CSearchProfileDlg::DeleteImageFiles() {
  for (PendingImage& image : m_images) {
    DeleteDeviceFile(image.local_file);
    image.local_file.Empty();
  }
}

void CSearchProfileDlg::DiscardStrayImages() {
  // Pictures downloaded for a page that is gone: nobody will show them.
  CTransport* transport = Transport();
  if (!transport) return;
  for (CString path = transport->PopDownloadedImage(); !path.IsEmpty(); path = transport->PopDownloadedImage()) {
    DeleteDeviceFile(path);
  }
}

// ---- The page arrives ---------------------------------------------------------------------------

LRESULT CSearchProfileDlg::OnPageDownloaded(WPARAM wParam, LPARAM lParam) {
  // Only a page being waited for is built: an answer after the error, or
  // after the page is all there, belongs to no fetch of this page.
  if (m_error || !m_loading || m_pageBuilt) return 0;
  const auto bytes = static_cast<std::uint32_t>(wParam);
  if (lParam == 0 || bytes == 0) {
    ShowLoadError();
    return 0;
  }
  BuildPage(bytes);
  return 0;
}

void CSearchProfileDlg::BuildPage(std::uint32_t bytes) {
  CTransport* transport = Transport();
  // The page is read whole into memory; a page larger than the parser takes
  // is cut there (the parser would cut it anyway).
  const std::size_t size = std::min<std::size_t>(bytes, kMaxPageBytes);
  std::vector<BYTE> buffer(std::max<std::size_t>(size, transport ? transport->GetPageSize() : 0), 0);
  // A page file that cannot be read back gives an empty page.
  if (!transport || !transport->ReadPageFile(buffer.data(), buffer.size())) std::fill(buffer.begin(), buffer.end(), 0);
  BuildFromBytes(buffer.data(), std::min(size, buffer.size()));
}

void CSearchProfileDlg::ShowPageBytes(std::string_view bytes) {
  ResetPage();
  BuildFromBytes(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
}

void CSearchProfileDlg::BuildFromBytes(const BYTE* bytes, std::size_t size) {
  // A page is only ever built on an empty view.
  if (m_layout.Count() > 0) AbortPage();
  {
    // The parser's tokens go before the controls are made.
    CPageParser parser;
    m_items.clear();
    parser.SetBaseUrl(m_pageUrl);
    // One element past the layout's bound tells it the page goes on.
    parser.SetElementLimit(PageLayout::kMaxElements + 1);
    parser.Tokenize(bytes, size);
    m_forms.clear();
    parser.Parse(&m_items, &m_forms);
    parser.GetPageInfo(nullptr);
  }

  m_layout.Build(m_items, m_titleBar);
  m_items.clear();
  m_images = std::move(m_layout.Images());
  m_layout.Images().clear();
  m_focus = m_layout.InitialFocus();

  const int count = m_layout.Count();
  if (count > 0) {
    UpdateFormArrowsWithBar(m_layout.At(0), m_layout.At(count - 1), m_upArrow, m_downArrow);
  } else {
    m_upArrow->ShowWindow(SW_HIDE);
    m_downArrow->ShowWindow(SW_HIDE);
  }
  ShowFocusHint();
  m_layout.CenterRows();
  ShowControlsInView();
  RaiseBars();
  StartImageDownloads();
}

void CSearchProfileDlg::ShowFocusHint() {
  CString hint;
  if (m_focus >= 0 && m_focus < m_layout.Count()) {
    const FormItem& item = m_layout.At(m_focus);
    if (auto* label = dynamic_cast<CTextLabel*>(item.control)) {
      if (item.kind == FORM_LINK || item.kind == FORM_ACTION_LINK) hint = label->GetHintText();
    } else if (auto* box = dynamic_cast<CInputBox*>(item.control)) {
      if (item.kind == FORM_BUTTON || item.kind == FORM_EDIT) hint = box->GetHintText();
    }
  }
  if (m_statusBar) m_statusBar->SetTitle(hint);
}

// ---- Images ---------------------------------------------------------------------------------------

void CSearchProfileDlg::StartImageDownloads() {
  // Files left over from an earlier page (answers that came after it was
  // left) go now rather than never.
  DiscardStrayImages();
  m_pageBuilt = true;
  m_awaitedImages.clear();
  m_imagesAsked = 0;
  m_imagesAnswered = 0;
  if (m_images.empty()) {
    m_loading = false;
    StopTimer();
    Invalidate(TRUE);
    m_imagesRemaining = 0;
    return;
  }
  CTransport* transport = Transport();
  const int total = static_cast<int>(m_images.size());
  m_imagesAsked = total;
  m_imagesAnswered = 0;
  ShowImageProgress(0, total);
  for (int i = 0; i < total; ++i) {
    const bool queued = transport && transport->QueueImageFetch(m_hWnd, m_images[static_cast<std::size_t>(i)].source);
    if (queued) {
      m_awaitedImages.push_back(i);
    } else {
      // Never asked for: it will never be answered, so it cannot take the
      // answer meant for another image.
      SetFormPictureFailed(m_layout.Items(), m_layout.Count(), m_images[static_cast<std::size_t>(i)].element);
      ++m_imagesAnswered;
    }
  }
  m_imagesRemaining = static_cast<int>(m_awaitedImages.size());
  if (m_awaitedImages.empty()) {
    m_loading = false;
    StopTimer();
    Invalidate(TRUE);
  }
}

void CSearchProfileDlg::ShowImageProgress(int answered, int total) {
  CString text(kLoadingImagesText);
  CString numbers;
  numbers.Format(u"%d/%d", answered + 1, total);
  text += numbers;
  if (m_statusBar) m_statusBar->SetTitle(text);
}

LRESULT CSearchProfileDlg::OnImageDownloaded(WPARAM, LPARAM lParam) {
  CTransport* transport = Transport();
  if (!m_pageBuilt || m_awaitedImages.empty()) {
    // The answer to a picture of a page that is gone.
    if (lParam && transport) DeleteDeviceFile(transport->PopDownloadedImage());
    return 0;
  }
  // Answers come in the order the downloads were asked for.
  const int index = m_awaitedImages.front();
  m_awaitedImages.pop_front();
  PendingImage& image = m_images[static_cast<std::size_t>(index)];
  auto* box = m_layout.ControlAt<CInputBox>(image.element);
  bool shown = false;
  if (lParam && transport) {
    image.local_file = transport->PopDownloadedImage();
    // A file that is no picture we can read shows the crossed-out placeholder.
    shown = box && !image.local_file.IsEmpty() && box->LoadPicture(image.local_file);
  }
  if (!shown) SetFormPictureFailed(m_layout.Items(), m_layout.Count(), image.element);
  ++m_imagesAnswered;
  --m_imagesRemaining;
  ShowImageProgress(m_imagesAnswered, m_imagesAsked);
  if (m_imagesRemaining <= 0) {
    m_imagesRemaining = 0;
    m_loading = false;
    if (m_statusBar) m_statusBar->SetTitle(kLoadingCompleteText);
    StopTimer();
  }
  Invalidate(TRUE);
  return 0;
}

// ---- Window events ------------------------------------------------------------------------------

void CSearchProfileDlg::OnDestroy() {
  CStackedDialog::OnDestroy();
  StopTimer();
  // The page's controls go before the window system takes the dialog's
  // children one by one.
  m_layout.Clear();
}

void CSearchProfileDlg::OnSize(UINT type, int cx, int cy) {
  CStackedDialog::OnSize(type, cx, cy);
  if (m_statusBar && m_statusBar->m_hWnd) {
    // A new bar for the new screen: a title bar left to itself would follow
    // the rotation to the top of the screen.
    const CString text = m_statusBar->GetTitle();
    m_statusBar->DestroyWindow();
    m_statusBar.reset();
    CreateBars();
    m_statusBar->SetTitle(text);
  }
  const int count = m_layout.Count();
  if (count == 0) return;
  core::InvalidationBatch batch;
  m_layout.Relayout();
  RaiseBars();
  // The page starts at its top again; the focused element is brought back
  // into what is seen of the turned screen (above the panel when it is up).
  KeepFocusedInView();
}

void CSearchProfileDlg::OnSettingChange(UINT flags, LPCTSTR section) {
  CStackedDialog::OnSettingChange(flags, section);
  if (flags != SPI_SETSIPINFO || !m_downArrow || !m_downArrow->m_hWnd) return;
  // Up or down, the arrow goes where it is seen and the focused element
  // stays in view (a page turned under the panel may have left it below).
  PlaceDownArrow();
  KeepFocusedInView();
}

void CSearchProfileDlg::CheckInputPanel() {
  if (IsInputPanelUp()) KeepFocusedInView();
}

void CSearchProfileDlg::KeepFocusedInView() {
  const int count = m_layout.Count();
  if (count == 0) return;
  if (m_focus >= 0 && m_focus < count) {
    const FormItem& item = m_layout.At(m_focus);
    // The panel's top (or the status line's) is where the view ends, for any
    // focused element (a link or button under the panel would take Enter
    // unseen). An element below it comes up, no further than to show its
    // top when it is taller than the view; the page is never moved down,
    // so a page scrolled past its focus for reading stays where it is.
    const int bottom = VisibleBottom();
    const int top = static_cast<int>(m_titleRect.bottom);
    int dy = 0;
    if (item.bottom > bottom) dy = std::min(0, std::max(bottom - item.bottom, top - item.top));
    if (dy != 0) {
      core::InvalidationBatch batch;
      MoveFormItems(m_layout.Items(), count, dy);
    }
  }
  UpdateArrows();
  ShowControlsInView();
}

void CSearchProfileDlg::ShowControlsInView() {
  CRect client;
  GetClientRect(&client);
  m_layout.ShowInView(client.top, client.bottom, m_focus);
}
