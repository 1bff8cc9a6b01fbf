/*
 * Keeps the contact list as a two-level tree, groups with contacts under them plus the chat-room
 * and mail rows, and draws it over an optional background. BuildContactTree fills it from the
 * store; later changes go through the add, delete and refresh methods, which keep m_groups and
 * m_contacts in step so that nodes are found by id. A rebuild or refresh replaces nodes, so the
 * caret is remembered by kind and id, not by handle. Painting happens on erase: UpdateDrawing
 * redraws changed rows in a cached bitmap, and ComposeOver lays them over the background.
 */
#include "contacts/contact_tree.h"

#include <algorithm>

#include "res/resource_ids.h"
#include "res/resources.h"
#include "store/contact.h"
#include "store/contact_store.h"
#include "store/network_codes.h"
#include "ui/app_messages.h"
#include "ui/palette.h"

namespace {

// Labels longer than this are cut: names come from the gateway.
constexpr int kMaxLabel = 259;

// A 300-character name keeps its first 259. Sorting compares the cut form too, which is what the
// tree holds.
CString Label(const CString& text) { return text.GetLength() > kMaxLabel ? text.Left(kMaxLabel) : text; }

// The first icon of a network's four, or 0 for an unknown network.
int FirstIconOf(int network) {
  switch (network) {
    case NET_OWN:
      return TREE_IMAGE_OWN_ONLINE;
    case NET_MSN:
      return TREE_IMAGE_MSN_ONLINE;
    case NET_AIM:
      return TREE_IMAGE_AIM_ONLINE;
    case NET_YAHOO:
      return TREE_IMAGE_YAHOO_ONLINE;
    case NET_GTALK:
      return TREE_IMAGE_GTALK_ONLINE;
    default:
      return 0;
  }
}

// Where a contact's node goes among its siblings: online before offline,
// then by name without regard to case.
bool GoesBefore(bool newOffline, const CString& newName, bool offline, const CString& name) {
  // When the states differ the online one wins: a new online contact goes before an offline
  // sibling whatever the names. With equal states and names the test below is false, so the new
  // node goes after.
  if (newOffline != offline) return !newOffline;
  return name.CompareNoCase(newName) > 0;
}

}  // namespace

int GetPresenceIcon(const CContact& contact) {
  const int first = FirstIconOf(contact.m_primaryNetwork);
  if (!first) return TREE_IMAGE_OWN_OFFLINE;
  // Relies on each network's images standing in the order online, away, busy, offline; a busy
  // contact gets first + 2.
  switch (contact.PresenceOn(contact.m_primaryNetwork)) {
    case PRESENCE_ONLINE:
    case PRESENCE_ROAMING:
      return first;
    case PRESENCE_AWAY:
      return first + 1;
    case PRESENCE_BUSY:
      return first + 2;
    case PRESENCE_OFFLINE:
      return first + 3;
    default:
      return TREE_IMAGE_OWN_OFFLINE;
  }
}

// Contact images come in blocks of four whose last is the offline one: offset 7 gives 7 % 4 = 3,
// offline, while offset 4 gives 0, the online image of the next block. A new image has to keep
// this pattern.
bool IsOfflineImage(int image) { return IsContactImage(image) && (image - TREE_IMAGE_OWN_ONLINE) % 4 == 3; }

bool IsContactImage(int image) { return image >= TREE_IMAGE_OWN_ONLINE && image < TREE_IMAGE_COUNT; }

BEGIN_MESSAGE_MAP(CContactTree, CTreeCtrl)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_KEYDOWN()
ON_NOTIFY_REFLECT(TVN_ITEMEXPANDING, &CContactTree::OnItemExpanding)
ON_NOTIFY_REFLECT(TVN_ITEMEXPANDED, &CContactTree::OnItemExpanded)
ON_NOTIFY_REFLECT(NM_DBLCLK, &CContactTree::OnDblClk)
END_MESSAGE_MAP()

CContactTree::CContactTree() {
  if (m_tileBitmap.LoadBitmap(IDB_TREE_TILE)) {
    BITMAP info{};
    m_tileBitmap.GetBitmap(&info);
    m_tileWidth = info.bmWidth;
    m_tileHeight = info.bmHeight;
  }
}

