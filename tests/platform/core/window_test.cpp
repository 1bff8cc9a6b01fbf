/*
 * Checks the window layer as a program meets it: focus and activation, destruction, geometry,
 * invalidation and painting, key routing, rotation, and text and properties. Windows made over
 * Recorder objects log what they receive, and a test compares those logs, or an order list filled
 * by its handlers, with the expected sequence. Creating and showing windows produces messages and
 * paints of its own, so many tests drain the queue and clear the logs before the step they
 * examine. Coordinates and counts are exact, which makes the starting rectangles part of each
 * expectation.
 */
#include <gtest/gtest.h>

#include "core/clock.h"
#include "core/input.h"
#include "core/screen.h"
#include "core/sync.h"
#include "window_test_support.h"

namespace {

using test::MakeWindow;
using test::Recorder;

constexpr UINT WM_PING = WM_USER + 1;

// Resets the platform around each test; checks such as an empty window list or a null focus depend
// on starting without leftovers.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override { core::ResetPlatformForTests(); }
  void TearDown() override { core::ResetPlatformForTests(); }

  // Delivers what is pending, paints included, so that a following check sees only the effects of
  // later calls.
  static void Drain() { core::PumpPending(); }
};

TEST_F(WindowTest, FocusChangesSendKillBeforeSetAndNothingWhenUnchanged) {
  std::vector<std::string> order;
  Recorder dlg, a, b;
  // Makes a handler that notes focus messages under a name and returns false, leaving the message
  // to its normal handling. All handlers share one list, so it shows the order across windows.
  auto track = [&](const char* name) {
    return [&order, name](HWND, UINT msg, WPARAM, LPARAM, LRESULT*) {
      if (msg == WM_SETFOCUS) order.push_back(std::string("set ") + name);
      if (msg == WM_KILLFOCUS) order.push_back(std::string("kill ") + name);
      return false;
    };
  };
  a.on = track("a");
  b.on = track("b");
  HWND d = MakeWindow(&dlg, WS_VISIBLE, {0, 0, 240, 320});
  HWND ha = MakeWindow(&a, WS_CHILD | WS_VISIBLE, {0, 0, 100, 20}, d, 1);
  HWND hb = MakeWindow(&b, WS_CHILD | WS_VISIBLE, {0, 20, 100, 40}, d, 2);
  EXPECT_EQ(GetActiveWindow(), d);
  SetFocus(ha);
  order.clear();
  SetFocus(hb);
  EXPECT_EQ(order, (std::vector<std::string>{"kill a", "set b"}));
  EXPECT_EQ(GetFocus(), hb);
  order.clear();
  SetFocus(hb);  // already there: nothing at all
  EXPECT_TRUE(order.empty());

  // Hiding the focused child gives the focus to its parent.
  ShowWindow(hb, SW_HIDE);
  EXPECT_EQ(GetFocus(), d);
  // Only the kill shows, because the dialog that receives the focus has no tracking handler.
  EXPECT_EQ(order, (std::vector<std::string>{"kill b"}));
  // Destroying the focused child as well.
  SetFocus(ha);
  DestroyWindow(ha);
  EXPECT_EQ(GetFocus(), d);
  // Hiding keeps a child in the tree, so its id still finds it, while the destroyed child's id
  // finds nothing.
  EXPECT_EQ(GetDlgItem(d, 2), hb);
  EXPECT_EQ(GetDlgItem(d, 1), nullptr);
  EXPECT_EQ(GetDlgCtrlID(hb), 2);
}

