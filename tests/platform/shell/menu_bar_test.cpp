// Soft-key bars, the Back key override, popup menus and the input panel.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx/cedit_control.h"
#include "afx/cedit_messages.h"
#include "core/clock.h"
#include "core/input.h"
#include "core/platform_reset.h"
#include "core/resources.h"
#include "core/screen.h"
#include "core/window.h"
#include "display/headless_display.h"
#include "gdi/framebuffer.h"
#include "shell/input_panel.h"
#include "shell/input_panel_window.h"
#include "shell/menu.h"
#include "shell/menu_bar.h"
#include "shell/popup_menu.h"

namespace {

using Item = core::MenuResourceItem;

// The grayed middle row gives the arrow keys something to step over: Down from row 0 has to land
// on row 2.
constexpr Item kSubItems[] = {{501, u"First"}, {502, u"Second", core::kMenuItemGrayed}, {503, u"Third"}};
constexpr Item kBackSend[] = {{401, u"Back"}, {402, u"Send"}};
// The second entry carries a submenu instead of a command id, so its soft key opens a popup and
// sends no command by itself.
constexpr Item kWithPopup[] = {{411, u"Close"}, Item(u"Menu", kSubItems)};
// One entry more than a bar has keys for.
constexpr Item kThree[] = {{421, u"One"}, {422, u"Two"}, {423, u"Three"}};
// Menu ids the tests load by number. 235 must stay out of this table, since a test relies on its
// load failing.
constexpr core::MenuResource kMenus[] = {{160, kBackSend}, {195, kWithPopup}, {300, kThree}};

struct Got {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

// A window handler that records the commands and hot keys reaching it, in order, and counts input
// panel changes. Recording does not consume a message: it still goes on to the class procedure,
// except for a Back hot key that is passed on to the focused window.
class Owner : public core::WindowHandler {
 public:
  std::vector<Got> got;
  int panel_changes = 0;  // WM_SETTINGCHANGE for the input panel
  bool pass_back_to_focus = false;
  LRESULT HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_COMMAND || msg == WM_HOTKEY) got.push_back({msg, wParam, lParam});
    if (msg == WM_SETTINGCHANGE && wParam == SPI_SETSIPINFO) ++panel_changes;
    // A WM_HOTKEY carries its key in the high word of lParam and the modifiers in the low word.
    if (msg == WM_HOTKEY && pass_back_to_focus && HIWORD(lParam) == VK_TBACK) {
      SHSendBackToFocusWindow(msg, wParam, lParam);
      return 0;
    }
    return core::CallClassProc(hwnd, msg, wParam, lParam);
  }
  // The command ids alone, in order of arrival. The id is the low word of wParam; hot keys in the
  // same list are skipped.
  std::vector<WPARAM> Commands() const {
    std::vector<WPARAM> out;
    for (auto& g : got) {
      if (g.msg == WM_COMMAND) out.push_back(LOWORD(g.wParam));
    }
    return out;
  }
  // The modifier word of each hot key in order: 0 for the press, MOD_HOLD for a hold, MOD_KEYUP
  // for the release. Comparing the whole list also catches a missing or repeated message.
  std::vector<UINT> HotKeyModifiers() const {
    std::vector<UINT> out;
    for (auto& g : got) {
      if (g.msg == WM_HOTKEY) out.push_back(LOWORD(g.lParam));
    }
    return out;
  }
};

