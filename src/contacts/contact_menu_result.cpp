#include "contacts/contact_menu_result.h"

#include <climits>

#include "contacts/contact_tree.h"
#include "contacts/contacts_launch.h"
#include "session/session.h"
#include "store/contact_store.h"

namespace {

// The name of the group with that id, from its header; empty when the
// store has no header for it.
CString GroupNameOf(CContactStore& store, int groupId) {
  CContact header;
  if (store.FindByGroupId(groupId, &header) && header.IsGroupHeader()) return header.m_groupName;
  return CString();
}

void SelectAndFocus(CContactTree& tree, HTREEITEM node) {
  if (tree.m_hWnd) tree.SetFocus();
  if (node) tree.SelectItem(node);
}

void MoveContact(CContactTree& tree, CContactStore& store, int contactId, int groupId) {
  HTREEITEM node = tree.FindContact(contactId);
  int image = TREE_IMAGE_OWN_OFFLINE;
  int selectedImage = 0;
  CString text;
  if (node) {
    tree.GetItemImage(node, image, selectedImage);
    text = tree.GetItemText(node);
  }
  store.MoveToGroup(contactId, groupId);
  CContact contact;
  if (text.IsEmpty() && store.FindById(contactId, &contact)) text = contact.ShownName();
  tree.DeleteContact(contactId);
  SelectAndFocus(tree, tree.AddContactSorted(text, GroupNameOf(store, groupId), image, TREE_IMAGE_GROUP_EXPANDED,
                                             contactId, groupId));
}

void RenameGroup(CContactTree& tree, CContactStore& store, int groupId, const CString& name, int mailCount) {
  store.RenameGroup(groupId, name);
  HTREEITEM node = tree.FindGroup(groupId);
  if (node && tree.GetChildCount(node) == 0) {
    tree.DeleteGroup(groupId);
    tree.AddGroupSorted(name, TREE_IMAGE_GROUP_EXPANDED, groupId);
  } else {
    // The store sorted the group and its contacts anew: so does the tree.
    tree.RebuildContactTree(store, mailCount);
  }
  SelectAndFocus(tree, tree.FindGroup(groupId));
}

}  // namespace

int ReadDecimal(const CString& text) {
  const int length = text.GetLength();
  int i = 0;
  bool negative = false;
  if (i < length && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  long long value = 0;
  for (; i < length && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    if (value > INT_MAX) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

void InsertAddedContact(CContactTree& tree, CContactStore& store, CSession& session) {
  const std::optional<AddedContact> added = session.TakeAddedContact();
  if (!added) return;
  CContact contact;
  if (!store.FindById(added->contactId, &contact)) return;
  // The group the gateway put the contact in, by the name the store has
  // for it: a name left over from an earlier add never names a new group.
  CString groupName = GroupNameOf(store, added->groupId);
  if (HTREEITEM node = tree.AddContactSorted(added->name, groupName, GetPresenceIcon(contact),
                                             TREE_IMAGE_GROUP_EXPANDED, added->contactId, added->groupId)) {
    tree.SelectItem(node);
  }
}

void ApplyContactMenuResult(CContactTree& tree, CContactStore& store, CSession& session,
                            const ContactMenuResult& result, int mailCount) {
  const CString& action = result.action;
  const int id = result.nodeData;
  if (action == u"Add Contact") {
    InsertAddedContact(tree, store, session);
  } else if (action == u"Add Group") {
    const int split = result.argument.Find(u';');
    if (split < 0) return;
    const int groupId = ReadDecimal(result.argument.Left(split));
    const CString name = result.argument.Mid(split + 1);
    tree.AddGroupSorted(name, TREE_IMAGE_GROUP_EXPANDED, groupId);
    if (HTREEITEM node = tree.FindGroup(groupId)) tree.SelectItem(node);
  } else if (id < 0) {
    // The remaining actions name a node.
    return;
  } else if (action == u"Delete Contact") {
    // Id 0 would name the store's first group header, never a contact.
    if (id > 0) store.RemoveById(id);
    tree.DeleteContact(id);
  } else if (action == u"Delete Group") {
    store.RemoveGroup(id);
    tree.DeleteGroup(id);
  } else if (action == u"Move to Group") {
    MoveContact(tree, store, id, ReadDecimal(result.argument));
  } else if (action == u"Rename Group") {
    RenameGroup(tree, store, id, result.argument, mailCount);
  } else if (action == u"View Details") {
    // The node is found by its id whatever name it had.
    tree.RefreshContactNode(store, id);
    SelectAndFocus(tree, tree.FindContact(id));
  }
}
