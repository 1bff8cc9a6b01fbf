// The soft-key menus. Each bar has the left soft key first and the right
// one second; a bar with one command has only a left key. Texts are shown
// as they stand ("Continue " keeps its trailing blank).
//
// There is deliberately no menu IDR_MENU_NO_SOFT_KEYS: a progress window
// that switches to it is left without soft keys.

#include "res/resource_ids.h"
#include "res/resources.h"

namespace res {
namespace {

using Item = core::MenuResourceItem;

constexpr Item kExitContinue[] = {{ID_EXITCONTINUE_EXIT, u"Exit"}, {ID_EXITCONTINUE_CONTINUE, u"Continue"}};
constexpr Item kBackSend[] = {{ID_BACKSEND_BACK, u"Back"}, {ID_BACKSEND_SEND, u"Send"}};
constexpr Item kBackContinue[] = {{ID_BACKCONTINUE_BACK, u"Back"}, {ID_BACKCONTINUE_CONTINUE, u"Continue"}};
constexpr Item kExit[] = {{ID_EXIT_EXIT, u"Exit"}};
constexpr Item kBack[] = {{ID_BACK_BACK, u"Back"}};
constexpr Item kContinue[] = {{ID_CONTINUE_CONTINUE, u"Continue "}};
constexpr Item kClose[] = {{ID_CLOSE_CLOSE, u"Close"}};
constexpr Item kAcceptReject[] = {{ID_ACCEPTREJECT_ACCEPT, u"Accept"}, {ID_ACCEPTREJECT_REJECT, u"Reject"}};
constexpr Item kBackHangup[] = {{ID_BACKHANGUP_BACK, u"Back"}, {ID_BACKHANGUP_HANGUP, u"Hangup"}};
constexpr Item kCloseMenu[] = {{ID_CLOSEMENU_CLOSE, u"Close"}, {ID_CLOSEMENU_MENU, u"Menu"}};
constexpr Item kBackSelect[] = {{ID_BACKSELECT_BACK, u"Back"}, {ID_BACKSELECT_SELECT, u"Select"}};
constexpr Item kContacts[] = {{ID_CONTACTS_MENU, u"Menu"}};
constexpr Item kBackUnblock[] = {{ID_BACKUNBLOCK_BACK, u"Back"}, {ID_BACKUNBLOCK_UNBLOCK, u"Unblock"}};
constexpr Item kCloseInsert[] = {{ID_CLOSEINSERT_CLOSE, u"Close"}, {ID_CLOSEINSERT_INSERT, u"Insert"}};
constexpr Item kBackFinish[] = {{ID_BACKFINISH_BACK, u"Back"}, {ID_BACKFINISH_FINISH, u"Finish"}};
constexpr Item kChat[] = {{ID_CHAT_MENU, u"Menu"}};
constexpr Item kBackMenu[] = {{ID_BACKMENU_BACK, u"Back"}, {ID_BACKMENU_MENU, u"Menu"}};
constexpr Item kNoOk[] = {{ID_NOOK_NO, u"No"}, {ID_NOOK_OK, u"Ok"}};

constexpr core::MenuResource kMenus[] = {
    {IDR_MENU_EXIT_CONTINUE, kExitContinue},
    {IDR_MENU_BACK_SEND, kBackSend},
    {IDR_MENU_BACK_CONTINUE, kBackContinue},
    {IDR_MENU_EXIT, kExit},
    {IDR_MENU_BACK, kBack},
    {IDR_MENU_CONTINUE, kContinue},
    {IDR_MENU_CLOSE, kClose},
    {IDR_MENU_ACCEPT_REJECT, kAcceptReject},
    {IDR_MENU_BACK_HANGUP, kBackHangup},
    {IDR_MENU_CLOSE_MENU, kCloseMenu},
    {IDR_MENU_BACK_SELECT, kBackSelect},
    {IDR_MENU_CONTACTS, kContacts},
    {IDR_MENU_BACK_UNBLOCK, kBackUnblock},
    {IDR_MENU_CLOSE_INSERT, kCloseInsert},
    {IDR_MENU_BACK_FINISH, kBackFinish},
    {IDR_MENU_CHAT, kChat},
    {IDR_MENU_BACK_MENU, kBackMenu},
    {IDR_MENU_NO_OK, kNoOk},
};

}  // namespace

std::span<const core::MenuResource> AppMenus() { return kMenus; }

}  // namespace res