class MenuBar : public ::testing::Test {
 protected:
  // The reset comes first so that the menus are registered on a fresh platform. ASSERT_TRUE ends
  // the setup if they cannot be, as the tests load their bars from them.
  void SetUp() override {
    core::ResetPlatformForTests();
    gdi::ResetScreen();
    core::ResourceTable table;
    table.menus = kMenus;
    ASSERT_TRUE(core::RegisterResources(table));
  }
  void TearDown() override {
    core::ResetPlatformForTests();
    core::ResetResources();
  }
  // Opens a top-level window over the work area and activates it. Activation matters because soft
  // keys go to the active window's bar; a second call therefore takes the keys away from the first
  // window.
  HWND Screen(Owner* owner) {
    const RECT work = core::GetWorkArea();
    HWND h = core::CreateWindowWithHandler(owner, 0, nullptr, u"", WS_POPUP | WS_VISIBLE, work, nullptr, 0, nullptr);
    SetActiveWindow(h);
    return h;
  }
  // Creates a bar for the parent from a registered menu and returns its window, or null when
  // creation fails. Callers that test the failure itself call SHCreateMenuBar directly to see the
  // untouched result.
  static HWND Bar(HWND parent, UINT menu, DWORD flags = SHCMBF_HMENU) {
    SHMENUBARINFO info;
    info.cbSize = 36;
    info.hwndParent = parent;
    info.dwFlags = flags;
    info.nToolBarId = menu;
    return SHCreateMenuBar(&info) ? info.hwndMB : nullptr;
  }
  // Injects a full press, down and up, and dispatches it before returning, so the caller can check
  // the outcome on the next line. Tests that need time to pass between down and up inject the two
  // halves themselves.
  static void Press(UINT vk) {
    core::InjectKeyPress(vk);
    core::PumpPending();
  }
};

TEST_F(MenuBar, SoftKeysSendTheirCommandsToTheOwner) {
  Owner owner;
  HWND dlg = Screen(&owner);
  HWND bar = Bar(dlg, 160);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(SHFindMenuBar(dlg), bar);
  EXPECT_EQ(shell::FrontMenuBar(), bar);
  RECT r;
  GetWindowRect(bar, &r);
  EXPECT_EQ(r.left, 0);
  // On the 240 by 320 screen the bar takes the bottom 26 rows, 294 to 319.
  EXPECT_EQ(r.top, 320 - 26);
  EXPECT_EQ(r.right, 240);
  EXPECT_EQ(r.bottom, 320);
  EXPECT_TRUE(IsWindowVisible(bar));
  EXPECT_EQ(GetActiveWindow(), dlg);  // the bar does not take activation
  char16_t text[16];
  EXPECT_EQ(std::u16string(shell::SoftKeyText(bar, 0, text, 16)), u"Back");
  EXPECT_EQ(std::u16string(shell::SoftKeyText(bar, 1, text, 16)), u"Send");

  // The right key goes first, so the expected 402, 401 shows both which key sends what and that
  // order is kept.
  Press(VK_TSOFT2);
  Press(VK_TSOFT1);
  EXPECT_EQ(owner.Commands(), (std::vector<WPARAM>{402, 401}));
}

TEST_F(MenuBar, MissingResourceFailsAndEmptyBarHasNoKeys) {
  Owner owner;
  HWND dlg = Screen(&owner);
  SHMENUBARINFO info;
  info.cbSize = 36;
  info.hwndParent = dlg;
  info.dwFlags = SHCMBF_HMENU;
  info.nToolBarId = 235;
  EXPECT_FALSE(SHCreateMenuBar(&info));
  EXPECT_EQ(info.hwndMB, nullptr);
  EXPECT_EQ(SHFindMenuBar(dlg), nullptr);
  // Without a bar the soft key is an ordinary key and nothing is sent.
  Press(VK_TSOFT1);
  EXPECT_TRUE(owner.Commands().empty());

  // An empty bar is a real window without a menu, so it exists and still has no command to send.
  HWND empty = Bar(dlg, 0, SHCMBF_EMPTYBAR);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(SendMessage(empty, SHCMBM_GETMENU, 0, 0), 0);
  Press(VK_TSOFT1);
  EXPECT_TRUE(owner.Commands().empty());
}

TEST_F(MenuBar, ABarHasTwoKeysAtMostAndANewBarReplacesTheOld) {
  Owner owner;
  HWND dlg = Screen(&owner);
  HWND first = Bar(dlg, 300);
  char16_t text[16];
  // Index 2 is the third entry, "Three". It is in the resource but gets no key, so its text comes
  // back empty.
  EXPECT_EQ(std::u16string(shell::SoftKeyText(first, 2, text, 16)), u"");
  HWND second = Bar(dlg, 160);
  EXPECT_FALSE(IsWindow(first));
  EXPECT_EQ(SHFindMenuBar(dlg), second);
  // The left key now gives 401 from menu 160; 421 would mean the old bar's menu was still in use.
  Press(VK_TSOFT1);
  EXPECT_EQ(owner.Commands(), (std::vector<WPARAM>{401}));
}