TEST_F(WindowTest, ActivationRestoresTheFocusedChildAndFallsBackToTheOwner) {
  Recorder main_rec, edit_rec, popup_rec;
  HWND main = MakeWindow(&main_rec, WS_VISIBLE, {0, 0, 240, 320});
  HWND edit = MakeWindow(&edit_rec, WS_CHILD | WS_VISIBLE, {0, 0, 100, 20}, main, 7);
  SetFocus(edit);
  // WS_POPUP without WS_CHILD makes the fourth argument the owner, not a parent: the popup is a
  // top-level window. It is created hidden, so it becomes active at ShowWindow.
  HWND popup = MakeWindow(&popup_rec, WS_POPUP, {10, 10, 100, 100}, main);
  EXPECT_EQ(GetParent(popup), main);  // the owner
  EXPECT_EQ(GetWindow(popup, GW_OWNER), main);
  ShowWindow(popup, SW_SHOW);
  EXPECT_EQ(GetActiveWindow(), popup);
  EXPECT_EQ(GetFocus(), popup);
  // The list runs from the bottom to the top, so the popup comes after its owner. The call below
  // accepts a child and starts from the top-level window that holds it.
  EXPECT_EQ(core::GetTopLevelWindows(), (std::vector<HWND>{main, popup}));
  EXPECT_EQ(core::GetTopLevelWindowsAbove(edit), std::vector<HWND>{popup});
  ShowWindow(popup, SW_HIDE);
  EXPECT_EQ(GetActiveWindow(), main);
  // Focus returns to the child that had it before the popup opened, not to the main window itself.
  EXPECT_EQ(GetFocus(), edit);
  // The owner going away takes its popups with it.
  DestroyWindow(main);
  EXPECT_FALSE(IsWindow(popup));
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(GetActiveWindow(), nullptr);
}

TEST_F(WindowTest, DestroyOrderAndSelfDestructionInsideAHandler) {
  std::vector<std::string> order;
  Recorder parent, child, grandchild;
  auto track = [&](const char* name) {
    return [&order, name](HWND h, UINT msg, WPARAM, LPARAM, LRESULT*) {
      if (msg == WM_DESTROY) order.push_back(std::string("destroy ") + name);
      if (msg == WM_NCDESTROY) order.push_back(std::string("ncdestroy ") + name);
      if (msg == WM_PING) {
        // The whole subtree is torn down while this handler is still on the stack, so the handle
        // is already dead when DestroyWindow returns and the send must still unwind properly.
        DestroyWindow(h);  // closes itself from its own handler
        EXPECT_FALSE(IsWindow(h));
        return true;
      }
      return false;
    };
  };
  parent.on = track("parent");
  child.on = track("child");
  grandchild.on = track("grandchild");
  HWND p = MakeWindow(&parent, WS_VISIBLE, {0, 0, 240, 320});
  HWND c = MakeWindow(&child, WS_CHILD | WS_VISIBLE, {0, 0, 100, 100}, p);
  HWND g = MakeWindow(&grandchild, WS_CHILD | WS_VISIBLE, {0, 0, 10, 10}, c);
  SendMessage(p, WM_PING, 0, 0);
  // WM_DESTROY goes down the tree, so a parent hears it while its children still exist;
  // WM_NCDESTROY comes back up, so the children are finished first.
  EXPECT_EQ(order, (std::vector<std::string>{"destroy parent", "destroy child", "destroy grandchild",
                                             "ncdestroy grandchild", "ncdestroy child", "ncdestroy parent"}));
  EXPECT_FALSE(IsWindow(c));
  EXPECT_FALSE(IsWindow(g));
  EXPECT_FALSE(DestroyWindow(p));  // a second time is a no-op
}

// A listener hears of every window destroyed, children included, once the
// window is gone, and of nothing after it was removed.
TEST_F(WindowTest, WindowGoneListenersHearOfEachWindowOnceItIsGone) {
  // The flag is read inside the callback and must be false: a listener is called when the handle
  // has stopped being valid, for the child before its parent.
  std::vector<std::pair<HWND, bool>> heard;  // the window, and whether it still was one
  const std::uint64_t token = core::AddWindowGoneListener([&](HWND h) { heard.push_back({h, IsWindow(h) != FALSE}); });
  Recorder parent, child, later;
  HWND p = MakeWindow(&parent, WS_VISIBLE, {0, 0, 240, 320});
  HWND c = MakeWindow(&child, WS_CHILD | WS_VISIBLE, {0, 0, 100, 100}, p);
  DestroyWindow(p);
  EXPECT_EQ(heard, (std::vector<std::pair<HWND, bool>>{{c, false}, {p, false}}));
  EXPECT_FALSE(DestroyWindow(p));  // not gone twice
  EXPECT_EQ(2u, heard.size());
  core::RemoveWindowGoneListener(token);
  DestroyWindow(MakeWindow(&later, WS_VISIBLE, {0, 0, 10, 10}));
  EXPECT_EQ(2u, heard.size());
}

