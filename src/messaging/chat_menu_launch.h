#pragma once

// How the chat-room and chat menus are opened, and the one screen they open
// that lives elsewhere. Each is one function, so callers and the menus do
// not change when a placeholder gives way to the real screen.
//
// The contact list screen's chat menu (Menu on a chat tab) is RunChatMenu,
// declared with the screen's other seams in contacts/contacts_launch.h.

#include "afx/cstring.h"
#include "core/win_types.h"

class CWnd;

// The public chat rooms list over `parent` (the contact list screen, which
// hears of group chats opened from it): paging, search, creation and
// joining. IDOK when a room was joined or created (the room's tab opens
// with its first message), IDCANCEL on Back.
INT_PTR OpenChatRoomsMenu(CWnd* parent);

// The add-contact screen for an own-network user, preset to `userName`. It
// ends with IDCANCEL whether or not the contact was added (the main dialog
// records an added contact).
INT_PTR RunAddContactFor(CWnd* parent, const CString& userName);
