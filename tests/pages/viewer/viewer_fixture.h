#pragma once

// The page viewer run modally over a live transport: the test gateway on
// loopback TCP ("gw.test") takes uploads, its web server serves the demo
// community pages as "pages.test" (the service's page host), and a second
// server stands for any other host ("elsewhere.test"). Steps run at the UI
// thread's idle moments inside whatever modal loop is up; keys are injected
// as a person presses them. Time is virtual.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/device_root.h"
#include "core/input.h"
#include "core/platform_reset.h"
#include "demo_pages.h"
#include "display/headless_display.h"
#include "net/transport/transport_fixture.h"
#include "pages/browser_launch.h"
#include "pages/page_screens.h"
#include "pages/search_profile_dlg.h"
#include "res/resources.h"
#include "shell/input_panel.h"
#include "support/script_driver.h"
#include "support/temp_device_root.h"
#include "ui/dialogs/dialog_test_support.h"
#include "ui/input_box.h"
#include "ui/message_box_dlg.h"
#include "ui/text_label.h"
#include "ui/title_bar.h"

namespace viewer_test {

using test_support::ScriptDriver;
using test_support::Step;
namespace pages = gateway::demo_pages;

inline CString Index() { return CString::FromUtf8(pages::Address("pages.test", pages::kIndexPath)); }
inline CString Profile() { return CString::FromUtf8(pages::Address("pages.test", pages::kProfilePath)); }

class ViewerTest : public TransportTest {
 protected:
  // The platform is reset after each test, not before: a reset would also
  // take away the virtual clock the transport fixture has just installed.
  void SetUp() override {
    res::RegisterAppResources();
    TransportTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(gw.StartWeb());
    pages::Install(gw.Web(), "pages.test");
    ASSERT_TRUE(elsewhere.Start());
    NetResolverMap("pages.test", 80, gw.Web().Port());
    NetResolverMap("elsewhere.test", 80, elsewhere.Port());
    t.SetPageHost(u"pages.test");
    ASSERT_TRUE(Connect());
    browser_launch::SetLauncher([this](const std::string& url) {
      launched.push_back(url);
      return true;
    });
  }

  void TearDown() override {
    browser_launch::SetLauncher({});
    SetUploadPhotoPicker({});
    t.Shutdown();
    elsewhere.Stop();
    TransportTest::TearDown();
    core::ResetPlatformForTests();
  }

  // Runs the viewer on the address until the steps are done (or it ends);
  // returns its end code, -1 when it never ended.
  INT_PTR Run(const CString& url, std::vector<Step> steps) {
    dialog_test::Recorder owner;
    CSearchProfileDlg dlg(&owner);
    viewer = &dlg;
    dlg.SetTransport(&t);
    dlg.SetUrl(url);
    dlg.SetResultString(&result);
    ScriptDriver driver(std::move(steps));
    const INT_PTR code = dlg.DoModal();
    // Every step acted (the last one usually ends the viewer before the
    // driver looks again): nothing failed.
    failure = driver.Failure();
    if (failure == "timed out") failure.clear();
    viewer = nullptr;
    return code;
  }

  // ---- Conditions ----
  bool Shown() const {
    return viewer && viewer->m_hWnd && viewer->IsPageBuilt() && !viewer->IsLoading() && !viewer->IsError();
  }
  bool ShowsTitle(const char16_t* title) const { return Shown() && viewer->GetTitleBar()->GetTitle() == title; }
  CString Status() const { return viewer && viewer->GetStatusBar() ? viewer->GetStatusBar()->GetTitle() : CString(); }
  static bool PanelUp() {
    SIPINFO info;
    return SHSipInfo(SPI_GETSIPINFO, 0, &info, 0) && (info.fdwFlags & SIPF_ON);
  }
  // The lowest client row of the viewer the user sees, worked out apart
  // from the viewer's own: the status line's top, or the input panel's
  // while it is up.
  int SeenBottom() const {
    CRect client;
    viewer->GetClientRect(&client);
    int bottom = client.bottom - CSearchProfileDlg::kStatusBarHeight;
    if (SIPINFO info; SHSipInfo(SPI_GETSIPINFO, 0, &info, 0) && (info.fdwFlags & SIPF_ON)) {
      POINT top{0, info.rcSipRect.top};
      viewer->ScreenToClient(&top);
      bottom = std::min<int>(bottom, top.y);
    }
    return bottom;
  }

  // The first element of this kind whose label or field passes the test.
  int Find(std::int32_t kind, const std::function<bool(CWnd*)>& match = nullptr) const {
    if (!viewer) return -1;
    for (int i = 0; i < viewer->GetElementCount(); ++i) {
      const FormItem& item = viewer->GetElement(i);
      if (item.kind == kind && (!match || match(item.control))) return i;
    }
    return -1;
  }
  int FindLabel(std::int32_t kind, const char16_t* text) const {
    return Find(kind, [text](CWnd* c) {
      auto* label = dynamic_cast<CTextLabel*>(c);
      return label && label->GetText() == text;
    });
  }
  int FindField(std::int32_t kind, const char16_t* name) const {
    return Find(kind, [name](CWnd* c) {
      auto* box = dynamic_cast<CInputBox*>(c);
      return box && box->GetFieldName() == name;
    });
  }

  // Presses Down (or Up) one at a time until the focus is on the element
  // `which` names (looked up afresh each time).
  Step FocusOn(std::string name, std::function<int()> which, UINT key = VK_DOWN) {
    return {std::move(name),
            [this, which, key] {
              const int target = which();
              if (target < 0 || !Shown()) return false;  // keys only once the page is all there
              if (viewer->GetFocusIndex() == target) return true;
              core::InjectKeyPress(key);
              return false;
            },
            nullptr};
  }

  static Step Press(std::string name, std::function<bool()> ready, UINT key) {
    return {std::move(name), std::move(ready), [key] { core::InjectKeyPress(key); }};
  }

  // The box in front, when it has this title.
  static CPopupMsgDlg* Box(const char16_t* title) {
    for (CPopupMsgDlg* box : dialog_test::FindVisible<CPopupMsgDlg>()) {
      if (box->GetTitle() == title) return box;
    }
    return nullptr;
  }

  // Page requests the web server read for this path.
  std::vector<gateway::HttpRequest> PageRequests(const std::string& path) {
    std::vector<gateway::HttpRequest> out;
    for (const auto& r : gw.Web().Requests()) {
      if (r.path == path) out.push_back(r);
    }
    return out;
  }

  // A file of n bytes under the device root; its device path.
  CString WritePhoto(const char16_t* name, std::size_t n) {
    std::filesystem::path path;
    const CString device = CString(u"\\My Documents\\") + name;
    EXPECT_TRUE(device_root::MapPath(device.view(), &path));
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(n, 'p');
    return device;
  }

  // Files the viewer's downloads left in the image folder (the page file
  // itself aside).
  static std::vector<std::string> ImageFiles() {
    std::vector<std::string> out;
    std::filesystem::path folder;
    if (!device_root::MapPath(u"..\\windows", &folder) || !std::filesystem::exists(folder)) return out;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name != "htmlcode.txt") out.push_back(name);
    }
    return out;
  }

  static std::filesystem::path SnapshotDir() { return dialog_test::SnapshotFolder() / "pages"; }

  test_support::TempDeviceRoot root;
  gateway::HttpServer elsewhere;
  CSearchProfileDlg* viewer = nullptr;
  CString result = u"untouched";
  std::vector<std::string> launched;
  std::string failure;
};

}  // namespace viewer_test
