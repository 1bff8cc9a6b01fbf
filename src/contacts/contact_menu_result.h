#pragma once

// What the contact list screen does with the result of its contact menu
// once the menu has closed: the contact tree (and, for the actions whose
// reply did not already change it, the contact store) catches up with
// what the gateway confirmed. Every action names its node by the id the
// menu acted on, never by whatever node has the caret now.

#include "afx/cstring.h"

class CContactStore;
class CContactTree;
class CSession;
struct ContactMenuResult;

// The decimal number at the start of the text (an optional sign, then
// digits); 0 when there is none. Out-of-range values are clamped.
int ReadDecimal(const CString& text);

// "Add Contact", "Add Group", "Delete Contact", "Delete Group", "Move to
// Group", "Rename Group", "View Details"; other actions are the screen's.
void ApplyContactMenuResult(CContactTree& tree, CContactStore& store, CSession& session,
                            const ContactMenuResult& result, int mailCount);

// The contact the session noted as just added, if any (the note is taken):
// its node goes into its group, under the group's name as the store knows
// it for that group id, and gets the caret.
void InsertAddedContact(CContactTree& tree, CContactStore& store, CSession& session);
