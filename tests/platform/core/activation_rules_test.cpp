// Activation and keys never land on a hidden or disabled top-level window,
// in the shapes nested screens make: a dialog that focuses while still
// hidden, a disabled window with nothing of its own on show, the active
// window hidden or destroyed while its owner is disabled, and the focus
// left in a window that was disabled under it.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/input.h"
#include "window_test_support.h"

namespace {

using test::MakeWindow;
using test::Recorder;

constexpr RECT kFull{0, 0, 240, 320};
constexpr RECT kControl{0, 0, 50, 20};

class ActivationRules : public ::testing::Test {
 protected:
  void SetUp() override { core::ResetPlatformForTests(); }
  void TearDown() override { core::ResetPlatformForTests(); }
};

TEST_F(ActivationRules, AHiddenWindowThatFocusesIsActivatedOnlyWhenShown) {
  // Nothing on show at all (the login screen at start), then over a shown
  // screen (a chooser over the list).
  for (bool over_a_screen : {false, true}) {
    SCOPED_TRACE(over_a_screen ? "over a screen" : "alone");
    core::ResetPlatformForTests();
    Recorder list_rec, list_edit_rec, dlg_rec, control_rec;
    HWND list = nullptr, list_edit = nullptr;
    if (over_a_screen) {
      list = MakeWindow(&list_rec, WS_VISIBLE, kFull);
      list_edit = MakeWindow(&list_edit_rec, WS_CHILD | WS_VISIBLE, kControl, list, 1);
      SetFocus(list_edit);
    }
    HWND dlg = MakeWindow(&dlg_rec, WS_POPUP, kFull, list);
    HWND control = MakeWindow(&control_rec, WS_CHILD | WS_VISIBLE, kControl, dlg, 2);

    SetFocus(control);  // what its OnInitDialog does
    SetActiveWindow(dlg);
    SetForegroundWindow(dlg);
    EXPECT_EQ(GetActiveWindow(), list);
    EXPECT_EQ(GetFocus(), list_edit);
    EXPECT_EQ(dlg_rec.Count(WM_ACTIVATE), 0);
    EXPECT_EQ(control_rec.Count(WM_SETFOCUS), 0);

    ShowWindow(dlg, SW_SHOW);
    EXPECT_EQ(GetActiveWindow(), dlg);
    EXPECT_EQ(GetFocus(), control);
  }
}

// The list is disabled under a call window, the call window under its
// "disconnected" box, and the hidden login screen under the list; the
// request the list's poll opened is the only window that can take keys.
struct Stack {
  Recorder login_rec, login_button_rec, list_rec, call_rec, call_button_rec, box_rec, request_rec, allow_rec;
  HWND login, login_button, list, call, call_button, box, request, allow;
  int login_activations = 0;

  Stack() {
    login = MakeWindow(&login_rec, WS_VISIBLE, kFull);
    login_button = MakeWindow(&login_button_rec, WS_CHILD | WS_VISIBLE, kControl, login, 1);
    SetFocus(login_button);
    list = MakeWindow(&list_rec, WS_POPUP | WS_VISIBLE, kFull, login);
    EnableWindow(login, FALSE);
    ShowWindow(login, SW_HIDE);
    call = MakeWindow(&call_rec, WS_POPUP | WS_VISIBLE, kFull, list);
    call_button = MakeWindow(&call_button_rec, WS_CHILD | WS_VISIBLE, kControl, call, 3);
    EnableWindow(list, FALSE);
    box = MakeWindow(&box_rec, WS_POPUP | WS_VISIBLE, kFull, call);
    EnableWindow(call, FALSE);
    request = MakeWindow(&request_rec, WS_POPUP | WS_VISIBLE, kFull, list);
    allow = MakeWindow(&allow_rec, WS_CHILD | WS_VISIBLE, kControl, request, 2);
    SetFocus(allow);
    SetActiveWindow(box);  // the box comes back over the request
    login_activations = login_rec.Count(WM_ACTIVATE);
  }
};

TEST_F(ActivationRules, ADisabledWindowWithNothingOfItsOwnOnShowHandsTheKeysToTheTopmostShownWindow) {
  const struct {
    const char* name;
    std::function<void(Stack&)> act;
  } kCases[] = {
      {"the active box hidden", [](Stack& s) { ShowWindow(s.box, SW_HIDE); }},
      {"the active box destroyed", [](Stack& s) { DestroyWindow(s.box); }},
      {"a loop's end activates the call window",
       [](Stack& s) {
         ShowWindow(s.box, SW_HIDE);
         SetActiveWindow(s.call);
       }},
      {"the call window focuses its button",
       [](Stack& s) {
         ShowWindow(s.box, SW_HIDE);
         SetFocus(s.call_button);
       }},
      {"the hidden login screen asked to the front",
       [](Stack& s) {
         ShowWindow(s.box, SW_HIDE);
         SetForegroundWindow(s.login);
         SetFocus(s.login_button);
       }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    core::ResetPlatformForTests();
    Stack s;
    ASSERT_EQ(GetActiveWindow(), s.box);
    c.act(s);
    EXPECT_EQ(GetActiveWindow(), s.request);
    EXPECT_EQ(GetFocus(), s.allow);
    EXPECT_EQ(s.login_rec.Count(WM_ACTIVATE), s.login_activations);

    core::InjectKeyPress(VK_RETURN);
    core::InjectKeyPress(VK_DOWN);
    core::PumpPending();
    EXPECT_EQ(s.allow_rec.Count(WM_KEYDOWN), 2);
    EXPECT_EQ(s.call_button_rec.Count(WM_KEYDOWN) + s.call_rec.Count(WM_KEYDOWN), 0);
    EXPECT_EQ(s.login_button_rec.Count(WM_KEYDOWN) + s.login_rec.Count(WM_KEYDOWN), 0);
  }
}

TEST_F(ActivationRules, KeysLeftWithADisabledWindowReachNothingInIt) {
  // The focus stays on a button when its window is disabled under a modal
  // window that is not shown yet: Enter, Down, a character and Back are
  // dropped, not pressed on the button or cancelled on the window.
  Recorder screen_rec, button_rec;
  HWND screen = MakeWindow(&screen_rec, WS_VISIBLE, kFull);
  HWND button = MakeWindow(&button_rec, WS_CHILD | WS_VISIBLE, kControl, screen, 1);
  SetFocus(button);
  EnableWindow(screen, FALSE);
  ASSERT_EQ(GetFocus(), button);
  core::InjectKeyPress(VK_RETURN);
  core::InjectKeyPress(VK_DOWN);
  core::InjectChar(u'a');
  core::InjectKeyPress(VK_TBACK);
  core::PumpPending();
  EXPECT_EQ(button_rec.Count(WM_KEYDOWN) + screen_rec.Count(WM_KEYDOWN), 0);
  EXPECT_EQ(button_rec.Count(WM_CHAR), 0);
  EXPECT_EQ(screen_rec.Count(WM_COMMAND), 0);

  // Enabled again, it takes them.
  EnableWindow(screen, TRUE);
  core::InjectKeyPress(VK_RETURN);
  core::PumpPending();
  EXPECT_EQ(button_rec.Count(WM_KEYDOWN), 1);
}

}  // namespace