CContactTree::~CContactTree() = default;

BOOL CContactTree::SetBackground(UINT bitmapId) {
  // The old picture goes first, so a failed load leaves a size of 0, for which ComposeOver draws
  // no picture.
  m_backgroundBitmap.DeleteObject();
  m_backgroundWidth = m_backgroundHeight = 0;
  if (!m_backgroundBitmap.LoadBitmap(bitmapId)) return FALSE;
  BITMAP info{};
  m_backgroundBitmap.GetBitmap(&info);
  m_backgroundWidth = info.bmWidth;
  m_backgroundHeight = info.bmHeight;
  if (m_hWnd) Invalidate();
  return TRUE;
}

// ---- The caret item ----------------------------------------------------------------------

int CContactTree::GetSelectedImage() const {
  int image = -1, selected = -1;
  if (!GetItemImage(GetSelectedItem(), image, selected)) return -1;
  return image;
}

int CContactTree::GetSelectedContactId() const {
  HTREEITEM caret = GetSelectedItem();
  // This is the caret node's data whatever its kind: on a group it is the group id, on the
  // chat-room or mail row that row's marker.
  return caret ? static_cast<int>(GetItemData(caret)) : -1;
}

int CContactTree::GetChildCount(HTREEITEM item) const {
  if (!IsItem(item)) return -1;
  int n = 0;
  for (HTREEITEM c = GetChildItem(item); c; c = GetNextSiblingItem(c)) ++n;
  return n;
}

void CContactTree::ExpandParent(HTREEITEM item) {
  HTREEITEM parent = GetParentItem(item);
  if (!parent) return;
  Expand(parent, TVE_EXPAND);
  SetItemImage(parent, TREE_IMAGE_GROUP_EXPANDED, TREE_IMAGE_GROUP_EXPANDED);
}

// ---- Finding nodes ------------------------------------------------------------------------

HTREEITEM CContactTree::GetChatRoomsItem() const {
  return m_chatRooms && GetItemData(m_chatRooms) == kChatRoomsData ? m_chatRooms : nullptr;
}

HTREEITEM CContactTree::GetMailItem() const {
  const DWORD_PTR data = GetItemData(m_mail);
  return m_mail && (data == kMailData || data == kMailUnreadData) ? m_mail : nullptr;
}

bool CContactTree::IsGroupNode(HTREEITEM item) const {
  // Groups are the root items left once the two special rows are ruled out, so m_chatRooms and
  // m_mail must be current or null.
  return IsItem(item) && item != m_chatRooms && item != m_mail && !GetParentItem(item);
}

HTREEITEM CContactTree::FindGroup(int groupId) const {
  auto it = m_groups.find(groupId);
  if (it == m_groups.end()) return nullptr;
  HTREEITEM item = it->second;
  // A mapped handle counts only while its node is still a group that carries this id; otherwise
  // the caller gets null, as for an unknown id.
  return IsGroupNode(item) && static_cast<int>(GetItemData(item)) == groupId ? item : nullptr;
}

HTREEITEM CContactTree::FindContact(int contactId) const {
  auto it = m_contacts.find(contactId);
  if (it == m_contacts.end()) return nullptr;
  HTREEITEM item = it->second;
  HTREEITEM parent = GetParentItem(item);
  return parent && IsGroupNode(parent) && static_cast<int>(GetItemData(item)) == contactId ? item : nullptr;
}

void CContactTree::Forget(HTREEITEM item) {
  if (!item) return;
  // Must run while the nodes still exist, as the contact ids are read from them. The group's own
  // map entry is left to DeleteGroup.
  for (HTREEITEM c = GetChildItem(item); c; c = GetNextSiblingItem(c)) {
    m_contacts.erase(static_cast<int>(GetItemData(c)));
  }
}

BOOL CContactTree::DeleteGroup(int groupId) {
  HTREEITEM group = FindGroup(groupId);
  if (!group) return FALSE;
  Forget(group);
  m_groups.erase(groupId);
  return DeleteItem(group);
}