// The bar owns the menu it loaded: no owner has to free it, whichever way
// the bar goes.
TEST_F(MenuBar, TheBarFreesItsMenuWhenItGoes) {
  Owner owner;
  HWND dlg = Screen(&owner);
  // Asks the bar for its menu handle. The handle is kept in a local because it has to be checked
  // after the bar that gave it is gone.
  auto menu_of = [](HWND bar) { return reinterpret_cast<HMENU>(SendMessage(bar, SHCMBM_GETMENU, 0, 0)); };
  HWND first = Bar(dlg, 160);
  const HMENU replaced = menu_of(first);
  ASSERT_TRUE(IsMenu(replaced));
  HWND second = Bar(dlg, 195);
  EXPECT_FALSE(IsMenu(replaced));  // replaced by another bar
  const HMENU with_owner = menu_of(second);
  ASSERT_TRUE(IsMenu(with_owner));
  DestroyWindow(dlg);
  EXPECT_FALSE(IsWindow(second));
  EXPECT_FALSE(IsMenu(with_owner));  // the owner went, and its bar first
}

// Destroys the menu behind the bar's back. The bar must cope with a dead handle: it stays visible,
// and its keys find no command. The second DestroyMenu has to fail because the handle no longer
// names a menu.
TEST_F(MenuBar, DestroyedMenuLeavesAShowingBarThatDoesNothing) {
  Owner owner;
  HWND dlg = Screen(&owner);
  HWND bar = Bar(dlg, 160);
  auto menu = reinterpret_cast<HMENU>(SendMessage(bar, SHCMBM_GETMENU, 0, 0));
  ASSERT_TRUE(IsMenu(menu));
  EXPECT_EQ(GetMenuItemCount(menu), 2);
  EXPECT_EQ(GetMenuItemID(menu, 1), 402u);
  EXPECT_TRUE(DestroyMenu(menu));
  EXPECT_FALSE(IsMenu(menu));
  EXPECT_FALSE(DestroyMenu(menu));
  Press(VK_TSOFT1);
  EXPECT_TRUE(owner.Commands().empty());
  EXPECT_TRUE(IsWindowVisible(bar));
}

// Two windows, each with its own bar. Window b is created last and so is active for the first
// press, giving 411; after a is activated, the right key gives 402 from the other menu. Each
// owner's list holds just its own command.
TEST_F(MenuBar, TheActiveWindowsBarGetsTheKeys) {
  Owner a_owner, b_owner;
  HWND a = Screen(&a_owner);
  Bar(a, 160);
  HWND b = Screen(&b_owner);
  Bar(b, 195);
  Press(VK_TSOFT1);
  SetActiveWindow(a);
  Press(VK_TSOFT2);
  EXPECT_EQ(b_owner.Commands(), (std::vector<WPARAM>{411}));
  EXPECT_EQ(a_owner.Commands(), (std::vector<WPARAM>{402}));
  // A child of a window finds its top-level window's bar.
  Owner child_owner;
  HWND child = core::CreateWindowWithHandler(&child_owner, 0, nullptr, u"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10},
                                             a, 1, nullptr);
  EXPECT_EQ(SHFindMenuBar(child), SHFindMenuBar(a));
  // Destroying the owner takes its bar along.
  HWND b_bar = SHFindMenuBar(b);
  // The bar's handle was taken beforehand, since the destroyed window could no longer be asked for
  // it.
  DestroyWindow(b);
  EXPECT_FALSE(IsWindow(b_bar));
}

