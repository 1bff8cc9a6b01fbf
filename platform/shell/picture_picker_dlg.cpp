/*
 * Lists the files of one device folder that match the patterns and lets the user pick one with the
 * keys. OnInitDialog fills files_ once; after that the keys only move selection_ and first_, the
 * top row shown, and OnPaint draws from these three. OnOK joins the folder and the selected name
 * into chosen_, which the caller reads after the modal loop ends.
 */
#include "shell/picture_picker_dlg.h"

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <span>
#include <utility>

#include "afx/cdc.h"
#include "core/device_root.h"
#include "shell/menu_bar.h"
#include "shell/shell_font.h"

namespace shell {
namespace {

constexpr COLORREF kTitleBand = RGB(166, 202, 240);
constexpr COLORREF kSelected = RGB(51, 102, 153);

// The soft keys: Back leaves (as the Back key does), Select picks (as Enter).
constexpr core::MenuResourceItem kKeys[] = {{IDCANCEL, u"Back"}, {IDOK, u"Select"}};

// Folds only A to Z; other characters keep their case, in matching and in sorting alike.
std::u16string Lower(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return out;
}

// The extensions (".jpg") of "*.jpg;*.gif" patterns, lower case.
std::vector<std::u16string> Extensions(const CString& patterns) {
  std::vector<std::u16string> out;
  std::u16string_view rest = patterns.view();
  while (!rest.empty()) {
    const std::size_t semi = rest.find(u';');
    std::u16string_view one = rest.substr(0, semi);
    // Dropping the star turns "*.JPG" into ".JPG", stored as ".jpg". A bare "*" becomes empty and
    // is skipped, since an empty ending would match every name.
    if (one.starts_with(u"*")) one.remove_prefix(1);
    if (!one.empty()) out.push_back(Lower(one));
    if (semi == std::u16string_view::npos) break;
    rest.remove_prefix(semi + 1);
  }
  return out;
}

}  // namespace

BEGIN_MESSAGE_MAP(PicturePickerDlg, CDialog)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

PicturePickerDlg::PicturePickerDlg(CWnd* parent, CString title, CString folder, CString patterns)
    : CDialog(0, parent), title_(std::move(title)), folder_(std::move(folder)), patterns_(std::move(patterns)) {}

PicturePickerDlg::~PicturePickerDlg() {
  if (font_) ::DeleteObject(font_);
}

std::vector<CString> PicturePickerDlg::ListPictures(const CString& folder, const CString& patterns) {
  std::vector<CString> names;
  std::filesystem::path real;
  if (!device_root::MapPath(folder.view(), &real)) return names;
  std::error_code ec;
  // With an error code, a missing folder gives an empty list here instead of an exception.
  if (!std::filesystem::is_directory(real, ec)) return names;
  const auto extensions = Extensions(patterns);
  for (const auto& entry : std::filesystem::directory_iterator(real, ec)) {
    if (!entry.is_regular_file(ec)) continue;
    const CString name = CString::FromUtf8(entry.path().filename().string());
    const std::u16string lower = Lower(name.view());
    if (std::any_of(extensions.begin(), extensions.end(),
                    [&](const std::u16string& ext) { return lower.ends_with(ext); })) {
      names.push_back(name);
    }
  }
  std::sort(names.begin(), names.end(),
            [](const CString& a, const CString& b) { return Lower(a.view()) < Lower(b.view()); });
  return names;
}

BOOL PicturePickerDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  font_ = CreateShellFont(400);
  // Listed before the bar is made, because an empty list decides which keys the bar gets.
  files_ = ListPictures(folder_, patterns_);
  // A bar of its own, whose keys say what Back and Enter do here: the
  // screen under the picker would otherwise go on showing its own keys.
  // With nothing to pick, only Back.
  const std::span<const core::MenuResourceItem> keys(kKeys);
  CreateMenuBarWithItems(m_hWnd, files_.empty() ? keys.first(1) : keys, SHCMBF_HIDESIPBUTTON);
  SetFocus();
  // FALSE tells the dialog code that the focus is already set, so it does not move it to a
  // control.
  return FALSE;
}

int PicturePickerDlg::VisibleRows() const {
  CRect client;
  GetClientRect(&client);
  // Counts whole rows only: a client height of 275 gives (275 - 20) / 20 = 12. The minimum of 1
  // leaves the scrolling a row to keep in view.
  return std::max(1, (client.Height() - kTitleHeight) / kRowHeight);
}

// Takes Up, Down and Enter before the dialog's own handling sees them. selection_ stays within the
// list, and stays 0 when the list is empty.
BOOL PicturePickerDlg::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN) {
    const int count = static_cast<int>(files_.size());
    switch (msg->wParam) {
      case VK_UP:
        if (selection_ > 0) --selection_;
        break;
      case VK_DOWN:
        if (selection_ + 1 < count) ++selection_;
        break;
      case VK_RETURN:
        OnOK();
        return TRUE;
      default:
        return CDialog::PreTranslateMessage(msg);
    }
    if (selection_ < first_) first_ = selection_;
    // With 12 rows and first_ 0, moving to index 12 gives first_ = 12 - 12 + 1 = 1, so the
    // selection becomes the bottom row.
    if (selection_ >= first_ + VisibleRows()) first_ = selection_ - VisibleRows() + 1;
    Invalidate(FALSE);
    return TRUE;
  }
  return CDialog::PreTranslateMessage(msg);
}

void PicturePickerDlg::OnOK() {
  if (files_.empty()) return;  // nothing to pick: only Back leaves
  chosen_ = folder_;
  // Adds a separator only where the folder lacks one: "\My Documents" gets it, the root "\" does
  // not.
  if (!chosen_.IsEmpty() && chosen_[chosen_.GetLength() - 1] != u'\\') chosen_ += u"\\";
  chosen_ += files_[static_cast<std::size_t>(selection_)];
  CDialog::OnOK();
}

// Reports the background as done, since OnPaint fills the whole client area and erasing first
// would only flicker.
BOOL PicturePickerDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void PicturePickerDlg::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, RGB(255, 255, 255));
  // The old font is put back at the end, so that font_ is not still selected in a DC when the
  // destructor deletes it.
  HGDIOBJ oldFont = ::SelectObject(dc.m_hDC, font_);
  dc.SetBkMode(TRANSPARENT);
  RECT band{0, 0, client.right, kTitleHeight};
  dc.FillSolidRect(&band, kTitleBand);
  dc.SetTextColor(RGB(0, 0, 0));
  dc.DrawText(title_, &band, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if (files_.empty()) {
    RECT row{4, kTitleHeight, client.right - 4, kTitleHeight + kRowHeight};
    dc.DrawText(CString(u"No pictures"), &row, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  const int rows = VisibleRows();
  for (int i = 0; i < rows && first_ + i < static_cast<int>(files_.size()); ++i) {
    const int index = first_ + i;
    RECT row{0, kTitleHeight + i * kRowHeight, client.right, kTitleHeight + (i + 1) * kRowHeight};
    if (index == selection_) dc.FillSolidRect(&row, kSelected);
    dc.SetTextColor(index == selection_ ? RGB(255, 255, 255) : RGB(0, 0, 0));
    RECT text{row.left + 4, row.top, row.right - 4, row.bottom};
    dc.DrawText(files_[static_cast<std::size_t>(index)], &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  ::SelectObject(dc.m_hDC, oldFont);
}

}  // namespace shell