BOOL CContactTree::DeleteContact(int contactId) {
  HTREEITEM node = FindContact(contactId);
  if (!node) return FALSE;
  m_contacts.erase(contactId);
  return DeleteItem(node);
}

// ---- Adding nodes -------------------------------------------------------------------------

HTREEITEM CContactTree::AddGroupSorted(const CString& name, int image, int groupId) {
  if (FindGroup(groupId)) return nullptr;
  const CString label = Label(name);
  // Before the first group whose name compares greater; the special items
  // stay on top whatever the names. The common case, a name after every
  // group (a build in store order), is found at once.
  HTREEITEM after = TVI_LAST;
  HTREEITEM last = nullptr;
  for (HTREEITEM r = GetRootItem(); r; r = GetNextSiblingItem(r)) last = r;
  const bool appends = !last || !IsGroupNode(last) || GetItemText(last).CompareNoCase(label) <= 0;
  if (!appends) {
    HTREEITEM previous = nullptr;
    for (HTREEITEM r = GetRootItem(); r; r = GetNextSiblingItem(r)) {
      // With the two special rows, Family and Work at the root, Friends stops at Work and goes in
      // after Family, while Buddies stops at Family and goes in after the second special row. An
      // equal name does not stop the scan, so the new group follows it.
      if (IsGroupNode(r) && GetItemText(r).CompareNoCase(label) > 0) {
        after = previous ? previous : TVI_FIRST;
        break;
      }
      previous = r;
    }
  }
  HTREEITEM item = InsertItem(label, image, image, TVI_ROOT, after);
  if (!item) return nullptr;
  SetItemData(item, static_cast<DWORD_PTR>(groupId));
  m_groups[groupId] = item;
  Expand(item, TVE_EXPAND);
  return item;
}

// The name and image matter only when the group has no node yet; an existing node keeps its text.
HTREEITEM CContactTree::ParentFor(const CString& groupName, int groupImage, int groupId) {
  if (HTREEITEM group = FindGroup(groupId)) return group;
  return AddGroupSorted(groupName, groupImage, groupId);
}

HTREEITEM CContactTree::InsertContact(HTREEITEM parent, HTREEITEM after, const CString& name, int image,
                                      int contactId) {
  HTREEITEM item = InsertItem(Label(name), image, image, parent, after);
  if (!item) return nullptr;
  SetItemData(item, static_cast<DWORD_PTR>(contactId));
  m_contacts[contactId] = item;
  return item;
}

HTREEITEM CContactTree::AddContact(const CString& name, const CString& groupName, int image, int groupImage,
                                   int contactId, int groupId) {
  if (FindContact(contactId)) return nullptr;
  HTREEITEM parent = ParentFor(groupName, groupImage, groupId);
  if (!parent) return nullptr;
  HTREEITEM item = InsertContact(parent, TVI_LAST, name, image, contactId);
  if (item) Expand(parent, TVE_EXPAND);
  return item;
}

HTREEITEM CContactTree::AddContactSorted(const CString& name, const CString& groupName, int image, int groupImage,
                                         int contactId, int groupId) {
  // An id already in the tree is refused before ParentFor, so no group is created for a contact
  // that will not be added.
  if (FindContact(contactId)) return nullptr;
  HTREEITEM parent = ParentFor(groupName, groupImage, groupId);
  if (!parent) return nullptr;
  const CString label = Label(name);
  const bool offline = IsOfflineImage(image);
  HTREEITEM after = TVI_LAST;
  HTREEITEM previous = nullptr;
  for (HTREEITEM c = GetChildItem(parent); c; c = GetNextSiblingItem(c)) {
    int childImage = 0, unused = 0;
    GetItemImage(c, childImage, unused);
    // Say Ann is online and Bob offline. A new online Cat passes Ann by name, then stops at Bob
    // because the states differ, and goes in after Ann. TVI_FIRST is for a stop at the very first
    // child.
    if (GoesBefore(offline, label, IsOfflineImage(childImage), GetItemText(c))) {
      after = previous ? previous : TVI_FIRST;
      break;
    }
    previous = c;
  }
  HTREEITEM item = InsertContact(parent, after, label, image, contactId);
  if (item) ExpandParent(item);
  return item;
}