TEST_F(MenuBar, BackWithoutOverrideCancelsAndWithOverrideIsAHotKey) {
  Owner owner;
  HWND dlg = Screen(&owner);
  HWND bar = Bar(dlg, 160);
  // With no override, Back reaches the owner as a plain IDCANCEL command.
  Press(VK_TBACK);
  ASSERT_EQ(owner.got.size(), 1u);
  EXPECT_EQ(owner.got[0].msg, static_cast<UINT>(WM_COMMAND));
  EXPECT_EQ(owner.got[0].wParam, static_cast<WPARAM>(IDCANCEL));
  // Emptied so that the count of two below covers the second press alone.
  owner.got.clear();

  // The low word says which override flags to change and the high word gives their new values, so
  // the same pair stands in both.
  EXPECT_TRUE(SendMessage(bar, SHCMBM_OVERRIDEKEY, VK_TBACK,
                          MAKELPARAM(SHMBOF_NODEFAULT | SHMBOF_NOTIFY, SHMBOF_NODEFAULT | SHMBOF_NOTIFY)));
  Press(VK_TBACK);
  ASSERT_EQ(owner.got.size(), 2u);
  EXPECT_EQ(owner.got[0].msg, static_cast<UINT>(WM_HOTKEY));
  EXPECT_EQ(HIWORD(owner.got[0].lParam), VK_TBACK);
  // A single press gives two hot keys, one for down with no modifier and one for up.
  EXPECT_EQ(owner.HotKeyModifiers(), (std::vector<UINT>{0, MOD_KEYUP}));
  EXPECT_TRUE(owner.Commands().empty());
}

TEST_F(MenuBar, HoldingBackIsReportedAfterTheHoldTimeInVirtualTime) {
  // The virtual clock is in place before the key goes down, so the hold time passes only when the
  // test advances it.
  core::ScopedVirtualClock clock;
  Owner owner;
  HWND dlg = Screen(&owner);
  HWND bar = Bar(dlg, 160);
  // 0x30003 is 3 in both words: the same two flags, as mask and as values.
  SendMessage(bar, SHCMBM_OVERRIDEKEY, VK_TBACK, 0x30003);
  // Down without up: Press would release the key at once and no hold could build up.
  core::InjectKey(VK_TBACK, core::KeyState::Down);
  core::PumpPending();
  auto* virt = static_cast<core::VirtualClock*>(core::CurrentClock().get());
  // One millisecond short of the hold time, so only the press has been reported; the single
  // millisecond added below brings MOD_HOLD.
  virt->Advance(shell::kBackHoldMs - 1);
  core::PumpPending();
  EXPECT_EQ(owner.HotKeyModifiers(), (std::vector<UINT>{0}));
  virt->Advance(1);
  core::PumpPending();
  EXPECT_EQ(owner.HotKeyModifiers(), (std::vector<UINT>{0, MOD_HOLD}));
  core::InjectKey(VK_TBACK, core::KeyState::Up);
  core::PumpPending();
  // The release is still reported after a hold, so an owner sees three messages for a held key.
  EXPECT_EQ(owner.HotKeyModifiers(), (std::vector<UINT>{0, MOD_HOLD, MOD_KEYUP}));
}

TEST_F(MenuBar, BackPassedToTheFocusedEditErasesAndAHoldClears) {
  core::ScopedVirtualClock clock;
  afx::edit::RegisterEditClass();
  Owner owner;
  // The owner hands each Back hot key to the focused edit, which is how the key reaches the text
  // at all while the bar overrides it.
  owner.pass_back_to_focus = true;
  HWND dlg = Screen(&owner);
  HWND bar = Bar(dlg, 160);
  SendMessage(bar, SHCMBM_OVERRIDEKEY, VK_TBACK, 0x30003);
  HWND edit = CreateWindowEx(0, kEditClassName, u"hello", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 5, 5, 100, 20, dlg,
                             reinterpret_cast<void*>(std::intptr_t{3}), nullptr, nullptr);
  SendMessage(edit, EM_SETEXTENDEDSTYLE, 0, ES_EX_CLEARONBACKPRESSHOLD);
  SetFocus(edit);
  // "hello" has five characters, so position 6 lies past its end. The caret has to end up behind
  // the last letter for Back to leave "hell".
  SendMessage(edit, EM_SETSEL, 6, 6);
  Press(VK_TBACK);
  char16_t text[32];
  GetWindowText(edit, text, 32);
  EXPECT_EQ(std::u16string(text), u"hell");
  core::InjectKey(VK_TBACK, core::KeyState::Down);
  core::PumpPending();
  // The whole hold time passes in one step while the key is down. With the extended style set
  // above, the edit then clears all of its text, not just one more letter.
  static_cast<core::VirtualClock*>(core::CurrentClock().get())->Advance(shell::kBackHoldMs);
  core::PumpPending();
  core::InjectKey(VK_TBACK, core::KeyState::Up);
  core::PumpPending();
  EXPECT_EQ(GetWindowTextLength(edit), 0);
  EXPECT_TRUE(IsWindow(dlg));  // Back never closed the screen
}

