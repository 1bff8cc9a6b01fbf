#pragma once

// Where the contact list screen starts the screens it opens and that are
// built elsewhere: each is one function, so the screen's code does not
// change when a real screen takes a placeholder's place.

#include "afx/cstring.h"
#include "core/win_types.h"

class CWnd;

class CContactTree;

// The result of a menu: the chosen action's text and its argument, and the
// item data of the tree node the menu acted on (-1 for none).
struct ContactMenuResult {
  CString action;
  CString argument;
  int nodeData = -1;
};

// The contact menu for the tree's caret item (mode 0 Chat Rooms, 1 Mail,
// 2 group, 3 contact, 4 offline contact), optionally started on a command.
// IDOK when an action finished (with or without a result), else IDCANCEL.
INT_PTR RunContactMenu(CWnd* parent, CContactTree* tree, int mode, const CString& startCommand,
                       ContactMenuResult* result);
// The menu of a chat tab of that kind and name (messaging/chat_menu_launch.cpp).
INT_PTR RunChatMenu(CWnd* parent, int tabKind, const CString& chatName, ContactMenuResult* result);
// Someone added the user to their list: allow, reject or look at them.
INT_PTR RunContactRequest(CWnd* parent, const CString& requester, const CString& profileAddress);
// A page of the service shown in the page viewer.
INT_PTR RunPageViewer(CWnd* parent, const CString& address);
