#pragma once

// Helpers for driving dialogs headless on the test thread: a fresh platform
// and device per test, a script whose steps run one after another inside
// whatever modal loop is running, a window that records the notifications a
// box sends its parent, and finders for the running boxes.

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "afx/cdc.h"
#include "core/device_root.h"
#include "core/input.h"
#include "core/platform_reset.h"
#include "res/resources.h"
#include "support/temp_device_root.h"
#include "ui/app_messages.h"

namespace dialog_test {

using test_support::TempDeviceRoot;

// Where snapshots for a person to look at go.
inline std::filesystem::path SnapshotFolder() {
  const char* env = std::getenv("ZINTU_BINARY_DIR");
  return std::filesystem::path(env ? env : ZINTU_BINARY_DIR) / "snapshots";
}

// Runs its steps one per posted message, so everything a step queued
// (keys, commands, paints) is handled before the next step starts.
class Script : public CWnd {
 public:
  static constexpr UINT kStepMessage = WM_APP + 77;

  Script() { CWnd::CreateEx(0, nullptr, u"script", WS_POPUP, 0, 0, 0, 0, nullptr, 0); }
  ~Script() override {
    if (m_hWnd) DestroyWindow();
  }

  Script& Then(std::function<void()> step) {
    steps_.push_back(std::move(step));
    return *this;
  }
  // Starts running the steps (from the loop that runs when this returns).
  void Start() { PostMessage(kStepMessage); }
  bool Done() const { return steps_.empty(); }
  // Queues the next step now (once per step).
  void Continue() {
    if (continued_) return;
    continued_ = true;
    if (!steps_.empty()) PostMessage(kStepMessage);
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kStepMessage) {
      if (steps_.empty()) return 0;
      auto step = std::move(steps_.front());
      steps_.pop_front();
      // The next step is queued after this one ran, behind the keys and
      // commands it queued. A step that opens a modal box must call
      // Continue() first, so the next step runs inside the box's loop.
      continued_ = false;
      step();
      if (!continued_) Continue();
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }

 private:
  std::deque<std::function<void()>> steps_;
  bool continued_ = false;
};

// A top-level window that keeps the box notifications it is sent.
class Recorder : public CWnd {
 public:
  Recorder() { CWnd::CreateEx(0, nullptr, u"owner", WS_POPUP | WS_VISIBLE, 0, 24, 240, 270, nullptr, 0); }
  ~Recorder() override {
    if (m_hWnd) DestroyWindow();
  }
  std::vector<UINT> received;
  std::function<void(UINT)> on_message;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_POPUP_CONFIRMED || message == WM_POPUP_DISMISSED || message == WM_PROGRESS_CANCELLED) {
      received.push_back(message);
      if (on_message) on_message(message);
      return 0;
    }
    if (message == WM_PAINT) {
      // A plain white screen under the boxes, for the snapshots.
      CPaintDC dc(this);
      CRect client;
      GetClientRect(&client);
      dc.FillSolidRect(&client, RGB(255, 255, 255));
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// The visible window objects of this class, last created first.
template <class T>
std::vector<T*> FindVisible() {
  std::vector<T*> found;
  for (HWND hwnd : core::AllWindows()) {
    if (!::IsWindowVisible(hwnd)) continue;
    if (auto* object = dynamic_cast<T*>(CWnd::FromHandlePermanent(hwnd))) found.push_back(object);
  }
  return found;
}

template <class T>
T* FindOne() {
  auto found = FindVisible<T>();
  return found.size() == 1 ? found.front() : nullptr;
}

// A clean platform with the application's resources, for each test.
class DialogFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ResetPlatformForTests();
    res::RegisterAppResources();
  }
  void TearDown() override { core::ResetPlatformForTests(); }

  TempDeviceRoot device_;
};

}  // namespace dialog_test