// Opens the popup from the right soft key and drives it by keyboard. A focused child is set up
// first so that the test can see the focus return to it when the menu closes.
TEST_F(MenuBar, APopupKeyOpensADrawnMenuAboveTheStrip) {
  Owner owner;
  HWND dlg = Screen(&owner);
  Owner focus_owner;
  HWND focus = core::CreateWindowWithHandler(&focus_owner, 0, nullptr, u"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10},
                                             dlg, 1, nullptr);
  SetFocus(focus);
  Bar(dlg, 195);
  Press(VK_TSOFT2);
  HWND popup = shell::ActivePopupMenu();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(owner.Commands().empty());
  RECT r;
  GetWindowRect(popup, &r);
  // The popup's bottom edge meets the bar's top at 294, so the strip stays uncovered.
  EXPECT_EQ(r.bottom, 320 - 26);
  EXPECT_EQ(r.right, 240);  // the right key's menu hangs on the right
  EXPECT_EQ(shell::PopupMenuSelection(), 0);
  Press(VK_DOWN);  // over the grayed item
  EXPECT_EQ(shell::PopupMenuSelection(), 2);
  Press(VK_DOWN);  // wraps round
  EXPECT_EQ(shell::PopupMenuSelection(), 0);
  // From row 0, Up wraps back to row 2, again past the grayed row, and Return then sends 503.
  Press(VK_UP);
  Press(VK_RETURN);
  EXPECT_EQ(shell::ActivePopupMenu(), nullptr);
  EXPECT_FALSE(IsWindow(popup));
  EXPECT_EQ(owner.Commands(), (std::vector<WPARAM>{503}));
  EXPECT_EQ(GetFocus(), focus);

  // Back closes it without a command, and so does the soft key again.
  Press(VK_TSOFT2);
  ASSERT_NE(shell::ActivePopupMenu(), nullptr);
  Press(VK_TBACK);
  EXPECT_EQ(shell::ActivePopupMenu(), nullptr);
  Press(VK_TSOFT2);
  Press(VK_TSOFT2);
  EXPECT_EQ(shell::ActivePopupMenu(), nullptr);
  // A digit chooses its row.
  Press(VK_TSOFT2);
  // Digits count from 1, so '1' picks the first row and sends 501. The list still starts with the
  // earlier 503, which shows that the three closings in between sent nothing.
  Press('1');
  EXPECT_EQ(owner.Commands(), (std::vector<WPARAM>{503, 501}));
  EXPECT_TRUE(IsWindow(dlg));
}

// Rotation turns 240 by 320 into 320 by 240. The bar has to move to rows 214 to 239 and widen to
// 320, and the sampled point moves with it, from (120, 307) to (160, 227), to stay in the gap
// between the texts.
TEST_F(MenuBar, TheBarFollowsRotationAndIsDrawnInTheStrip) {
  Owner owner;
  HWND dlg = Screen(&owner);
  HWND bar = Bar(dlg, 160);
  display::Settle();
  // The bar's colour shows in the strip (between the two key texts).
  EXPECT_EQ(display::ScreenPixel(120, 320 - 13), RGB(49, 74, 115));
  core::RotateScreen();
  display::Settle();
  RECT r;
  GetWindowRect(bar, &r);
  EXPECT_EQ(r.top, 240 - 26);
  EXPECT_EQ(r.right, 320);
  EXPECT_EQ(display::ScreenPixel(160, 240 - 13), RGB(49, 74, 115));
}