TEST_F(WindowTest, CreateFailsWhenCreateReturnsMinusOne) {
  Recorder rec;
  rec.on = [](HWND, UINT msg, WPARAM, LPARAM, LRESULT* result) {
    if (msg != WM_CREATE) return false;
    *result = -1;
    return true;
  };
  // A refused creation still passes through destruction: the caller gets no handle, the handler
  // sees one WM_DESTROY, and no window stays behind.
  EXPECT_EQ(MakeWindow(&rec, 0, {0, 0, 10, 10}), nullptr);
  EXPECT_EQ(rec.Count(WM_DESTROY), 1);
  EXPECT_TRUE(core::AllWindows().empty());
}

TEST_F(WindowTest, GeometryInParentAndScreenCoordinates) {
  Recorder dlg, edit;
  HWND d = MakeWindow(&dlg, WS_VISIBLE, {0, 24, 240, 294});
  // The rectangle is left, top, right, bottom in the parent's client area. The dialog starts at y
  // = 24, so on the screen the top is 24 + 20 = 44 and the bottom 24 + 40 = 64.
  HWND e = MakeWindow(&edit, WS_CHILD | WS_VISIBLE | WS_BORDER, {10, 20, 110, 40}, d);
  RECT r;
  GetWindowRect(e, &r);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 44);
  EXPECT_EQ(r.right, 110);
  EXPECT_EQ(r.bottom, 64);
  GetClientRect(e, &r);  // the border takes one pixel each side
  // The window is 100 by 20, and a border pixel on each side leaves 98 by 18. The client origin
  // moves by the same pixel, from (10, 44) to (11, 45).
  EXPECT_EQ(r.right, 98);
  EXPECT_EQ(r.bottom, 18);
  POINT p{0, 0};
  ClientToScreen(e, &p);
  EXPECT_EQ(p.x, 11);
  EXPECT_EQ(p.y, 45);
  RECT client = core::GetClientScreenRect(e);
  EXPECT_EQ(client.left, 11);
  EXPECT_EQ(client.top, 45);
  // Geometry is readable from another thread.
  core::Thread([d] {
    RECT rc;
    EXPECT_TRUE(GetClientRect(d, &rc));
    EXPECT_EQ(rc.right, 240);
  }).Join();
}

TEST_F(WindowTest, MoveThatChangesNothingNeitherInvalidatesNorSends) {
  Recorder dlg, child;
  HWND d = MakeWindow(&dlg, WS_VISIBLE, {0, 0, 240, 320});
  HWND c = MakeWindow(&child, WS_CHILD | WS_VISIBLE, {10, 10, 50, 50}, d);
  Drain();
  dlg.log.clear();
  child.log.clear();
  // MoveWindow takes a width and a height: 40 by 40 at (10, 10) is the same as the rectangle
  // 10,10-50,50 used at creation.
  MoveWindow(c, 10, 10, 40, 40, TRUE);
  SetWindowPos(c, nullptr, 10, 10, 40, 40, SWP_NOZORDER);
  RECT update;
  EXPECT_FALSE(GetUpdateRect(c, &update, FALSE));
  EXPECT_FALSE(GetUpdateRect(d, &update, FALSE));
  Drain();
  EXPECT_TRUE(child.log.empty());
  EXPECT_TRUE(dlg.log.empty());

  // A real move sends WM_MOVE/WM_SIZE and repaints both places.
  MoveWindow(c, 20, 10, 60, 40, TRUE);
  EXPECT_EQ(child.Messages({WM_MOVE, WM_SIZE}), (std::vector<UINT>{WM_MOVE, WM_SIZE}));
  EXPECT_TRUE(GetUpdateRect(d, &update, FALSE));  // the uncovered strip
  // The child went from x 10-50 to 20-80, so the strip from 10 to 20 is bare and the parent's
  // update region starts at 10.
  EXPECT_EQ(update.left, 10);
  EXPECT_TRUE(GetUpdateRect(c, &update, FALSE));
  EXPECT_EQ(update.right, 60);
  // Without repaint nothing is invalidated.
  Drain();
  MoveWindow(c, 0, 0, 60, 40, FALSE);
  EXPECT_FALSE(GetUpdateRect(d, &update, FALSE));
  EXPECT_FALSE(GetUpdateRect(c, &update, FALSE));
}

