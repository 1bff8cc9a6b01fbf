// Contact details and inviting a friend, headless and with keys only, over
// the demo session.

#include <gtest/gtest.h>

#include <set>

#include "app/main_dlg.h"
#include "contacts/contact_dialogs.h"
#include "contacts/invite_friend_dlg.h"
#include "contacts/view_detail_dlg.h"
#include "dialogs_session.h"
#include "net/packet_types.h"
#include "res/resource_ids.h"
#include "shell/input_panel.h"
#include "shell/input_panel_window.h"
#include "tcp_gateway.h"
#include "ui/message_box_dlg.h"

namespace {

using namespace test_support;
using dialogs_test::DialogSessionTest;

constexpr int kBruno = 102;  // own network "bruno" and MSN "bruno@msn.example"

template <class T>
T* Ready() {
  T* screen = Top<T>();
  return screen && !screen->IsBusy() ? screen : nullptr;
}

class DetailsInviteTest : public DialogSessionTest {};

// A child of the details screen, in the screen's client coordinates.
RECT ChildRect(CViewDetailDlg* screen, int id) {
  CRect rect;
  screen->GetDlgItem(id)->GetWindowRect(&rect);
  screen->ScreenToClient(&rect);
  return rect;
}

bool Shows(CViewDetailDlg* screen, int id) { return (screen->GetDlgItem(id)->GetStyle() & WS_VISIBLE) != 0; }

// The input panel's top in the screen's client coordinates.
int PanelTop(CViewDetailDlg* screen) {
  SIPINFO info;
  EXPECT_TRUE(SHSipInfo(SPI_GETSIPINFO, 0, &info, 0));
  POINT top{0, info.rcSipRect.top};
  screen->ScreenToClient(&top);
  return top.y;
}

// The MSN field emptied and a new name: the update carries the name, the
// own-network user as shown, no MSN field; the contact that answers it
// goes into the store and closes the screen.
TEST_F(DetailsInviteTest, DetailsUpdateSendsOnlyWhatIsFilledIn) {
  gw.Script(PKT_UPDATE_CONTACT, {});
  std::vector<Step> steps = {
      Expect(
          "the details", [] { return Ready<CViewDetailDlg>() != nullptr; },
          [] {
            CViewDetailDlg* screen = Ready<CViewDetailDlg>();
            EXPECT_EQ(CString(u"Bruno"), screen->GetItemText(CViewDetailDlg::ITEM_NAME));
            EXPECT_EQ(CString(u"bruno"), screen->GetItemText(CViewDetailDlg::ITEM_USER));
            EXPECT_EQ(CString(u"bruno@msn.example"), screen->GetItemText(CViewDetailDlg::ITEM_MSN));
            Type(u"2");
            for (int i = 0; i < 3; ++i) Press(VK_DOWN);
          }),
      Expect(
          "on MSN", [] { return Ready<CViewDetailDlg>()->GetFocusIndex() == CViewDetailDlg::ITEM_MSN; },
          [] {
            for (int i = 0; i < 17; ++i) Press(VK_TBACK);
          }),
      Expect(
          "MSN emptied", [] { return Ready<CViewDetailDlg>()->GetItemText(CViewDetailDlg::ITEM_MSN).IsEmpty(); },
          [] {
            for (int i = 0; i < 4; ++i) Press(VK_DOWN);
          }),
      Expect(
          "on Update", [] { return Ready<CViewDetailDlg>()->GetFocusIndex() == CViewDetailDlg::ITEM_UPDATE; },
          [] { Press(VK_TSOFT2); }),
      Expect(
          "sent", [this] { return Asked(PKT_UPDATE_CONTACT) && OnStack<CViewDetailDlg>()->IsBusy(); },
          [this] { Answer(PKT_UPDATE_CONTACT, "PKT_CONTACT 1=102 2=10 3=\"Bruno2\" 12=\"bruno\""); }),
      Ended([] {
        CContact bruno;
        ASSERT_TRUE(GetMainDlg()->Session().Contacts().FindById(kBruno, &bruno));
        EXPECT_EQ(CString(u"Bruno2"), bruno.m_displayName);
        EXPECT_TRUE(bruno.m_msnId.IsEmpty());
      }),
  };
  Run([] { return OpenContactDetails(GetMainDlg(), kBruno); }, std::move(steps));
  EXPECT_EQ(IDCANCEL, result);
  const auto updates = Requests(gw, PKT_UPDATE_CONTACT);
  ASSERT_EQ(1u, updates.size());
  EXPECT_EQ((std::set<short>{1, 2, 3, 12}), FieldNumbers(updates[0]));
  EXPECT_EQ(kBruno, updates[0].GetField(1).GetInt());
  EXPECT_EQ(CString(u"Bruno2"), updates[0].GetField(3).GetString());
  EXPECT_EQ(CString(u"bruno"), updates[0].GetField(12).GetString());
}

// A contact as the gateway gave it (a display name over 100 characters, an
// MSN identity with a blank) is updated as it stands: the values the user
// left alone go back unchanged, and the gateway's answer is stored.
TEST_F(DetailsInviteTest, DetailsOfAContactTheGatewayNamedFreelyCanBeUpdated) {
  constexpr int kFree = 777;
  const std::string longName(150, 'L');
  CContact free;
  free.Construct(kFree, 10, CString::FromUtf8(longName), u"", u"free", PRESENCE_ONLINE, u"free one@msn", u"", u"", u"",
                 PRESENCE_ONLINE, 0, 0, 0, u"");
  gw.Script(PKT_UPDATE_CONTACT, {});
  std::vector<Step> steps = {
      Expect(
          "the details", [] { return Ready<CViewDetailDlg>() != nullptr; },
          [] {
            for (int i = 0; i < 7; ++i) Press(VK_DOWN);
          }),
      Expect(
          "on Update", [] { return Ready<CViewDetailDlg>()->GetFocusIndex() == CViewDetailDlg::ITEM_UPDATE; },
          [] { Press(VK_TSOFT2); }),
      Expect(
          "sent", [this] { return Asked(PKT_UPDATE_CONTACT) && OnStack<CViewDetailDlg>()->IsBusy(); },
          [this, &longName] {
            Answer(PKT_UPDATE_CONTACT, "PKT_CONTACT 1=777 2=10 3=\"" + longName + "\" 12=\"free\" 14=\"free one@msn\"");
          }),
      Ended([&longName] {
        CContact stored;
        ASSERT_TRUE(GetMainDlg()->Session().Contacts().FindById(kFree, &stored));
        EXPECT_EQ(CString::FromUtf8(longName), stored.m_displayName);
        EXPECT_EQ(CString(u"free one@msn"), stored.m_msnId);
      }),
  };
  Run(
      [&free] {
        GetMainDlg()->Session().Contacts().Insert(free);
        return OpenContactDetails(GetMainDlg(), kFree);
      },
      std::move(steps));
  EXPECT_EQ(IDCANCEL, result) << "the store was updated";
  const auto updates = Requests(gw, PKT_UPDATE_CONTACT);
  ASSERT_EQ(1u, updates.size());
  EXPECT_EQ(CString::FromUtf8(longName), updates[0].GetField(3).GetString());
  EXPECT_EQ(CString(u"free one@msn"), updates[0].GetField(14).GetString());
}

// With the input panel up (the bar's panel button), the down arrow rises
// above it and a lower edit, or the Update button below them, that gets the
// focus is scrolled to end right at the panel's top (the dialog keeps its
// size, so the drawn panel covers its bottom); the arrow shows while the
// last row is under the panel. With the panel gone (the button again) the
// arrow goes back.
TEST_F(DetailsInviteTest, DetailsKeepTheFocusedFieldAboveTheInputPanel) {
  RECT home{};
  int panelTop = 0;
  std::vector<Step> steps = {
      Expect(
          "the details", [] { return Ready<CViewDetailDlg>() != nullptr; },
          [&] {
            CViewDetailDlg* screen = Ready<CViewDetailDlg>();
            home = ChildRect(screen, CViewDetailDlg::kDownArrowId);
            panelTop = PanelTop(screen);
            ASSERT_LT(panelTop, ChildRect(screen, CViewDetailDlg::ITEM_AIM).bottom)
                << "the fixture needs a hidden field";
            Press(VK_TINPUTPANEL);
          }),
      Expect(
          "the arrow above the panel",
          [&] { return ChildRect(Ready<CViewDetailDlg>(), CViewDetailDlg::kDownArrowId).top < home.top; },
          [&] {
            CViewDetailDlg* screen = Ready<CViewDetailDlg>();
            SIPINFO info;
            SHSipInfo(SPI_GETSIPINFO, 0, &info, 0);
            EXPECT_EQ(home.top - (info.rcSipRect.bottom - info.rcSipRect.top),
                      ChildRect(screen, CViewDetailDlg::kDownArrowId).top);
            EXPECT_TRUE(Shows(screen, CViewDetailDlg::kDownArrowId)) << "AIM is under the panel";
            EXPECT_LE(ChildRect(screen, CViewDetailDlg::ITEM_NAME).bottom, panelTop) << "the focused name stays";
            for (int i = 0; i < 6; ++i) Press(VK_DOWN);
          }),
      Expect(
          "on AIM", [] { return Ready<CViewDetailDlg>()->GetFocusIndex() == CViewDetailDlg::ITEM_AIM; },
          [&] {
            CViewDetailDlg* screen = Ready<CViewDetailDlg>();
            EXPECT_EQ(panelTop, ChildRect(screen, CViewDetailDlg::ITEM_AIM).bottom);
            EXPECT_TRUE(::IsWindowVisible(shell::InputPanelWindow())) << "the panel is shown";
            EXPECT_TRUE(Shows(screen, CViewDetailDlg::kUpArrowId));
            EXPECT_TRUE(Shows(screen, CViewDetailDlg::kDownArrowId)) << "Update is under the panel";
            Press(VK_DOWN);
          }),
      Expect(
          "on Update", [] { return Ready<CViewDetailDlg>()->GetFocusIndex() == CViewDetailDlg::ITEM_UPDATE; },
          [&] {
            CViewDetailDlg* screen = Ready<CViewDetailDlg>();
            EXPECT_EQ(panelTop, ChildRect(screen, CViewDetailDlg::ITEM_UPDATE).bottom) << "the button Enter acts on";
            EXPECT_FALSE(Shows(screen, CViewDetailDlg::kDownArrowId)) << "the last row is in view";
            Press(VK_UP);
            Press(VK_UP);
            Press(VK_UP);
          }),
      Expect(
          "on Yahoo!", [] { return Ready<CViewDetailDlg>()->GetFocusIndex() == CViewDetailDlg::ITEM_YAHOO; },
          [&] {
            CViewDetailDlg* screen = Ready<CViewDetailDlg>();
            EXPECT_LE(ChildRect(screen, CViewDetailDlg::ITEM_YAHOO).bottom, panelTop);
            EXPECT_EQ(ChildRect(screen, CViewDetailDlg::ITEM_UPDATE).bottom > panelTop,
                      Shows(screen, CViewDetailDlg::kDownArrowId));
            Press(VK_TINPUTPANEL);
          }),
      Expect(
          "the arrow back",
          [&] { return ChildRect(Ready<CViewDetailDlg>(), CViewDetailDlg::kDownArrowId).top == home.top; },
          [] { Press(VK_TSOFT1); }),
      Ended(),
  };
  Run([] { return OpenContactDetails(GetMainDlg(), kBruno); }, std::move(steps));
  EXPECT_EQ(IDOK, result);
}

// The name starts as the session's user name; the gateway's text is shown
// under "Success" and the screen ends with IDOK.
TEST_F(DetailsInviteTest, InvitationShowsTheGatewaysText) {
  std::vector<Step> steps = {
      Expect(
          "the form", [] { return Ready<CInviteFriend>() != nullptr; },
          [] {
            CInviteFriend* screen = Ready<CInviteFriend>();
            EXPECT_EQ(CInviteFriend::ITEM_MOBILE, screen->GetFocusIndex());
            EXPECT_EQ(GetMainDlg()->Session().UserName(), screen->GetItemText(CInviteFriend::ITEM_NAME));
            EXPECT_FALSE(screen->GetItemText(CInviteFriend::ITEM_NAME).IsEmpty());
            Type(u"5559876");
            Press(VK_DOWN);
            Press(VK_DOWN);
          }),
      Expect(
          "on the button", [] { return Ready<CInviteFriend>()->GetFocusIndex() == CInviteFriend::ITEM_SEND; },
          [] { Press(VK_RETURN); }),
      Expect(
          "success", [] { return BoxShown(Text(IDS_SUCCESS), u"Your invitation was sent to 5559876."); },
          [] { Press(VK_TSOFT1); }),
      Ended(),
  };
  Run([] { return OpenInviteFriend(GetMainDlg()); }, std::move(steps));
  EXPECT_EQ(IDOK, result);
  const auto invites = Requests(gw, PKT_INVITE_FRIEND);
  ASSERT_EQ(1u, invites.size());
  EXPECT_EQ(CString(u"5559876"), invites[0].GetField(1).GetString());
}

}  // namespace
