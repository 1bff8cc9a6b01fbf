// The form screens laid out through the row table keep every window where
// their layouts have always put it: each screen's windows in the order they
// were made, with their rectangles on the screen and whether they show. The
// login, manual server, IM account, activation, forgotten-details,
// connection-type, room-name and resend forms and the VoIP call window give
// their rows fixed or measured rectangles (the IM form of a gateway other
// than MSN makes its hint row hidden and without room; an explanation broken
// into lines beforehand keeps its lines); the contact forms are laid from the
// top down (a request's label and check boxes and the invitation's hint wrap
// over several lines, the details' user name is a framed row, a check box
// across the form keeps the narrower width in landscape). Forms whose rows
// follow the screen's width are checked in both orientations.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "accounts/authen_acc_dlg.h"
#include "accounts/connect_type_dlg.h"
#include "accounts/forgot_detail_dlg.h"
#include "accounts/login_dialog.h"
#include "accounts/manual_dialog.h"
#include "accounts/msn_setup_dlg.h"
#include "accounts/resend_dlg.h"
#include "calls/make_call_dlg.h"
#include "calls/voip_rtc_dlg.h"
#include "contacts/add_contact_dlg.h"
#include "contacts/add_mobile_contact_dlg.h"
#include "contacts/add_zintu_contact_dlg.h"
#include "contacts/contact_request_dlg.h"
#include "contacts/invite_friend_dlg.h"
#include "contacts/view_detail_dlg.h"
#include "core/screen.h"
#include "core/window.h"
#include "messaging/create_chat_room_dlg.h"
#include "messaging/search_room_dlg.h"
#include "res/resource_ids.h"
#include "ui/dialogs/dialog_test_support.h"
#include "ui/form_dialog.h"
#include "ui/screen_metrics.h"
#include "ui/text_label.h"
#include "voip/voip_engine.h"