HTREEITEM CContactTree::AddSpecial(const CString& text, int image, LPARAM data) {
  // Goes in above all other roots. BuildContactTree adds the mail row and then the chat rooms, so
  // the chat rooms end up on top.
  HTREEITEM item = InsertItem(text, image, image, TVI_ROOT, TVI_FIRST);
  if (item) SetItemData(item, static_cast<DWORD_PTR>(data));
  return item;
}

// ---- Built from the store -------------------------------------------------------------------

void CContactTree::BuildContactTree(CContactStore& store, int mailCount, bool select) {
  CContact record;
  const int count = store.GetCount();
  // Headers and contacts may come in either order: a contact whose group has no node creates it
  // from its own group name, and AddGroupSorted then ignores the later header. Headers with a
  // negative group id get no node, nor do contacts with a negative id or group id or an empty
  // shown name.
  for (int i = 0; i < count && store.GetAt(i, &record); ++i) {
    if (record.IsGroupHeader()) {
      if (record.m_groupId >= 0) AddGroupSorted(record.m_groupName, TREE_IMAGE_GROUP_EXPANDED, record.m_groupId);
    } else if (!record.ShownName().IsEmpty() && record.m_id >= 0 && record.m_groupId >= 0) {
      AddContact(record.ShownName(), record.m_groupName, GetPresenceIcon(record), TREE_IMAGE_GROUP_EXPANDED,
                 record.m_id, record.m_groupId);
    }
  }
  m_mail = nullptr;
  mailCount = std::max(0, mailCount);
  CString mail;
  mail.Format(u"%s%d)", static_cast<LPCTSTR>(res::LoadStringResource(IDS_MAIL_PREFIX)), mailCount);
  m_mail = mailCount > 0 ? AddSpecial(mail, TREE_IMAGE_MAIL_UNREAD, kMailUnreadData)
                         : AddSpecial(mail, TREE_IMAGE_MAIL, kMailData);
  m_chatRooms = AddSpecial(res::LoadStringResource(IDS_CHAT_ROOMS), TREE_IMAGE_CHAT_ROOMS, kChatRoomsData);
  if (select) SelectItem(m_chatRooms);
}

void CContactTree::RebuildContactTree(CContactStore& store, int mailCount) {
  if (!m_hWnd) return;
  // Has to precede DeleteAllItems, while the caret still has a node. The maps are cleared with the
  // nodes, or they would keep dead handles. The build does not select, as the old caret is put
  // back last.
  const Selection selection = RememberSelection();
  DeleteAllItems();
  m_groups.clear();
  m_contacts.clear();
  m_chatRooms = m_mail = nullptr;
  BuildContactTree(store, mailCount, false);
  RestoreSelection(selection);
}

void CContactTree::RefreshContactNode(CContactStore& store, int contactId) {
  CContact contact;
  if (!store.FindById(contactId, &contact) || contact.IsGroupHeader()) return;
  // Checked before anything is deleted, so a contact on another network keeps the node it has.
  switch (contact.m_primaryNetwork) {
    case NET_OWN:
    case NET_MSN:
    case NET_AIM:
    case NET_YAHOO:
    case NET_GTALK:
      break;
    default:
      return;
  }
  const Selection selection = RememberSelection();
  // The node is removed and added again because its new presence, name or group can give it
  // another place. AddContactSorted would refuse the id if the old node were still there. A
  // contact without a node simply gets one.
  DeleteContact(contactId);
  // A group that has no node yet takes its header's name.
  CString groupName;
  CContact header;
  if (store.FindByGroupId(contact.m_groupId, &header) && header.IsGroupHeader()) groupName = header.m_groupName;
  AddContactSorted(contact.m_displayName, groupName, GetPresenceIcon(contact), TREE_IMAGE_GROUP_EXPANDED, contactId,
                   contact.m_groupId);
  RestoreSelection(selection);
}

