#pragma once

// The user picks one of the contact store's groups. Every screen that adds
// a contact to a group asks through these two functions, so the way the
// choice is offered can change in one place.

#include <vector>

#include "afx/cstring.h"
#include "core/win_types.h"

class CWnd;

struct GroupChoice {
  int groupId = -1;
  CString name;
};

// The store's groups in store order: every record with a group name and a
// group id of 0 or more.
std::vector<GroupChoice> StoreGroups();

// Offers `groups` in a menu titled `title` with the soft keys of `menuId`
// over `parent`. True with `out` filled when one was chosen; false on Back,
// with no group, or when the chosen entry's id is not a group id.
bool ChooseGroup(CWnd* parent, const CString& title, UINT menuId, const std::vector<GroupChoice>& groups,
                 GroupChoice* out);