// Asks the shell's panel state, not the window, so a test can check the two against each other.
bool PanelUp() {
  SIPINFO info;
  SHSipInfo(SPI_GETSIPINFO, 0, &info, 0);
  return (info.fdwFlags & SIPF_ON) != 0;
}

// The bar's panel button shows the panel where the bar offers the button and
// hides it wherever it is up. Shown, it is drawn over the screen right above
// the strip, takes neither the activation nor the key, and the screen hears
// of each change as WM_SETTINGCHANGE.
TEST_F(MenuBar, ThePanelButtonShowsAndHidesTheDrawnInputPanel) {
  // One way of creating the bar, and whether the button may bring the panel up there.
  struct Case {
    const char* what;
    DWORD flags;
    bool shows;
  };
  const Case cases[] = {{"a bar with the button", SHCMBF_HMENU, true},
                        {"a bar without it", SHCMBF_HMENU | SHCMBF_HIDESIPBUTTON, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both cases run inside one test, so the fixture's reset does not come between them. This one
    // clears the windows and panel state of the case before.
    core::ResetPlatformForTests();
    gdi::ResetScreen();
    Owner owner;
    HWND dlg = Screen(&owner);
    ASSERT_NE(Bar(dlg, 160, c.flags), nullptr);
    display::Settle();
    // The colour the screen has at this point without the panel. The point lies where the panel
    // will be drawn, so it tells covered from uncovered and is compared again after hiding.
    const COLORREF screen = display::ScreenPixel(0, 250);
    Press(VK_TINPUTPANEL);
    display::Settle();
    EXPECT_EQ(PanelUp(), c.shows);
    // Showing the panel is announced once; a press that shows nothing must not be announced.
    EXPECT_EQ(owner.panel_changes, c.shows ? 1 : 0);
    if (!c.shows) {
      EXPECT_EQ(display::ScreenPixel(0, 250), screen);
      // Put up another way, the button still takes it down.
      SipShowIM(SIPF_ON);
      display::Settle();
      ASSERT_TRUE(PanelUp());
    }
    HWND panel = shell::InputPanelWindow();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(IsWindowVisible(panel));
    RECT r;
    GetWindowRect(panel, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 240);
    EXPECT_EQ(r.bottom, 320 - 26);
    EXPECT_EQ(r.top, 320 - 26 - kInputPanelHeight);
    // Drawn in front of the screen: its top edge, the panel between the
    // keys, a white key.
    EXPECT_EQ(display::ScreenPixel(120, r.top), RGB(24, 37, 58));
    EXPECT_EQ(display::ScreenPixel(0, 250), RGB(206, 212, 222));
    EXPECT_EQ(display::ScreenPixel(4, r.top + 4), RGB(255, 255, 255));
    EXPECT_EQ(display::ScreenPixel(120, 320 - 13), RGB(49, 74, 115)) << "the strip stays below it";
    EXPECT_EQ(GetActiveWindow(), dlg);

    // Showing the panel may already have been counted, so the count starts again at zero and the 1
    // below belongs to the hiding.
    owner.panel_changes = 0;
    Press(VK_TINPUTPANEL);
    display::Settle();
    EXPECT_FALSE(PanelUp());
    EXPECT_FALSE(IsWindowVisible(panel));
    EXPECT_EQ(owner.panel_changes, 1);
    EXPECT_EQ(display::ScreenPixel(0, 250), screen);
    // The list takes in commands and hot keys only, so the panel changes counted above do not fill
    // it.
    EXPECT_TRUE(owner.got.empty()) << "the button is no soft key";
  }
}

TEST_F(MenuBar, TheInputPanelFollowsRotationAndLeavesAnOpenPopupMenuAlone) {
  Owner owner;
  HWND dlg = Screen(&owner);
  Bar(dlg, 195);
  Press(VK_TSOFT2);
  ASSERT_NE(shell::ActivePopupMenu(), nullptr);
  Press(VK_TINPUTPANEL);
  EXPECT_FALSE(PanelUp()) << "the panel would cover the popup menu";
  ASSERT_NE(shell::ActivePopupMenu(), nullptr);
  // The popup has to be closed first; the same button press that was ignored a moment ago then
  // shows the panel.
  Press(VK_TBACK);
  ASSERT_EQ(shell::ActivePopupMenu(), nullptr);

  Press(VK_TINPUTPANEL);
  ASSERT_TRUE(PanelUp());
  // Rotated while the panel is up: its window has to be placed anew above the moved bar, with its
  // bottom at 214 and its height unchanged.
  core::RotateScreen();
  display::Settle();
  RECT r;
  GetWindowRect(shell::InputPanelWindow(), &r);
  EXPECT_EQ(r.right, 320);
  EXPECT_EQ(r.bottom, 240 - 26);
  EXPECT_EQ(r.top, 240 - 26 - kInputPanelHeight);
  EXPECT_EQ(display::ScreenPixel(0, r.top + 30), RGB(206, 212, 222));
  SIPINFO info;
  SHSipInfo(SPI_GETSIPINFO, 0, &info, 0);
  // The rectangle reported to programs must match the real window after the rotation, or they
  // would lay themselves out around the old place.
  EXPECT_TRUE(EqualRect(&r, &info.rcSipRect));
}

// Runs without the fixture, so it resets the platform itself at both ends and has no menus
// registered. The panel's state is read and set through SHSipInfo alone, with no bar involved.
TEST(InputPanel, StateIsKeptAndAChangeIsAnnounced) {
  core::ResetPlatformForTests();
  Owner owner;
  HWND top = core::CreateWindowWithHandler(&owner, 0, nullptr, u"", WS_POPUP | WS_VISIBLE, RECT{0, 24, 240, 294},
                                           nullptr, 0, nullptr);
  SIPINFO info;
  ASSERT_TRUE(SHSipInfo(SPI_GETSIPINFO, 0, &info, 0));
  EXPECT_EQ(info.fdwFlags & SIPF_ON, 0u);
  EXPECT_EQ(info.rcSipRect.bottom, 320 - 26);
  // The structure just read is sent back with only the flags changed, so the rectangles go in as
  // they were reported.
  info.fdwFlags = SIPF_ON;
  ASSERT_TRUE(SHSipInfo(SPI_SETSIPINFO, 0, &info, 0));
  SIPINFO now;
  SHSipInfo(SPI_GETSIPINFO, 0, &now, 0);
  EXPECT_EQ(now.fdwFlags & SIPF_ON, SIPF_ON);
  // With the panel up, the visible desktop ends exactly where the panel begins.
  EXPECT_EQ(now.rcVisibleDesktop.bottom, now.rcSipRect.top);
  // An action that is neither get nor set is refused.
  EXPECT_FALSE(SHSipInfo(12345, 0, &now, 0));
  EXPECT_TRUE(SHDoneButton(top, SHDB_HIDE));
  core::ResetPlatformForTests();
}

}  // namespace