void CContactTree::SetMailCount(int mailCount) {
  HTREEITEM mail = GetMailItem();
  if (!mail) return;
  mailCount = std::max(0, mailCount);
  CString text;
  text.Format(u"%s%d)", static_cast<LPCTSTR>(res::LoadStringResource(IDS_MAIL_PREFIX)), mailCount);
  SetItemText(mail, text);
  const int image = mailCount > 0 ? TREE_IMAGE_MAIL_UNREAD : TREE_IMAGE_MAIL;
  SetItemImage(mail, image, image);
}

CContactTree::Selection CContactTree::RememberSelection() const {
  Selection s;
  HTREEITEM caret = GetSelectedItem();
  if (!caret) return s;
  // The kind is kept beside the id because a group and a contact can share a number. The special
  // rows are tested first, since they have no parent either and would pass for groups.
  s.id = static_cast<int>(GetItemData(caret));
  if (caret == m_chatRooms) {
    s.kind = Selection::Kind::kChatRooms;
  } else if (caret == m_mail) {
    s.kind = Selection::Kind::kMail;
  } else if (GetParentItem(caret)) {
    s.kind = Selection::Kind::kContact;
  } else {
    s.kind = Selection::Kind::kGroup;
  }
  return s;
}

void CContactTree::RestoreSelection(const Selection& selection) {
  HTREEITEM item = nullptr;
  switch (selection.kind) {
    case Selection::Kind::kNone:
      return;
    case Selection::Kind::kChatRooms:
      item = GetChatRoomsItem();
      break;
    case Selection::Kind::kMail:
      item = GetMailItem();
      break;
    case Selection::Kind::kGroup:
      item = FindGroup(selection.id);
      break;
    case Selection::Kind::kContact:
      item = FindContact(selection.id);
      break;
  }
  if (item && item != GetSelectedItem()) SelectItem(item);
}

// ---- Keys and notifications -------------------------------------------------------------------

BOOL CContactTree::PreTranslateMessage(MSG* msg) {
  // Enter, Left and Right go straight to the tree's own handling, so the
  // dialog's key handling never sees them.
  if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_LEFT || msg->wParam == VK_RIGHT)) {
    ::DispatchMessage(msg);
    // The message has been dispatched already; TRUE keeps it from being dispatched a second time.
    return TRUE;
  }
  return CTreeCtrl::PreTranslateMessage(msg);
}

void CContactTree::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
  HWND parent = ::GetParent(m_hWnd);
  int min = 0, max = 0;
  switch (ch) {
    case VK_RETURN:
      if (parent) ::SendMessage(parent, WM_KEYDOWN, VK_RETURN, 0);
      return;
    case VK_RIGHT: {
      GetScrollRange(SB_HORZ, &min, &max);
      const int pos = GetScrollPos(SB_HORZ);
      if (pos == m_lastHScroll) {
        // The second press at the right end switches to the next tab.
        if (parent) ::SendMessage(parent, WM_KEYDOWN, VK_RIGHT, 0);
        return;
      }
      // Notes the position before the scroll. With max 1 and no note yet, the first press notes 0
      // and scrolls to 1, the second notes 1 and stays, and the third finds 1 again and goes to
      // the parent.
      m_lastHScroll = pos;
      if (pos < max) SetScrollPos(SB_HORZ, pos + 1, TRUE);
      break;
    }
    case VK_LEFT: {
      GetScrollRange(SB_HORZ, &min, &max);
      const int pos = GetScrollPos(SB_HORZ);
      // At the left end the first press already goes to the parent.
      if (min >= pos) {
        if (parent) ::SendMessage(parent, WM_KEYDOWN, VK_LEFT, 0);
        return;
      }
      SetScrollPos(SB_HORZ, pos - 1, TRUE);
      break;
    }
    default:
      // Any other key clears the note, so the next Right press is not taken for a repeated one.
      m_lastHScroll = -1;
      break;
  }
  // The tree repaints the rows the key changed; a scroll repaints it whole,
  // tiles and all.
  CTreeCtrl::OnKeyDown(ch, repeat, flags);
}