TEST_F(WindowTest, ABatchGathersWhatMovedWindowsUncoverAndHandsItOnWhenTheOutermostEnds) {
  Recorder dlg, under, a, b, nothing;
  HWND d = MakeWindow(&dlg, WS_VISIBLE, {0, 0, 240, 320});
  HWND u = MakeWindow(&under, WS_CHILD | WS_VISIBLE, {0, 0, 240, 100}, d);
  HWND ca = MakeWindow(&a, WS_CHILD | WS_VISIBLE, {10, 10, 50, 30}, d);
  HWND cb = MakeWindow(&b, WS_CHILD | WS_VISIBLE, {100, 40, 140, 60}, d);
  // New children go below their earlier siblings, so both are raised here to lie over the window
  // whose uncovering is tested.
  SetWindowPos(ca, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetWindowPos(cb, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  Drain();
  RECT update;
  {
    core::InvalidationBatch outer;
    {
      core::InvalidationBatch inner;
      // The new place, y 200 to 220, is clear of the window beneath, which ends at 100, so that
      // window can be invalidated only through what is uncovered.
      MoveWindow(ca, 10, 200, 40, 20, TRUE);
      ShowWindow(cb, SW_HIDE);
    }
    // What they left is gathered until the outermost batch ends; where a
    // window now is, it is repainted at once.
    EXPECT_FALSE(GetUpdateRect(u, &update, FALSE));
    EXPECT_FALSE(GetUpdateRect(d, &update, FALSE));
    EXPECT_TRUE(GetUpdateRect(ca, &update, FALSE));
  }
  // One rectangle around both places reaches every window under it.
  ASSERT_TRUE(GetUpdateRect(u, &update, FALSE));
  // The places left were 10,10-50,30 and 100,40-140,60; the rectangle around both is 10,10-140,60.
  // The window under them starts at the dialog's origin, so its own coordinates are the same.
  EXPECT_EQ(update.left, 10);
  EXPECT_EQ(update.top, 10);
  EXPECT_EQ(update.right, 140);
  EXPECT_EQ(update.bottom, 60);
  EXPECT_TRUE(GetUpdateRect(d, &update, FALSE));

  // Without a batch the uncovered place is invalidated at once, and a
  // window of no size uncovers nothing.
  Drain();
  HWND empty = MakeWindow(&nothing, WS_CHILD | WS_VISIBLE, {30, 30, 30, 30}, d);
  Drain();
  MoveWindow(empty, 60, 60, 0, 0, TRUE);
  EXPECT_FALSE(GetUpdateRect(u, &update, FALSE));
  MoveWindow(ca, 10, 10, 40, 20, TRUE);
  // The place left this time, y 200 to 220, lies over the dialog alone, so the dialog is the
  // window to check.
  EXPECT_TRUE(GetUpdateRect(d, &update, FALSE));
}

TEST_F(WindowTest, PaintIsCoalescedAndWaitsForAnEmptyQueueParentsFirst) {
  Recorder dlg, child;
  std::vector<std::string> order;
  dlg.on = [&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT*) {
    if (msg == WM_PAINT) {
      RECT r;
      bool erase;
      // Taking the region returns the gathered rectangle and clears it, so the recorded text shows
      // exactly what one paint covered.
      EXPECT_TRUE(core::TakeUpdateRect(h, &r, &erase));
      order.push_back("paint dialog " + std::to_string(r.left) + "," + std::to_string(r.top) + "-" +
                      std::to_string(r.right) + "," + std::to_string(r.bottom));
      return true;
    }
    if (msg == WM_PING) order.push_back("ping");
    return false;
  };
  child.on = [&](HWND, UINT msg, WPARAM, LPARAM, LRESULT*) {
    if (msg == WM_PAINT) order.push_back("paint child");  // never takes its region
    return false;
  };
  HWND d = MakeWindow(&dlg, WS_VISIBLE, {0, 0, 240, 320});
  HWND c = MakeWindow(&child, WS_CHILD | WS_VISIBLE, {0, 0, 10, 10}, d);
  Drain();
  order.clear();
  RECT a{10, 10, 20, 20}, b{30, 5, 40, 15};
  for (int i = 0; i < 50; ++i) InvalidateRect(d, &a, FALSE);
  InvalidateRect(c, nullptr, TRUE);
  InvalidateRect(d, &b, FALSE);
  PostMessage(d, WM_PING, 0, 0);
  PostMessage(d, WM_PING, 0, 0);
  Drain();
  // The 51 invalidations of the dialog come to one paint of the rectangle around 10,10-20,20 and
  // 30,5-40,15, which is 10,5-40,20. Both pings come first although they were posted after the
  // invalidations.
  EXPECT_EQ(order, (std::vector<std::string>{"ping", "ping", "paint dialog 10,5-40,20", "paint child"}));
  // The child's handler ignored its region: it is not painted again.
  order.clear();
  Drain();
  EXPECT_TRUE(order.empty());
  // UpdateWindow paints at once, before anything queued.
  PostMessage(d, WM_PING, 0, 0);
  InvalidateRect(d, nullptr, TRUE);
  UpdateWindow(d);
  // No ping in the list: the message posted earlier is still queued, and the Drain below delivers
  // it before the hidden window is tested.
  EXPECT_EQ(order, std::vector<std::string>{"paint dialog 0,0-240,320"});
  // Hidden windows are not painted; showing repaints the whole subtree.
  Drain();
  ShowWindow(d, SW_HIDE);
  InvalidateRect(d, nullptr, TRUE);
  order.clear();
  Drain();
  EXPECT_TRUE(order.empty());
  ShowWindow(d, SW_SHOW);
  Drain();
  // The child was not invalidated by itself; showing its parent is what brings its paint.
  EXPECT_EQ(order, (std::vector<std::string>{"paint dialog 0,0-240,320", "paint child"}));
}

TEST_F(WindowTest, InvalidationFromAnotherThreadWakesTheOwner) {
  std::atomic<HWND> hwnd{nullptr};
  std::atomic<int> paints{0};
  // An auto-reset event, so each wait below uses up one paint and the second wait cannot be
  // satisfied by the first.
  HANDLE painted = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  core::Thread owner([&] {
    Recorder rec;
    rec.on = [&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT*) {
      if (msg == WM_PAINT) {
        core::TakeUpdateRect(h, nullptr, nullptr);
        ++paints;
        SetEvent(painted);
        return true;
      }
      return false;
    };
    hwnd = MakeWindow(&rec, WS_VISIBLE, {0, 0, 50, 50});
    while (core::PumpMessage()) {
    }
    // A window is destroyed on the thread that owns it, and here also before the Recorder that
    // serves it goes out of scope.
    DestroyWindow(hwnd);
  });
  // This wait also makes sure that hwnd has been stored before this thread uses it.
  EXPECT_EQ(WaitForSingleObject(painted, INFINITE), WAIT_OBJECT_0);  // first paint
  InvalidateRect(hwnd, nullptr, FALSE);
  UpdateWindow(hwnd);  // never blocks on the other thread
  EXPECT_EQ(WaitForSingleObject(painted, INFINITE), WAIT_OBJECT_0);
  // InvalidateRect and UpdateWindow together bring one further paint, not one each.
  EXPECT_EQ(paints, 2);
  // PostQuitMessage would reach the calling thread's own queue, so the quit is posted to the
  // window to end the owner's loop.
  PostMessage(hwnd, WM_QUIT, 0, 0);
  owner.Join();
  CloseHandle(painted);
}

TEST_F(WindowTest, KeysGoToTheFocusWindowWhenTaken) {
  Recorder dlg, a, b;
  HWND d = MakeWindow(&dlg, WS_VISIBLE, {0, 0, 240, 320});
  HWND ha = MakeWindow(&a, WS_CHILD | WS_VISIBLE, {0, 0, 10, 10}, d);
  HWND hb = MakeWindow(&b, WS_CHILD | WS_VISIBLE, {0, 10, 10, 20}, d);
  SetFocus(ha);
  core::InjectKey(VK_RETURN, core::KeyState::Down);
  // Both keys are queued while the first child has the focus. The target is chosen when a key is
  // taken, so this one must go to the second child.
  core::InjectKey(VK_DOWN, core::KeyState::Down);
  // The first key moves the focus; the second follows it.
  a.on = [&](HWND, UINT msg, WPARAM wParam, LPARAM, LRESULT*) {
    if (msg == WM_KEYDOWN && wParam == VK_RETURN) SetFocus(hb);
    return false;
  };
  Drain();
  EXPECT_EQ(a.Messages({WM_KEYDOWN}), std::vector<UINT>{WM_KEYDOWN});
  EXPECT_EQ(b.Messages({WM_KEYDOWN}), std::vector<UINT>{WM_KEYDOWN});
  for (auto& r : b.log) {
    if (r.msg == WM_KEYDOWN) {
      EXPECT_EQ(r.wParam, static_cast<WPARAM>(VK_DOWN));
    }
  }
  // Enter is not turned into a command.
  EXPECT_EQ(dlg.Count(WM_COMMAND), 0);

  // Back with no filter cancels the active dialog.
  core::InjectKeyPress(VK_TBACK);
  Drain();
  // A press is a key going down and up, yet it must give a single cancel command.
  ASSERT_EQ(dlg.Count(WM_COMMAND), 1);
  EXPECT_EQ(dlg.log.back().wParam, static_cast<WPARAM>(IDCANCEL));
  // A filter (the soft-key bar) takes it instead.
  static UINT filtered = 0;
  // Returning true consumes the key, so the command count stays at 1. Both halves of the press are
  // swallowed, but only the down half is noted; other keys pass through.
  core::SetKeyFilter([](UINT vk, core::KeyState state) {
    if (vk != VK_TBACK) return false;
    if (state == core::KeyState::Down) filtered = vk;
    return true;
  });
  core::InjectKeyPress(VK_TBACK);
  Drain();
  EXPECT_EQ(dlg.Count(WM_COMMAND), 1);
  EXPECT_EQ(filtered, VK_TBACK);
}

TEST_F(WindowTest, RotationResizesFullScreenWindowsAndTellsTopLevelWindows) {
  Recorder dlg, popup;
  HWND d = MakeWindow(&dlg, WS_VISIBLE, {0, 24, 240, 294});
  core::SetFullScreen(d, true);
  HWND p = MakeWindow(&popup, WS_POPUP | WS_VISIBLE, {20, 100, 220, 200}, d);
  // A full-screen screen opened over another (owned by it) follows too.
  Recorder inner;
  HWND owned = MakeWindow(&inner, WS_POPUP | WS_VISIBLE, {0, 24, 240, 294}, d);
  core::SetFullScreen(owned, true);
  Drain();
  core::RotateScreen();
  EXPECT_EQ(core::GetScreenSize().cx, 320);
  RECT r;
  GetWindowRect(d, &r);
  EXPECT_EQ(r.right, 320);
  // The window left 26 pixels free at the bottom of the 320-high screen (320 - 294). Rotation
  // keeps that margin on the 240-high one, so the bottom is 214.
  EXPECT_EQ(r.bottom, 240 - 26);
  GetWindowRect(owned, &r);
  EXPECT_EQ(r.right, 320);
  EXPECT_EQ(r.bottom, 240 - 26);
  GetWindowRect(p, &r);
  EXPECT_EQ(r.right, 220);  // popups place themselves
  // The log was not cleared before the rotation, so earlier size messages count too and only a
  // minimum is checked.
  ASSERT_GE(dlg.Count(WM_SIZE), 2);
  EXPECT_EQ(dlg.Count(WM_SETTINGCHANGE), 1);
  EXPECT_EQ(popup.Count(WM_SETTINGCHANGE), 1);
  // The popup kept its place, but the rotation still leaves it needing a repaint.
  EXPECT_TRUE(GetUpdateRect(p, &r, FALSE));
}

TEST_F(WindowTest, TextStylesAndProperties) {
  Recorder rec;
  HWND h = MakeWindow(&rec, WS_VISIBLE | WS_TABSTOP, {0, 0, 10, 10});
  SetWindowText(h, u"Hello");
  TCHAR buf[4];
  // A buffer of 4 holds three characters and the terminator. The return value counts the
  // characters copied, while GetWindowTextLength reports the full 5.
  EXPECT_EQ(GetWindowText(h, buf, 4), 3);  // count includes the terminator
  EXPECT_EQ(std::u16string(buf), u"Hel");
  EXPECT_EQ(GetWindowTextLength(h), 5);
  // The class name, cut as the text is; a generic window's is empty.
  TCHAR name[4] = u"x";
  EXPECT_EQ(GetClassName(h, name, 4), 0);
  // The buffer held "x" before the call, so this shows that an empty name is written out and the
  // old content is not left in place.
  EXPECT_EQ(std::u16string(name), u"");
  Recorder named_rec;
  HWND named =
      core::CreateWindowWithHandler(&named_rec, 0, u"EDIT", u"", WS_VISIBLE, {0, 0, 10, 10}, nullptr, 0, nullptr);
  EXPECT_EQ(GetClassName(named, name, 4), 3);
  EXPECT_EQ(std::u16string(name), u"EDI");
  DestroyWindow(named);
  EXPECT_EQ(GetClassName(named, name, 4), 0);
  // GWL_STYLE replaces the whole style, so the new bit is added to the current value; otherwise
  // WS_VISIBLE would be lost.
  SetWindowLong(h, GWL_STYLE, GetWindowLong(h, GWL_STYLE) | WS_NONAVDONEBUTTON);
  EXPECT_TRUE(GetWindowLong(h, GWL_STYLE) & WS_NONAVDONEBUTTON);
  EXPECT_TRUE(static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)) & WS_VISIBLE);
  int value = 5;
  SetProp(h, u"data", &value);
  // A property holds the pointer itself, so the same address comes back, and what it points to
  // remains the caller's to keep alive.
  EXPECT_EQ(GetProp(h, u"data"), &value);
  SetWindowLongPtr(h, GWLP_USERDATA, 99);
  EXPECT_EQ(GetWindowLongPtr(h, GWLP_USERDATA), 99);
  EnableWindow(h, FALSE);
  EXPECT_FALSE(IsWindowEnabled(h));
  EXPECT_EQ(rec.Count(WM_ENABLE), 1);
  // The return value tells whether the window was disabled before the call, not whether the call
  // succeeded.
  EXPECT_TRUE(EnableWindow(h, FALSE));  // was disabled already: nothing sent
  EXPECT_EQ(rec.Count(WM_ENABLE), 1);
}

}  // namespace
