/*
 * Fixes the numbers of some window messages at compile time and checks that the 26 listed ones are
 * distinct, at least WM_USER + 100, and different from WM_USER + 402 and WM_USER + 403.
 */
#include "ui/app_messages.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// WM_USER is 1024, so 1126 is WM_USER + 102 and 1492 is WM_USER + 468.
static_assert(WM_GATEWAY_CONNECTED == 1126 && WM_GATEWAY_LOST == 1127);
static_assert(WM_PACKET_ARRIVED == 1327 && WM_MAIL_COUNT == 1333);
static_assert(WM_POPUP_CONFIRMED == 1483 && WM_CONTACT_ACTIVATED == 1492);

TEST(AppMessages, EveryMessageHasItsOwnNumberClearOfTheSoftKeyBar) {
  const UINT all[] = {WM_GATEWAY_CONNECTED, WM_GATEWAY_LOST,     WM_PACKET_TOO_LARGE,   WM_IMAGE_DOWNLOADED,
                      WM_PAGE_DOWNLOADED,   WM_PACKET_ARRIVED,   WM_PING_ANSWERED,      WM_LOGIN_CHALLENGE,
                      WM_MAIL_COUNT,        WM_GROUP_ADDED,      WM_MAIL_COUNT_CHANGED, WM_CONTACT_UPDATED,
                      WM_EDIT_FOCUS,        WM_OPEN_GROUP_CHAT,  WM_VOIP_EVENT,         WM_TEXT_ENTERED,
                      WM_FIELD_PRESSED,     WM_FIELD_ACTIVATED,  WM_CHECKBOX_CLICKED,   WM_TAB_CHANGED,
                      WM_TAB_FOCUSED,       WM_POPUP_CONFIRMED,  WM_POPUP_DISMISSED,    WM_PROGRESS_CANCELLED,
                      WM_LINK_CLICKED,      WM_CONTACT_ACTIVATED};
  std::set<UINT> seen;
  // The list above is kept by hand: a new message is covered only once it has been added there.
  for (UINT m : all) {
    EXPECT_TRUE(seen.insert(m).second) << m;
    EXPECT_NE(WM_USER + 402, m);
    EXPECT_NE(WM_USER + 403, m);
    EXPECT_GE(m, WM_USER + 100);
  }
}

}  // namespace