namespace {

TEST_F(MenuBar, ADisabledWindowsBarTakesNoKeys) {
  // A window left active while a modal window over it disabled it: its soft
  // keys and Back do nothing, even a key already queued when it was disabled.
  Owner owner;
  HWND dlg = Screen(&owner);
  Bar(dlg, 195);
  // Disabling does not take the activation away, which the next check makes sure of; otherwise the
  // keys might miss the bar for another reason.
  EnableWindow(dlg, FALSE);
  ASSERT_EQ(GetActiveWindow(), dlg);
  Press(VK_TSOFT1);
  Press(VK_TBACK);
  EXPECT_TRUE(owner.Commands().empty());

  EnableWindow(dlg, TRUE);
  // The key is queued while the window is enabled and dispatched after it is disabled, so the
  // state has to be looked at on dispatch, not on injection. Press would pump too early to show
  // this.
  core::InjectKeyPress(VK_TSOFT1);
  EnableWindow(dlg, FALSE);
  core::PumpPending();
  EXPECT_TRUE(owner.Commands().empty());

  EnableWindow(dlg, TRUE);
  Press(VK_TSOFT1);
  // Exactly one 411: the presses swallowed while the window was disabled are not made up for once
  // it is enabled.
  EXPECT_EQ(owner.Commands(), std::vector<WPARAM>{411});
}

}  // namespace
