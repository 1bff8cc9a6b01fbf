// The IM gateway popups, headless and with keys only, over the demo
// session (MSN, Yahoo! and Google Talk accounts stored, AIM not): signing
// out and in, removing an account (declined, failed, done) with the
// IM-account block, the gateway's records and the contact store after each.

#include <gtest/gtest.h>

#include <set>

#include "accounts/account_screens.h"
#include "accounts/msn_setup_dlg.h"
#include "accounts/other_im_dlg.h"
#include "accounts/sign_im_dlg.h"
#include "app/main_dlg.h"
#include "dialogs_session.h"
#include "net/packet_types.h"
#include "store/network_codes.h"
#include "tcp_gateway.h"
#include "ui/message_box_dlg.h"

namespace {

using namespace test_support;
using dialogs_test::DialogSessionTest;
using gateway::demo::ImNetwork;

constexpr int kBruno = 102;  // own network and MSN
constexpr int kHana = 109;   // MSN only

CSignIMDlg* Actions() {
  CSignIMDlg* popup = Top<CSignIMDlg>();
  return popup && !popup->IsBusy() ? popup : nullptr;
}

bool InStore(int id) {
  CContact contact;
  return GetMainDlg()->Session().Contacts().FindById(id, &contact) != 0;
}

const ImAccount& Msn() { return GetMainDlg()->Session().ImAccounts().accounts[ImAccountBlock::MSN]; }

class ImGatewayTest : public DialogSessionTest {
 protected:
  // The chooser, then MSN's actions with `selection` selected.
  std::vector<Step> MsnActionsAt(int selection) {
    return {
        Expect(
            "the chooser", [] { return Top<COtherIMDlg>() != nullptr; },
            [] {
              EXPECT_EQ(0, Top<COtherIMDlg>()->GetSelection());
              Press(VK_UP);
            }),
        Expect(
            "Up wraps to AIM", [] { return Top<COtherIMDlg>()->GetSelection() == 3; }, [] { Press(VK_DOWN); }),
        Expect(
            "Down wraps to MSN", [] { return Top<COtherIMDlg>()->GetSelection() == 0; }, [] { Press(VK_RETURN); }),
        Expect(
            "MSN's actions", [] { return Actions() != nullptr; },
            [selection] {
              EXPECT_EQ(0, Actions()->GetSelection());
              const int up = (4 - selection) % 4;
              for (int i = 0; i < up; ++i) Press(VK_UP);
            }),
        Expect("selected", [selection] { return Actions() && Actions()->GetSelection() == selection; }),
    };
  }
  // MSN's Remove IM with the account kept in *before, and the question
  // answered with `key` (the left soft key declines, the right goes on).
  std::vector<Step> RemoveAnswered(ImAccount* before, UINT key) {
    std::vector<Step> steps = MsnActionsAt(CSignIMDlg::ACTION_REMOVE);
    steps.push_back({"Remove IM", nullptr, [before] {
                       *before = Msn();
                       Press(VK_RETURN);
                     }});
    steps.push_back(Expect(
        "the question", [] { return BoxShown(u"Remove IM"); }, [key] { Press(key); }));
    return steps;
  }
  void RunChooser(std::vector<Step> steps) {
    Run([] { return RunImGatewayChooser(GetMainDlg()); }, std::move(steps));
  }
};

// Sign Out drops the contacts known only through MSN and leaves the popup
// up; Sign In then closes both popups.
TEST_F(ImGatewayTest, SignOutKeepsThePopupAndSignInClosesBoth) {
  std::size_t signInsBefore = 0;
  std::vector<Step> steps = MsnActionsAt(CSignIMDlg::ACTION_SIGN_OUT);
  steps.push_back({"Sign Out", nullptr, [&] {
                     signInsBefore = Requests(gw, PKT_IM_SIGN_IN).size();
                     Press(VK_RETURN);
                   }});
  steps.push_back(Expect(
      "signed out", [] { return Actions() && !InStore(kHana); },
      [] {
        EXPECT_TRUE(InStore(kBruno));
        EXPECT_TRUE(GetMainDlg()->Session().ContactListChanged());
        Press(VK_UP);
      }));
  steps.push_back(Expect(
      "Sign In selected", [] { return Actions()->GetSelection() == 0; }, [] { Press(VK_RETURN); }));
  steps.push_back(Ended([] { EXPECT_EQ(nullptr, OnStack<CSignIMDlg>()); }));
  RunChooser(std::move(steps));

  EXPECT_EQ(IDOK, result);
  const auto outs = Requests(gw, PKT_IM_SIGN_OUT);
  ASSERT_EQ(1u, outs.size());
  EXPECT_EQ((std::set<short>{1}), FieldNumbers(outs[0]));
  EXPECT_EQ(NET_MSN, outs[0].GetField(1).GetByte());
  const auto ins = Requests(gw, PKT_IM_SIGN_IN);
  ASSERT_EQ(signInsBefore + 1, ins.size());
  EXPECT_EQ(NET_MSN, ins.back().GetField(1).GetByte());
  EXPECT_EQ(1, ins.back().GetField(2).GetByte());
}

// Back on the question: nothing is armed, so a later save of another
// gateway's account carries nothing of MSN and the gateway keeps it.
TEST_F(ImGatewayTest, DeclinedRemovalLeavesNothingForTheNextSave) {
  ImAccount before;
  std::vector<Step> steps = RemoveAnswered(&before, VK_TSOFT1);
  steps.push_back(Expect(
      "declined", [] { return Actions() != nullptr; },
      [&] {
        EXPECT_FALSE(Actions()->IsRemovePending());
        EXPECT_EQ(before.enabled, Msn().enabled);
        EXPECT_EQ(before.userName, Msn().userName);
        EXPECT_TRUE(GetMainDlg()->Session().ImConfigured(ImAccountBlock::MSN));
        Press(VK_TSOFT1);  // Back to the chooser
      }));
  steps.push_back(Expect(
      "the chooser", [] { return Top<COtherIMDlg>() != nullptr; },
      [] {
        Press(VK_DOWN);  // Yahoo!
        Press(VK_RETURN);
      }));
  steps.push_back(Expect(
      "Yahoo!'s actions", [] { return Actions() != nullptr; },
      [] {
        Press(VK_DOWN);
        Press(VK_DOWN);
      }));
  steps.push_back(Expect(
      "Add/Edit IM", [] { return Actions()->GetSelection() == CSignIMDlg::ACTION_EDIT; }, [] { Press(VK_RETURN); }));
  steps.push_back(Expect(
      "the Yahoo! setup with its stored user",
      [] {
        CMSNSetupDlg* setup = Top<CMSNSetupDlg>();
        return setup && !setup->IsBusy() && setup->GetUserText() == CString(u"demo_yahoo");
      },
      [] {
        EXPECT_TRUE(GetMainDlg()->Session().ImDetailsLoaded());
        Press(VK_DOWN);
        Type(u"y-secret");
        Press(VK_DOWN);
      }));
  steps.push_back(Expect(
      "on Save", [] { return Top<CMSNSetupDlg>()->GetFocusIndex() == CMSNSetupDlg::ITEM_SAVE; },
      [] { Press(VK_TSOFT2); }));
  steps.push_back(Expect(
      "saved, back on the actions", [] { return Actions() != nullptr; }, [] { Press(VK_TSOFT1); }));
  steps.push_back(Expect(
      "the chooser again", [] { return Top<COtherIMDlg>() != nullptr; }, [] { Press(VK_TSOFT1); }));
  steps.push_back(Ended());
  RunChooser(std::move(steps));

  EXPECT_EQ(IDCANCEL, result);
  const auto sets = Requests(gw, PKT_SET_IM_ACCOUNTS);
  ASSERT_EQ(1u, sets.size());
  EXPECT_EQ((std::set<short>{6, 12, 18, 19, 20}), FieldNumbers(sets[0]));
  EXPECT_EQ("demo@msn.example", demo->StoredImUser("demo", ImNetwork::kMsn));
  EXPECT_EQ(1u, Requests(gw, PKT_GET_IM_ACCOUNTS).size());
}

// Continue on the question: the block goes with MSN blanked; the gateway
// forgets the account, the client its MSN-only contacts and the flag.
TEST_F(ImGatewayTest, ConfirmedRemovalForgetsTheAccountAndItsContacts) {
  std::vector<Step> steps = MsnActionsAt(CSignIMDlg::ACTION_REMOVE);
  steps.push_back({"Remove IM", nullptr, [] { Press(VK_RETURN); }});
  steps.push_back(Expect(
      "the question", [] { return BoxShown(u"Remove IM"); }, [] { Press(VK_TSOFT2); }));
  steps.push_back(Expect(
      "removed", [] { return Actions() && !GetMainDlg()->Session().ImConfigured(ImAccountBlock::MSN); },
      [] {
        EXPECT_FALSE(InStore(kHana));
        EXPECT_TRUE(InStore(kBruno));
        EXPECT_EQ(0, Msn().enabled);
        EXPECT_TRUE(Msn().userName.IsEmpty());
        EXPECT_EQ(CSignIMDlg::ACTION_REMOVE, Actions()->GetList().GetSelection());
        Press(VK_RETURN);  // Remove IM again: not configured any more, nothing happens
      }));
  steps.push_back(Expect(
      "nothing asked", [] { return Actions() != nullptr && !BoxShown(u"Remove IM"); }, [] { Press(VK_TSOFT1); }));
  steps.push_back(Expect(
      "the chooser", [] { return Top<COtherIMDlg>() != nullptr; }, [] { Press(VK_TSOFT1); }));
  steps.push_back(Ended());
  RunChooser(std::move(steps));

  const auto sets = Requests(gw, PKT_SET_IM_ACCOUNTS);
  ASSERT_EQ(1u, sets.size());
  EXPECT_EQ((std::set<short>{6, 12, 15, 16}), FieldNumbers(sets[0]));
  EXPECT_EQ(0, sets[0].GetField(15).GetInt());
  EXPECT_EQ(0, sets[0].GetField(16).GetInt());
  EXPECT_EQ("", demo->StoredImUser("demo", ImNetwork::kMsn));
}

// A refused removal puts the account back as it was.
TEST_F(ImGatewayTest, FailedRemovalRestoresTheAccount) {
  gw.Script(PKT_SET_IM_ACCOUNTS, {});
  ImAccount before;
  std::vector<Step> steps = MsnActionsAt(CSignIMDlg::ACTION_REMOVE);
  steps.push_back({"Remove IM", nullptr, [&] {
                     GetMainDlg()->Session().ImAccounts().accounts[ImAccountBlock::MSN].userName = u"demo@msn.example";
                     GetMainDlg()->Session().ImAccounts().accounts[ImAccountBlock::MSN].password = u"kept";
                     before = Msn();
                     Press(VK_RETURN);
                   }});
  steps.push_back(Expect(
      "the question", [] { return BoxShown(u"Remove IM"); }, [] { Press(VK_TSOFT2); }));
  steps.push_back(Expect(
      "sent", [this] { return Asked(PKT_SET_IM_ACCOUNTS); },
      [this] {
        EXPECT_TRUE(Msn().userName.IsEmpty());
        Answer(PKT_SET_IM_ACCOUNTS, "PKT_ERROR 2=\"Try later.\"");
      }));
  steps.push_back(Expect(
      "the error", [] { return BoxShown(ErrorTitle(), u"Try later."); },
      [&] {
        EXPECT_EQ(before.userName, Msn().userName);
        EXPECT_EQ(before.password, Msn().password);
        EXPECT_EQ(before.enabled, Msn().enabled);
        EXPECT_TRUE(GetMainDlg()->Session().ImConfigured(ImAccountBlock::MSN));
        EXPECT_TRUE(InStore(kHana));
      }));
  RunChooser(std::move(steps));
}

// A removal whose wait the user ends (Back on its progress window) leaves
// nothing marked: a later answer to it is not taken, and the next Sign In's
// OK signs in, with the account and its contacts as they were.
TEST_F(ImGatewayTest, AbandonedRemovalLeavesTheNextSignInAlone) {
  gw.Script(PKT_SET_IM_ACCOUNTS, {});
  ImAccount before;
  std::vector<Step> steps = RemoveAnswered(&before, VK_TSOFT2);
  steps.push_back(Expect(
      "sent", [this] { return Asked(PKT_SET_IM_ACCOUNTS); }, [] { Press(VK_TSOFT1); }));
  steps.push_back(Expect(
      "the wait is given up", [] { return Actions() != nullptr; },
      [&] {
        EXPECT_TRUE(GetMainDlg()->Session().ImConfigured(ImAccountBlock::MSN));
        EXPECT_EQ(before.userName, Msn().userName);
        EXPECT_EQ(before.enabled, Msn().enabled);
        // The gateway's late answer ends the connection's wait only.
        Answer(PKT_SET_IM_ACCOUNTS, "PKT_OK 1=\"\"");
      }));
  steps.push_back(Expect(
      "the late answer is dropped", [] { return !GetMainDlg()->Session().Transport().IsPending(); },
      [] {
        EXPECT_TRUE(InStore(kHana));
        for (int i = 0; i < CSignIMDlg::ACTION_REMOVE; ++i) Press(VK_UP);
      }));
  steps.push_back(Expect(
      "Sign In selected", [] { return Actions() && Actions()->GetSelection() == CSignIMDlg::ACTION_SIGN_IN; },
      [] { Press(VK_RETURN); }));
  steps.push_back(Ended([] {
    EXPECT_TRUE(InStore(kHana));
    EXPECT_TRUE(GetMainDlg()->Session().ImConfigured(ImAccountBlock::MSN));
  }));
  RunChooser(std::move(steps));

  EXPECT_EQ(1u, Requests(gw, PKT_IM_SIGN_IN).size());
}

}  // namespace