void CContactTree::OnItemExpanding(NMHDR* header, LRESULT* result) {
  auto* nm = reinterpret_cast<NMTREEVIEW*>(header);
  if (nm->action == TVE_EXPAND) {
    SetItemImage(nm->itemNew.hItem, TREE_IMAGE_GROUP_EXPANDED, TREE_IMAGE_GROUP_EXPANDED);
    if (HasBackground()) Invalidate();
  }
  *result = 0;
}

void CContactTree::OnItemExpanded(NMHDR* header, LRESULT* result) {
  auto* nm = reinterpret_cast<NMTREEVIEW*>(header);
  if (nm->action == TVE_COLLAPSE) {
    // The closed icon waits for the expanded notification, so it changes only once the collapse is
    // done.
    SetItemImage(nm->itemNew.hItem, TREE_IMAGE_GROUP_COLLAPSED, TREE_IMAGE_GROUP_COLLAPSED);
    if (HasBackground()) Invalidate();
  }
  *result = 0;
}

void CContactTree::OnDblClk(NMHDR*, LRESULT* result) {
  HTREEITEM caret = GetSelectedItem();
  // An empty group passes this test too, as do the special rows, so the parent has to look at what
  // the caret is on. Posting lets the notification return before the parent acts.
  if (caret && !ItemHasChildren(caret)) {
    if (HWND parent = ::GetParent(m_hWnd)) ::PostMessage(parent, WM_CONTACT_ACTIVATED, 0, 0);
  }
  *result = 0;
}

// ---- Drawing ---------------------------------------------------------------------------------------

void CContactTree::OnPaint() {
  // Everything is drawn on erase; this only validates. Only the rows that
  // changed since the last paint are invalidated first.
  PrepareRepaint();
  // Its construction calls BeginPaint, which sends the erase message that OnEraseBkgnd answers, so
  // the changed rows must have been invalidated before this point.
  CPaintDC dc(this);
}

BOOL CContactTree::OnEraseBkgnd(CDC* dc) {
  RECT clip{};
  dc->GetClipBox(&clip);
  CRect client;
  GetClientRect(&client);
  const int w = client.Width(), h = client.Height();
  if (w <= 0 || h <= 0 || clip.right <= clip.left || clip.bottom <= clip.top) return TRUE;
  // False means there is no usable cached bitmap, so the clip area is drawn afresh for this one
  // erase.
  if (!UpdateDrawing(dc, w, h)) {
    ComposeInto(dc, clip);
    return TRUE;
  }
  CDC drawing;
  drawing.CreateCompatibleDC(dc);
  CBitmap* old = drawing.SelectObject(&m_drawing);
  // The drawing holds the rows round a ring: client row r at the drawing's
  // row (top + r) mod rows. The area is composed in at most two bands.
  const int rowHeight = GetItemHeight();
  const int ring = static_cast<int>(m_drawnRows.size()) * rowHeight;
  const int roll = (GetScrollPos(SB_VERT) % static_cast<int>(m_drawnRows.size())) * rowHeight;
  // With 5 rows of 20 pixels, top row 7 and a clip from 0 to 90, ring is 100 and roll is 40. The
  // first band takes client 0 to 60 from 40 to 100 in the drawing; the second takes 60 to 90 from
  // 0 to 30, with an offset of -60.
  for (int y = clip.top; y < clip.bottom;) {
    const int at = (y + roll) % ring;
    const int n = std::min<int>(clip.bottom - y, ring - at);
    ComposeOver(dc, RECT{clip.left, y, clip.right, y + n}, &drawing, at - y);
    y += n;
  }
  drawing.SelectObject(old);
  return TRUE;
}

namespace {

// A bitmap of the given size, made again only when the size changes.
bool EnsureBitmap(CBitmap& bitmap, CDC* like, int w, int h) {
  // The bitmap must not be selected into a DC here, because it may be deleted. A new one has no
  // defined content, so the caller has to redraw all of it.
  if (bitmap.m_hObject) {
    BITMAP info{};
    bitmap.GetBitmap(&info);
    if (info.bmWidth == w && info.bmHeight == h) return true;
    bitmap.DeleteObject();
  }
  return bitmap.CreateCompatibleBitmap(like, w, h) != FALSE;
}

}  // namespace