namespace {

struct Placed {
  int id;
  int shown;
  int left, top, right, bottom;
  bool operator==(const Placed&) const = default;
};

void PrintTo(const Placed& p, std::ostream* os) {
  *os << "{" << p.id << ", " << p.shown << ", " << p.left << ", " << p.top << ", " << p.right << ", " << p.bottom
      << "}";
}

using MakeForm = std::function<std::unique_ptr<CDialog>(CVoipEngine&)>;

template <class T>
std::unique_ptr<CDialog> Make(CVoipEngine&) {
  return std::make_unique<T>(nullptr);
}

// The IM account form of one gateway (only MSN's shows the user name hint).
template <UINT Gateway>
std::unique_ptr<CDialog> ImSetup(CVoipEngine&) {
  auto form = std::make_unique<CMSNSetupDlg>(nullptr);
  form->SetIm(Gateway);
  return form;
}

std::unique_ptr<CDialog> CallForm(CVoipEngine& engine) { return std::make_unique<VoIPRTCDlg>(engine, nullptr); }

std::unique_ptr<CDialog> RequestForm(CVoipEngine&) {
  auto form = std::make_unique<CContactReqDlg>(nullptr);
  form->SetRequester(u"somebody_with_a_long_name");
  return form;
}

std::unique_ptr<CDialog> DetailForm(CVoipEngine&) {
  auto form = std::make_unique<CViewDetailDlg>(nullptr);
  form->SetDetails(u"Display", u"user", u"0123", u"msn", u"yahoo", u"gtalk", u"aim");
  return form;
}

struct Case {
  const char* name;
  bool landscape;
  MakeForm make;
  UINT templateId;
  std::vector<Placed> windows;
};

// The form's own child windows (not the edits inside its input boxes, nor
// the soft-key bar it owns).
std::vector<Placed> WindowsOf(const CDialog& form) {
  std::vector<Placed> placed;
  for (HWND h : core::AllWindows()) {
    if (!::IsChild(form.m_hWnd, h) || ::GetParent(h) != form.m_hWnd) continue;
    RECT r{};
    ::GetWindowRect(h, &r);
    placed.push_back({::GetDlgCtrlID(h), ::IsWindowVisible(h) ? 1 : 0, static_cast<int>(r.left),
                      static_cast<int>(r.top), static_cast<int>(r.right), static_cast<int>(r.bottom)});
  }
  return placed;
}

class FormRowsPlace : public dialog_test::DialogFixture {};

TEST_F(FormRowsPlace, EveryWindowWhereTheLayoutPutsIt) {
  const Case cases[] = {
      {"login, portrait",
       false,
       Make<CLoginDialog>,
       IDD_LOGIN,
       {{218, 1, 0, 24, 240, 44},
        {216, 0, 227, 53, 235, 57},
        {217, 1, 227, 261, 235, 265},
        {0, 1, 5, 44, 216, 61},
        {1, 1, 4, 66, 216, 90},
        {2, 1, 5, 93, 216, 110},
        {3, 1, 4, 115, 216, 139},
        {4, 1, 6, 142, 216, 160},
        {5, 1, 6, 165, 216, 183},
        {6, 1, 6, 188, 53, 206},
        {7, 1, 6, 211, 71, 229},
        {8, 1, 6, 234, 109, 252},
        {9, 1, 6, 257, 128, 275},
        {10, 1, 5, 280, 216, 297},
        {11, 1, 6, 302, 216, 320},
        {12, 1, 6, 325, 216, 343},
        {13, 1, 6, 348, 216, 366},
        {14, 1, 6, 371, 216, 389},
        {15, 1, 6, 394, 216, 412}}},
      {"manual server, portrait",
       false,
       Make<CManualDialog>,
       IDD_MANUAL_SERVER,
       {{222, 1, 0, 24, 240, 44},
        {223, 0, 227, 53, 235, 57},
        {224, 0, 227, 261, 235, 265},
        {0, 1, 5, 44, 216, 61},
        {1, 1, 4, 64, 216, 88},
        {2, 1, 5, 93, 216, 110},
        {3, 1, 4, 113, 216, 137},
        {4, 1, 6, 142, 70, 160}}},
      {"make call, portrait",
       false,
       Make<MakeCallDlg>,
       IDD_MAKE_CALL,
       {{630, 1, 0, 24, 240, 44},
        {635, 0, 227, 53, 235, 57},
        {636, 0, 227, 261, 235, 265},
        {-1, 1, 5, 44, 216, 61},
        {633, 1, 4, 64, 216, 88},
        {-1, 1, 5, 93, 216, 110},
        {634, 1, 4, 113, 216, 137},
        {631, 1, 6, 142, 73, 160},
        {632, 1, 6, 165, 53, 183}}},
      {"MSN setup, portrait",
       false,
       ImSetup<IDS_GATEWAY_MSN>,
       IDD_IM_SETUP,
       {{710, 1, 0, 24, 240, 44},
        {714, 0, 227, 53, 235, 57},
        {715, 0, 227, 261, 235, 265},
        {-1, 1, 5, 44, 216, 61},
        {-1, 1, 5, 64, 216, 81},
        {712, 1, 4, 84, 216, 108},
        {-1, 1, 5, 116, 216, 133},
        {713, 1, 4, 136, 216, 160},
        {711, 1, 4, 168, 46, 186}}},
      {"Yahoo! setup, portrait",
       false,
       ImSetup<IDS_GATEWAY_YAHOO>,
       IDD_IM_SETUP,
       {{710, 1, 0, 24, 240, 44},
        {714, 0, 227, 53, 235, 57},
        {715, 0, 227, 261, 235, 265},
        {-1, 1, 5, 44, 216, 61},
        {-1, 0, 5, 64, 216, 64},
        {712, 1, 4, 64, 216, 88},
        {-1, 1, 5, 96, 216, 113},
        {713, 1, 4, 116, 216, 140},
        {711, 1, 4, 148, 46, 166}}},
      {"activation, portrait",
       false,
       Make<CAuthenAccDlg>,
       IDD_ACTIVATE_ACCOUNT,
       {{780, 1, 0, 24, 240, 44},
        {784, 0, 227, 53, 235, 57},
        {785, 0, 227, 261, 235, 265},
        {-1, 1, 4, 44, 220, 95},
        {781, 1, 6, 100, 90, 118},
        {782, 1, 6, 123, 103, 141},
        {783, 1, 6, 146, 127, 164}}},
      {"forgotten details, portrait",
       false,
       Make<CForgotDetailDlg>,
       IDD_FORGOT_DETAILS,
       {{-1, 1, 0, 24, 240, 44},
        {100, 0, 227, 53, 235, 57},
        {101, 0, 227, 261, 235, 265},
        {0, 1, 4, 44, 220, 95},
        {-1, 1, 5, 98, 216, 115},
        {2, 1, 5, 120, 216, 144},
        {3, 1, 5, 149, 75, 167}}},
      {"forgotten details, landscape",
       true,
       Make<CForgotDetailDlg>,
       IDD_FORGOT_DETAILS,
       {{-1, 1, 0, 24, 320, 44},
        {100, 0, 307, 53, 315, 57},
        {101, 0, 307, 181, 315, 185},
        {0, 1, 4, 44, 292, 78},
        {-1, 1, 5, 81, 288, 98},
        {2, 1, 5, 103, 288, 127},
        {3, 1, 5, 132, 75, 150}}},
      {"connection type, portrait",
       false,
       Make<CConnectTypeDlg>,
       IDD_CONNECT_TYPE,
       {{219, 1, 0, 24, 240, 44},
        {220, 0, 227, 53, 235, 57},
        {221, 0, 227, 261, 235, 265},
        {-1, 1, 4, 44, 239, 95},
        {0, 1, 6, 100, 40, 118},
        {1, 1, 6, 123, 49, 141},
        {2, 1, 6, 146, 65, 164}}},
      {"connection type, landscape",
       true,
       Make<CConnectTypeDlg>,
       IDD_CONNECT_TYPE,
       {{219, 1, 0, 24, 320, 44},
        {220, 0, 307, 53, 315, 57},
        {221, 0, 307, 181, 315, 185},
        {-1, 1, 4, 44, 319, 78},
        {0, 1, 6, 83, 40, 101},
        {1, 1, 6, 106, 49, 124},
        {2, 1, 6, 129, 65, 147}}},
      {"room search, portrait",
       false,
       Make<CSearchRoomDlg>,
       IDD_SEARCH_ROOM,
       {{550, 1, 0, 24, 240, 44},
        {554, 0, 227, 53, 235, 57},
        {555, 0, 227, 261, 235, 265},
        {-1, 1, 5, 44, 216, 61},
        {553, 1, 4, 64, 216, 88},
        {551, 1, 6, 93, 62, 111},
        {552, 1, 6, 116, 53, 134}}},
      {"room search, landscape",
       true,
       Make<CSearchRoomDlg>,
       IDD_SEARCH_ROOM,
       {{550, 1, 0, 24, 320, 44},
        {554, 0, 307, 53, 315, 57},
        {555, 0, 307, 181, 315, 185},
        {-1, 1, 5, 44, 288, 61},
        {553, 1, 4, 64, 288, 88},
        {551, 1, 6, 93, 62, 111},
        {552, 1, 6, 116, 53, 134}}},
      {"room creation, portrait",
       false,
       Make<CCreateChatRoomDlg>,
       IDD_CREATE_ROOM,
       {{-1, 1, 0, 24, 240, 44},
        {100, 0, 227, 53, 235, 57},
        {101, 0, 227, 261, 235, 265},
        {0, 1, 4, 44, 220, 61},
        {1, 1, 5, 64, 216, 88},
        {2, 1, 4, 93, 57, 111},
        {3, 1, 4, 116, 51, 134}}},
      {"room creation, landscape",
       true,
       Make<CCreateChatRoomDlg>,
       IDD_CREATE_ROOM,
       {{-1, 1, 0, 24, 320, 44},
        {100, 0, 307, 53, 315, 57},
        {101, 0, 307, 181, 315, 185},
        {0, 1, 4, 44, 292, 61},
        {1, 1, 5, 64, 288, 88},
        {2, 1, 4, 93, 57, 111},
        {3, 1, 4, 116, 51, 134}}},
      {"resend, portrait",
       false,
       Make<CReSendDlg>,
       IDD_RESEND_CODE,
       {{860, 1, 0, 24, 240, 44},
        {863, 0, 227, 53, 235, 57},
        {864, 0, 227, 261, 235, 265},
        {-1, 1, 4, 44, 220, 95},
        {-1, 1, 5, 100, 216, 117},
        {861, 1, 4, 120, 216, 144},
        {862, 1, 6, 149, 84, 167}}},
      {"resend, landscape",
       true,
       Make<CReSendDlg>,
       IDD_RESEND_CODE,
       {{860, 1, 0, 24, 320, 44},
        {863, 0, 307, 53, 315, 57},
        {864, 0, 307, 181, 315, 185},
        {-1, 1, 4, 44, 292, 95},
        {-1, 1, 5, 100, 288, 117},
        {861, 1, 4, 120, 288, 144},
        {862, 1, 6, 149, 84, 167}}},
      {"call window, portrait",
       false,
       CallForm,
       IDD_VOIP_STATUS,
       {{688, 1, 0, 24, 240, 44},
        {691, 0, 227, 53, 235, 57},
        {692, 0, 227, 261, 235, 265},
        {-1, 1, 5, 44, 216, 61},
        {689, 1, 6, 64, 65, 82},
        {-1, 1, 5, 87, 216, 121},
        {690, 1, 6, 124, 69, 142}}},
      {"call window, landscape",
       true,
       CallForm,
       IDD_VOIP_STATUS,
       {{688, 1, 0, 24, 320, 44},
        {691, 0, 307, 53, 315, 57},
        {692, 0, 307, 181, 315, 185},
        {-1, 1, 5, 44, 288, 61},
        {689, 1, 6, 64, 65, 82},
        {-1, 1, 5, 87, 288, 104},
        {690, 1, 6, 107, 69, 125}}},
      {"contact request, portrait",
       false,
       RequestForm,
       IDD_CONTACT_REQUEST,
       {{590, 1, 0, 24, 240, 44},
        {596, 0, 227, 53, 235, 57},
        {597, 1, 227, 261, 235, 265},
        {-1, 1, 4, 44, 216, 95},
        {591, 1, 5, 98, 50, 116},
        {592, 1, 5, 121, 57, 139},
        {593, 1, 5, 144, 81, 162},
        {594, 1, 5, 167, 216, 221},
        {595, 1, 5, 224, 216, 296}}},
      {"contact details, portrait",
       false,
       DetailForm,
       IDD_CONTACT_DETAILS,
       {{227, 1, 0, 24, 240, 44},
        {225, 0, 227, 53, 235, 57},
        {226, 1, 227, 261, 235, 265},
        {0, 1, 5, 44, 216, 61},
        {1, 1, 4, 64, 216, 88},
        {2, 1, 5, 93, 216, 110},
        {3, 1, 4, 113, 216, 137},
        {4, 1, 5, 142, 216, 159},
        {5, 1, 4, 162, 216, 186},
        {6, 1, 5, 191, 216, 208},
        {7, 1, 4, 211, 216, 235},
        {8, 1, 6, 240, 216, 257},
        {9, 1, 4, 260, 216, 284},
        {10, 1, 5, 289, 216, 306},
        {11, 1, 4, 309, 216, 333},
        {12, 1, 5, 338, 216, 355},
        {13, 1, 4, 358, 216, 382},
        {14, 1, 6, 387, 64, 405}}},
      {"add contact, portrait",
       false,
       Make<CAddContactDlg>,
       IDD_ADD_CONTACT,
       {{650, 1, 0, 24, 240, 44},
        {657, 0, 227, 53, 235, 57},
        {658, 0, 227, 261, 235, 265},
        {-1, 1, 4, 44, 216, 61},
        {651, 1, 6, 64, 49, 82},
        {652, 1, 6, 87, 119, 105},
        {653, 1, 6, 110, 46, 128},
        {654, 1, 6, 133, 61, 151},
        {655, 1, 6, 156, 94, 174},
        {656, 1, 6, 179, 40, 197}}},
      {"add mobile contact, portrait",
       false,
       Make<AddConMPDlg>,
       IDD_ADD_MOBILE_CONTACT,
       {{770, 1, 0, 24, 240, 44},
        {774, 0, 227, 53, 235, 57},
        {775, 0, 227, 261, 235, 265},
        {-1, 1, 5, 44, 216, 61},
        {773, 1, 4, 64, 216, 88},
        {-1, 1, 5, 93, 216, 110},
        {772, 1, 4, 113, 216, 137},
        {771, 1, 4, 142, 74, 160}}},
      {"add own-network contact, portrait",
       false,
       Make<CAddZintuConDlg>,
       IDD_ADD_ZINTU_CONTACT,
       {{640, 1, 0, 24, 240, 44},
        {644, 0, 227, 53, 235, 57},
        {645, 0, 227, 261, 235, 265},
        {-1, 1, 5, 44, 216, 61},
        {642, 1, 4, 64, 216, 88},
        {643, 1, 6, 93, 216, 111},
        {641, 1, 4, 116, 74, 134}}},
      {"add own-network contact, landscape",
       true,
       Make<CAddZintuConDlg>,
       IDD_ADD_ZINTU_CONTACT,
       {{640, 1, 0, 24, 320, 44},
        {644, 0, 307, 53, 315, 57},
        {645, 0, 307, 181, 315, 185},
        {-1, 1, 5, 44, 288, 61},
        {642, 1, 4, 64, 288, 88},
        {643, 1, 6, 93, 216, 111},
        {641, 1, 4, 116, 74, 134}}},
      {"invite, portrait",
       false,
       Make<CInviteFriend>,
       IDD_INVITE_FRIEND,
       {{640, 1, 0, 24, 240, 44},
        {644, 0, 227, 53, 235, 57},
        {645, 0, 227, 261, 235, 265},
        {-1, 1, 4, 44, 216, 95},
        {-1, 1, 5, 100, 216, 117},
        {641, 1, 4, 120, 216, 144},
        {-1, 1, 5, 149, 216, 166},
        {642, 1, 4, 169, 216, 193},
        {643, 1, 6, 198, 101, 216}}},
      {"invite, landscape",
       true,
       Make<CInviteFriend>,
       IDD_INVITE_FRIEND,
       {{640, 1, 0, 24, 320, 44},
        {644, 0, 307, 53, 315, 57},
        {645, 1, 307, 181, 315, 185},
        {-1, 1, 4, 44, 288, 95},
        {-1, 1, 5, 100, 288, 117},
        {641, 1, 4, 120, 288, 144},
        {-1, 1, 5, 149, 288, 166},
        {642, 1, 4, 169, 288, 193},
        {643, 1, 6, 198, 101, 216}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    core::SetScreenSize(c.landscape ? 320 : 240, c.landscape ? 240 : 320);
    CVoipEngine engine{VoipHost{}};
    std::unique_ptr<CDialog> form = c.make(engine);
    ASSERT_TRUE(form->Create(c.templateId, nullptr));
    form->ShowWindow(SW_SHOW);
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessage(&msg);
    EXPECT_EQ(c.windows, WindowsOf(*form));
    form->DestroyWindow();
  }
}

// A request that arrives while the screen is turned to landscape, shown
// again in portrait: the labels follow the new width, and the check boxes,
// whose lines stay as they were broken, still show their captions whole
// inside the screen (a box made for the landscape width was cut off).
TEST_F(FormRowsPlace, RequestCheckBoxesStayWholeWhenTurnedToPortrait) {
  core::SetScreenSize(320, 240);
  CVoipEngine engine{VoipHost{}};
  std::unique_ptr<CDialog> form = RequestForm(engine);
  ASSERT_TRUE(form->Create(IDD_CONTACT_REQUEST, nullptr));
  form->ShowWindow(SW_SHOW);
  MSG msg;
  while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessage(&msg);
  core::SetScreenSize(240, 320);
  form->Invalidate();
  form->UpdateWindow();
  for (UINT id : {594u, 595u}) {  // "Add ... to my contact list", "Share my mobile number with ..."
    SCOPED_TRACE(id);
    CWnd* box = form->GetDlgItem(static_cast<int>(id));
    ASSERT_NE(box, nullptr);
    box->Invalidate();
    box->UpdateWindow();  // a painted box grows to its widest line
    RECT r{};
    ::GetWindowRect(box->m_hWnd, &r);
    EXPECT_LE(r.right, 216);
  }
  form->DestroyWindow();
}

// The pixels a label needs to draw its text whole: its lines, or its text
// word-wrapped as the label draws it (one pixel in) at its present width.
int NeededHeight(CTextLabel& label) {
  if (label.GetLineCount() > 0) return label.GetLineCount() * 17;
  RECT client{};
  label.GetClientRect(&client);
  CClientDC dc(&label);
  CFont font;
  const LOGFONT lf = MakeToolkitLogFont(FontWeight::Normal, FontUnderline::No);
  font.CreateFontIndirect(&lf);
  CFont* old = dc.SelectObject(&font);
  RECT need{0, 0, client.right - 1, 0};
  dc.DrawText(
      label.GetText(), &need,
      label.IsWrapped() ? (DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX) : (DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX));
  dc.SelectObject(old);
  return static_cast<int>(need.bottom);
}

void Pump() {
  MSG msg;
  while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessage(&msg);
}

void PaintAll(CDialog& form) {
  form.Invalidate();
  form.UpdateWindow();
  for (HWND h : core::AllWindows()) {
    if (!::IsChild(form.m_hWnd, h) || ::GetParent(h) != form.m_hWnd || !::IsWindowVisible(h)) continue;
    ::InvalidateRect(h, nullptr, TRUE);
    ::UpdateWindow(h);  // a label or a check box grows to its widest line when painted
  }
  Pump();
}

// The forms laid from the top down, turned either way once open: every
// label is as tall as its text needs at its new width, no row runs into the
// next, and the form stands as one opened in the new orientation would.
TEST_F(FormRowsPlace, TopDownFormsLaidAgainWhenTheScreenTurns) {
  struct Turn {
    const char* name;
    MakeForm make;
    UINT templateId;
    bool fromLandscape;
  };
  const Turn turns[] = {
      {"request, landscape to portrait", RequestForm, IDD_CONTACT_REQUEST, true},
      {"request, portrait to landscape", RequestForm, IDD_CONTACT_REQUEST, false},
      {"invite, landscape to portrait", Make<CInviteFriend>, IDD_INVITE_FRIEND, true},
      {"invite, portrait to landscape", Make<CInviteFriend>, IDD_INVITE_FRIEND, false},
      {"manual server, landscape to portrait", Make<CManualDialog>, IDD_MANUAL_SERVER, true},
      {"make call, portrait to landscape", Make<MakeCallDlg>, IDD_MAKE_CALL, false},
  };
  auto setScreen = [](bool landscape) { core::SetScreenSize(landscape ? 320 : 240, landscape ? 240 : 320); };
  for (const Turn& t : turns) {
    SCOPED_TRACE(t.name);
    CVoipEngine engine{VoipHost{}};
    setScreen(!t.fromLandscape);
    std::unique_ptr<CDialog> fresh = t.make(engine);
    ASSERT_TRUE(fresh->Create(t.templateId, nullptr));
    fresh->ShowWindow(SW_SHOW);
    PaintAll(*fresh);
    const std::vector<Placed> expected = WindowsOf(*fresh);
    fresh->DestroyWindow();

    setScreen(t.fromLandscape);
    std::unique_ptr<CDialog> form = t.make(engine);
    ASSERT_TRUE(form->Create(t.templateId, nullptr));
    form->ShowWindow(SW_SHOW);
    PaintAll(*form);
    setScreen(!t.fromLandscape);
    PaintAll(*form);

    int rowsAbove = 0;  // the bottom of the row above
    int index = 0;
    for (HWND h : core::AllWindows()) {
      if (!::IsChild(form->m_hWnd, h) || ::GetParent(h) != form->m_hWnd) continue;
      // The title and the two arrows come first; the rows follow in order.
      if (index++ < 3 || !::IsWindowVisible(h)) continue;
      RECT r{};
      ::GetWindowRect(h, &r);
      SCOPED_TRACE(::GetDlgCtrlID(h));
      EXPECT_GE(r.top, rowsAbove);
      rowsAbove = static_cast<int>(r.bottom);
      if (auto* label = dynamic_cast<CTextLabel*>(CWnd::FromHandle(h))) {
        EXPECT_GE(r.bottom - r.top, NeededHeight(*label)) << "clipped: " << label->GetText();
      }
    }
    EXPECT_EQ(expected, WindowsOf(*form));
    form->DestroyWindow();
  }
}

// A request scrolled to a row further down, then turned: the focused row
// stays wholly in view, and the form is scrolled only while rows would
// otherwise be left out below (no blank below the last row while rows are
// hidden above it).
TEST_F(FormRowsPlace, TurnedTopDownFormKeepsTheFocusInView) {
  struct Turn {
    bool fromLandscape;
    int downs;  // Down presses from Allow
  };
  const Turn turns[] = {{true, 4}, {true, 3}, {true, 0}, {false, 4}, {false, 2}};
  for (const Turn& t : turns) {
    SCOPED_TRACE(std::string(t.fromLandscape ? "from landscape" : "from portrait") + ", downs " +
                 std::to_string(t.downs));
    core::SetScreenSize(t.fromLandscape ? 320 : 240, t.fromLandscape ? 240 : 320);
    CVoipEngine engine{VoipHost{}};
    std::unique_ptr<CDialog> made = RequestForm(engine);
    auto* form = dynamic_cast<CFormDialog*>(made.get());
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->Create(IDD_CONTACT_REQUEST, nullptr));
    form->ShowWindow(SW_SHOW);
    PaintAll(*form);
    for (int i = 0; i < t.downs; ++i) form->SendMessage(WM_KEYDOWN, VK_DOWN, 0);
    PaintAll(*form);
    const int focus = form->GetFocusIndex();
    ASSERT_EQ(1 + t.downs, focus);
    core::SetScreenSize(t.fromLandscape ? 240 : 320, t.fromLandscape ? 320 : 240);
    PaintAll(*form);

    EXPECT_EQ(focus, form->GetFocusIndex());
    const int viewBottom = GetScreenH() - GetMenuH() - GetCaptionH();
    const RECT focused = form->GetItemRect(focus);
    EXPECT_GE(focused.top, 20);
    EXPECT_LE(focused.bottom, viewBottom);
    const RECT first = form->GetItemRect(0);
    const RECT last = form->GetItemRect(5);
    EXPECT_LE(first.top, 20);
    if (first.top < 20) {
      EXPECT_GE(last.bottom, viewBottom);
    }
    // The windows stand where the rows say.
    RECT shown{};
    ::GetWindowRect(form->GetItemControl(focus)->m_hWnd, &shown);
    EXPECT_EQ(focused.top + GetCaptionH(), shown.top);
    form->DestroyWindow();
  }
}

}  // namespace
