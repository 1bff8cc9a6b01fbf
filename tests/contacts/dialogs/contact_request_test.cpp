// The contact request, headless and with keys only: a request the gateway
// sends after login reaches the screen through the contact list's poll;
// allowed (into a group from the chooser, added back) or rejected, the
// answer goes to the gateway and the screen closes; a slow gateway gives
// the screen back after 40 seconds of the platform clock.

#include <gtest/gtest.h>

#include <set>

#include "app/main_dlg.h"
#include "catalogue.h"
#include "contacts/contact_dialogs.h"
#include "contacts/contact_request_dlg.h"
#include "contacts/contacts_dlg.h"
#include "contacts/group_chooser.h"
#include "dialogs_session.h"
#include "net/packet_types.h"
#include "tcp_gateway.h"
#include "ui/list_menu_dlg.h"

namespace {

using namespace test_support;
using dialogs_test::DialogSessionTest;

CContactReqDlg* Request() {
  CContactReqDlg* screen = Top<CContactReqDlg>();
  return screen && !screen->IsBusy() ? screen : nullptr;
}

class ContactRequestTest : public DialogSessionTest {
 protected:
  // The gateway's request arrives after login; the list's next poll shows it.
  void RunFromGateway(std::vector<Step> steps) {
    std::vector<Step> all = LoggedInSession([this] {
      auto packet = gateway::BuildPacketFromText("PKT_CONTACT_REQUEST 1=\"ivan\" 2=\"http://127.0.0.1/profile/ivan\"");
      ASSERT_TRUE(packet);
      EXPECT_TRUE(gw.SendUnsolicited(*packet));
    });
    all.push_back(Expect(
        "queued", [] { return !GetMainDlg()->Session().ContactRequests().Snapshot().empty(); },
        [this] { clock->Advance(CContactsDlg::kPollMs); }));
    all.push_back(Expect("the request screen", [] { return Request() != nullptr; }));
    Append(all, std::move(steps));
    RunApplication(std::move(all));
  }
};

// Allow with the defaults: the group chosen, added back, the number not
// shared; the requester comes back as a contact the list will show.
TEST_F(ContactRequestTest, AllowedIntoTheChosenGroupAndAddedBack) {
  int groupId = -1;
  std::vector<Step> steps = {
      Expect(
          "Allow focused", [] { return Request() != nullptr; },
          [&] {
            CContactReqDlg* screen = Request();
            EXPECT_EQ(CContactReqDlg::ITEM_ALLOW, screen->GetFocusIndex());
            EXPECT_TRUE(screen->IsChecked(CContactReqDlg::ITEM_ADD_BACK));
            EXPECT_FALSE(screen->IsChecked(CContactReqDlg::ITEM_SHARE));
            groupId = StoreGroups().front().groupId;
            Press(VK_TSOFT1);  // "Continue " runs Allow
          }),
      Expect(
          "Add to Group", [] { return Top<CListMenuDlg>() != nullptr; }, [] { Press(VK_RETURN); }),
      Expect(
          "closed, the contact stored",
          [] { return OnStack<CContactReqDlg>() == nullptr && !GetMainDlg()->Session().AcceptedRequest(); },
          [] {
            // The contact list took the note and shows the new contact.
            EXPECT_EQ(1, GetMainDlg()->Session().Contacts().ContainsUserName(u"ivan"));
          }),
  };
  RunFromGateway(std::move(steps));
  const auto allows = Requests(gw, PKT_ALLOW_CONTACT_REQUEST);
  ASSERT_EQ(1u, allows.size());
  EXPECT_EQ(CString(u"ivan"), allows[0].GetField(1).GetString());
  EXPECT_EQ(1, allows[0].GetField(2).GetByte());
  EXPECT_EQ(groupId, allows[0].GetField(3).GetInt());
  EXPECT_EQ(0, allows[0].GetField(4).GetByte());
}

// Reject: only the requester's name goes; the screen closes with IDOK.
TEST_F(ContactRequestTest, RejectedAndClosed) {
  std::vector<Step> steps = {
      Expect(
          "the screen", [] { return Request() != nullptr; }, [] { Press(VK_DOWN); }),
      Expect(
          "Reject focused", [] { return Request() && Request()->GetFocusIndex() == CContactReqDlg::ITEM_REJECT; },
          [] { Press(VK_RETURN); }),
      Expect("closed", [this] { return OnStack<CContactReqDlg>() == nullptr && Asked(PKT_REJECT_CONTACT_REQUEST); }),
  };
  RunFromGateway(std::move(steps));
  const auto rejects = Requests(gw, PKT_REJECT_CONTACT_REQUEST);
  ASSERT_EQ(1u, rejects.size());
  EXPECT_EQ((std::set<short>{1}), FieldNumbers(rejects[0]));
  EXPECT_EQ(CString(u"ivan"), rejects[0].GetField(1).GetString());
  EXPECT_TRUE(Requests(gw, PKT_ALLOW_CONTACT_REQUEST).empty());
}

// No answer in 40 s: the screen is the user's again (one timer only); the
// late answer still closes it. Ticking both boxes first sends 0 and 1.
TEST_F(ContactRequestTest, SlowGatewayGivesTheScreenBackAndTheLateAnswerStillCounts) {
  gw.Script(PKT_ALLOW_CONTACT_REQUEST, {});
  std::vector<Step> steps = {
      Expect(
          "the screen", [] { return Request() != nullptr; },
          [] {
            for (int i = 0; i < 3; ++i) Press(VK_DOWN);
            Press(VK_RETURN);  // add back: off
            Press(VK_DOWN);
            Press(VK_RETURN);  // share: on
            Press(VK_UP);
            Press(VK_UP);
            Press(VK_UP);
            Press(VK_UP);
          }),
      Expect(
          "back on Allow", [] { return Request() && Request()->GetFocusIndex() == CContactReqDlg::ITEM_ALLOW; },
          [] { Press(VK_RETURN); }),
      Expect(
          "Add to Group", [] { return Top<CListMenuDlg>() != nullptr; }, [] { Press(VK_RETURN); }),
      Expect(
          "waiting", [this] { return Asked(PKT_ALLOW_CONTACT_REQUEST) && OnStack<CContactReqDlg>()->IsBusy(); },
          [this] {
            EXPECT_TRUE(OnStack<CContactReqDlg>()->IsTimerRunning());
            clock->Advance(CContactReqDlg::kRequestTimeoutMs);
          }),
      Expect(
          "given back", [] { return Request() != nullptr; },
          [this] {
            EXPECT_FALSE(Request()->IsTimerRunning());
            Answer(PKT_ALLOW_CONTACT_REQUEST, "PKT_OK 1=\"ok\"");
          }),
      Expect("closed by the late answer", [] { return OnStack<CContactReqDlg>() == nullptr; }),
  };
  RunFromGateway(std::move(steps));
  const auto allows = Requests(gw, PKT_ALLOW_CONTACT_REQUEST);
  ASSERT_EQ(1u, allows.size());
  EXPECT_EQ(0, allows[0].GetField(2).GetByte());
  EXPECT_EQ(1, allows[0].GetField(4).GetByte());
}

// A requester whose name holds a control character is never shown or
// answered: it could not be shown or sent back as it is.
TEST_F(ContactRequestTest, RequesterWithAControlCharacterIsRefused) {
  Run([] { return OpenContactRequest(GetMainDlg(), u"bad\x01name", u""); }, {Ended()});
  EXPECT_EQ(IDCANCEL, result);
  EXPECT_TRUE(Requests(gw, PKT_ALLOW_CONTACT_REQUEST).empty());
}

// A requester the gateway names with a ';' or a blank is the gateway's to
// name: the request is shown and answered with that name, never dropped.
TEST_F(ContactRequestTest, RequesterWithASemicolonOrABlankIsShownAndAnswered) {
  std::vector<Step> steps = {
      Expect(
          "the screen", [] { return Request() != nullptr; }, [] { Press(VK_DOWN); }),
      Expect(
          "Reject focused", [] { return Request() && Request()->GetFocusIndex() == CContactReqDlg::ITEM_REJECT; },
          [] { Press(VK_RETURN); }),
      Expect("answered", [this] { return Asked(PKT_REJECT_CONTACT_REQUEST); }),
  };
  Run([] { return OpenContactRequest(GetMainDlg(), u"odd;name two", u""); }, std::move(steps));
  const auto rejects = Requests(gw, PKT_REJECT_CONTACT_REQUEST);
  ASSERT_EQ(1u, rejects.size());
  EXPECT_EQ(CString(u"odd;name two"), rejects[0].GetField(1).GetString());
}

}  // namespace