// drawingDy is added to a client y to find the same row in the drawing. The layers go on in order:
// tiles or white, the centred picture, then the drawing with kWhite left out, so whatever the tree
// draws in exactly that colour lets the background show.
void CContactTree::ComposeOver(CDC* target, const RECT& area, CDC* drawing, int drawingDy) {
  const int aw = area.right - area.left, ah = area.bottom - area.top;
  if (aw <= 0 || ah <= 0) return;
  if (!HasBackground()) {
    target->BitBlt(area.left, area.top, aw, ah, drawing, area.left, area.top + drawingDy, SRCCOPY);
    return;
  }
  CRect client;
  GetClientRect(&client);
  const int w = client.Width(), h = client.Height();
  CDC pictures;
  pictures.CreateCompatibleDC(target);
  if (m_tileWidth > 0 && m_tileHeight > 0) {
    // The tiles move with the items: they start at the first root item's
    // top and at minus the horizontal scroll.
    int top = 0;
    CRect first;
    if (HTREEITEM root = GetRootItem(); root && GetItemRect(root, &first, FALSE)) top = first.top;
    int x0 = -GetScrollPos(SB_HORZ);
    // Whole tiles are dropped but the phase is kept: a scroll of 70 with tiles 32 wide gives -70 %
    // 32 = -6. For an area starting at 50, fromX is then -6 + 56 / 32 * 32 = 26, the tile that
    // covers 50.
    if (x0 < 0) x0 %= m_tileWidth;
    if (top < 0) top %= m_tileHeight;
    CBitmap* old = pictures.SelectObject(&m_tileBitmap);
    const int fromY = top + (area.top - top) / m_tileHeight * m_tileHeight;
    const int fromX = x0 + (area.left - x0) / m_tileWidth * m_tileWidth;
    for (int y = fromY; y < area.bottom; y += m_tileHeight) {
      for (int x = fromX; x < area.right; x += m_tileWidth) {
        CRect piece;
        if (!piece.IntersectRect(CRect(x, y, x + m_tileWidth, y + m_tileHeight), area)) continue;
        target->BitBlt(piece.left, piece.top, piece.Width(), piece.Height(), &pictures, piece.left - x, piece.top - y,
                       SRCCOPY);
      }
    }
    pictures.SelectObject(old);
  } else {
    target->FillSolidRect(&area, kWhite);
  }
  // The centred picture stays where it is.
  const CRect centre(w / 2 - m_backgroundWidth / 2, h / 2 - m_backgroundHeight / 2,
                     w / 2 - m_backgroundWidth / 2 + m_backgroundWidth,
                     h / 2 - m_backgroundHeight / 2 + m_backgroundHeight);
  CRect shown;
  // In a client 200 wide a picture 300 wide starts at -50, so shown.left is 0 and the copy begins
  // at column 50 of the picture.
  if (shown.IntersectRect(centre, area) && shown.IntersectRect(CRect(shown), client)) {
    CBitmap* old = pictures.SelectObject(&m_backgroundBitmap);
    target->BitBlt(shown.left, shown.top, shown.Width(), shown.Height(), &pictures, shown.left - centre.left,
                   shown.top - centre.top, SRCCOPY);
    pictures.SelectObject(old);
  }
  // Over them everything the tree drew that is not its white ground.
  target->TransparentBlt(area.left, area.top, aw, ah, drawing, area.left, area.top + drawingDy, aw, ah, kWhite);
}

// Draws without the cache, into a bitmap the size of the client, so client and bitmap positions
// agree and the offset is 0. If that bitmap cannot be made, nothing is drawn.
void CContactTree::ComposeInto(CDC* target, const RECT& area) {
  CRect client;
  GetClientRect(&client);
  const int w = client.Width(), h = client.Height();
  if (w <= 0 || h <= 0) return;
  CDC mem;
  mem.CreateCompatibleDC(target);
  CBitmap fresh;
  if (!fresh.CreateCompatibleBitmap(target, w, h)) return;
  CBitmap* old = mem.SelectObject(&fresh);
  mem.IntersectClipRect(&area);
  PaintTo(&mem);
  ComposeOver(target, area, &mem, 0);
  // `fresh` is destroyed before `mem`, so it has to be out of the DC by then.
  mem.SelectObject(old);
}

void CContactTree::RowNow(HTREEITEM item, int index, DrawnRow& row) const {
  // The row object is reused from call to call, so its fields are reset before the early return. A
  // null item stands for a row below the last node, which is compared and drawn like the others.
  row.drawn = true;
  row.index = index;
  row.item = item;
  row.caret = false;
  row.image = -1;
  row.depth = 0;
  row.whole = false;
  if (!item) {
    row.text.Empty();
    return;
  }
  row.caret = item == GetSelectedItem();
  int image = 0, selected = 0;
  GetItemImage(item, image, selected);
  row.image = row.caret ? selected : image;
  for (HTREEITEM p = GetParentItem(item); p; p = GetParentItem(p)) ++row.depth;
  const CString& text = GetItemTextRef(item);
  if (row.text != text) row.text = text;
}

bool CContactTree::UpdateDrawing(CDC* like, int w, int h) {
  const int rowHeight = GetItemHeight();
  if (rowHeight <= 0) return false;
  const int rows = h / rowHeight + 1;  // the last one may show in part
  if (!EnsureBitmap(m_drawing, like, w, rows * rowHeight)) {
    // An empty list cannot match the row count, so the next bitmap that can be made is drawn in
    // full.
    m_drawnRows.clear();
    return false;
  }
  CFont* font = GetFont();
  const DrawnLook look{
      w, h, rowHeight, GetScrollPos(SB_HORZ), font ? font->m_hObject : nullptr, GetImageList(TVSIL_NORMAL)};
  // A change of size, font, image list or horizontal scroll can alter all rows at once, so the
  // record of what was drawn starts over.
  if (look != m_drawnLook || static_cast<int>(m_drawnRows.size()) != rows) {
    m_drawnRows.assign(static_cast<std::size_t>(rows), DrawnRow{});
    m_drawnLook = look;
  }
  // Client row r (tree row top + r) is kept at the drawing's row
  // (top + r) mod rows, so a scroll leaves the rows that stay where they
  // are; a row is drawn again only when its look changed.
  const int top = GetScrollPos(SB_VERT);
  CDC mem;
  mem.CreateCompatibleDC(like);
  CBitmap* old = mem.SelectObject(&m_drawing);
  HTREEITEM item = GetFirstVisibleItem();
  for (int r = 0; r < rows; ++r) {
    DrawnRow& now = m_rowNow;
    RowNow(item, top + r, now);
    // The last row may show in part: the tree draws no further than its
    // client area, so such a row is drawn again once it shows whole.
    now.whole = (r + 1) * rowHeight <= h;
    if (item) item = GetNextVisibleItem(item);
    // With 5 rows, a scroll from top 7 to top 8 leaves tree row 8 in slot 3, while row 12 takes
    // slot 2 over from row 7 and has to be drawn.
    const int slot = (top + r) % rows;
    DrawnRow& drawn = m_drawnRows[static_cast<std::size_t>(slot)];
    if (drawn == now) continue;
    const int saved = mem.SaveDC();
    ::SetViewportOrgEx(mem.m_hDC, 0, (slot - r) * rowHeight, nullptr);
    // PaintTo draws in client coordinates, and the origin set above shifts client row r to its
    // slot: for r = 3, slot 0 and rows 20 high the shift is -60, so 60 to 80 lands on 0 to 20. The
    // clip keeps the other slots intact.
    mem.IntersectClipRect(0, r * rowHeight, w, (r + 1) * rowHeight);
    PaintTo(&mem);
    // Undoes the shift and the clip; otherwise the next row's clip would be intersected with this
    // one's and leave nothing to draw.
    mem.RestoreDC(saved);
    drawn = now;  // its text's buffer is reused
  }
  mem.SelectObject(old);
  return true;
}
