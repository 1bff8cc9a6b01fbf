#pragma once

// CContactTree: the contact list view. Its root items are, from the top,
// Chat Rooms, Mail (with the unread count) and one item per group; the
// contacts are the children of their groups, online ones first, each part
// by name without regard to case, as the contact store sorts them. Every
// item carries an icon (TreeImage) and one number: 0 for Chat Rooms, 1 or 2
// for Mail, the group id for a group and the contact id for a contact.
//
// Groups and contacts are found by their ids through indexes of the nodes,
// never by the special items' numbers: a group with id 0, 1 or 2 is never
// taken for Chat Rooms or Mail, and a renamed contact's node is found again
// by its id, so a refresh never leaves a second node behind.
//
// The tree draws itself over a tiled picture with a centred second picture:
// wherever its own drawing is white ground, the pictures show. The tiles
// are laid out once per size and the tree's own drawing is kept between
// paints, row by row: a paint draws again only the rows whose look changed,
// and a scroll moves the rows that stay on screen instead of drawing them
// again; the pictures under them are composed afresh. It passes Enter,
// and Left and Right at its horizontal ends, to its parent, and posts
// WM_CONTACT_ACTIVATED to the parent on a double-click on a leaf.

#include <unordered_map>
#include <vector>

#include "afx/cdc.h"
#include "afx/ctree_ctrl.h"

class CContactStore;
class CContact;

// The icon of a node in the image list (25 icons of 12 x 12).
enum TreeImage : int {
  TREE_IMAGE_CHAT_ROOMS = 0,
  TREE_IMAGE_MAIL = 1,
  TREE_IMAGE_MAIL_UNREAD = 2,
  TREE_IMAGE_GROUP_EXPANDED = 3,
  TREE_IMAGE_GROUP_COLLAPSED = 4,
  // Per network, in the order online or roaming, away, busy, offline.
  TREE_IMAGE_OWN_ONLINE = 5,
  TREE_IMAGE_MSN_ONLINE = 9,
  TREE_IMAGE_GTALK_ONLINE = 13,
  TREE_IMAGE_YAHOO_ONLINE = 17,
  TREE_IMAGE_AIM_ONLINE = 21,
  TREE_IMAGE_OWN_OFFLINE = 8,
  TREE_IMAGE_COUNT = 25,
};

// The icon for a contact: its primary network and that network's presence.
// Anything unknown gives the own network's offline icon.
int GetPresenceIcon(const CContact& contact);
// The offline icons are 8, 12, 16, 20 and 24.
bool IsOfflineImage(int image);
// Contact icons are 5 to 24.
bool IsContactImage(int image);

class CContactTree : public CTreeCtrl {
 public:
  static constexpr UINT kControlId = 1005;
  // The item numbers of the two special items.
  static constexpr LPARAM kChatRoomsData = 0;
  static constexpr LPARAM kMailData = 1;
  static constexpr LPARAM kMailUnreadData = 2;

  CContactTree();
  ~CContactTree() override;

  // Replaces the centred picture; FALSE when the resource cannot be loaded
  // (the tree is then drawn without pictures).
  BOOL SetBackground(UINT bitmapId);
  bool HasBackground() const { return m_backgroundBitmap.m_hObject != nullptr; }

  // ---- The caret item; -1 for each when there is none ----
  int GetSelectedImage() const;
  int GetSelectedContactId() const;
  int GetSelectedGroupId() const { return GetSelectedContactId(); }

  // -1 for no item, else the number of children.
  int GetChildCount(HTREEITEM item) const;
  // Expands the item's parent and gives it the expanded group icon.
  void ExpandParent(HTREEITEM item);

  HTREEITEM GetChatRoomsItem() const;
  HTREEITEM GetMailItem() const;
  // The group node of that id, or null.
  HTREEITEM FindGroup(int groupId) const;
  // The contact node of that id, or null.
  HTREEITEM FindContact(int contactId) const;
  // Deletes the group with its contacts; FALSE when there is none.
  BOOL DeleteGroup(int groupId);
  BOOL DeleteContact(int contactId);

  // A group node sorted among the groups, always below Chat Rooms and Mail;
  // null when the group has a node already.
  HTREEITEM AddGroupSorted(const CString& name, int image, int groupId);
  // A contact as the last child of its group (created when missing); null
  // when the contact has a node already.
  HTREEITEM AddContact(const CString& name, const CString& groupName, int image, int groupImage, int contactId,
                       int groupId);
  // A contact in its sorted place among its group's children; its group is
  // expanded. Null when the contact has a node already.
  HTREEITEM AddContactSorted(const CString& name, const CString& groupName, int image, int groupImage, int contactId,
                             int groupId);

  // ---- Built from the contact store ----
  // Everything from the store in store order, then Mail and Chat Rooms on
  // top; with `select`, Chat Rooms becomes the caret.
  void BuildContactTree(CContactStore& store, int mailCount, bool select);
  // Empties and builds again, keeping the caret item.
  void RebuildContactTree(CContactStore& store, int mailCount);
  // Puts one contact's node where its name and presence now place it,
  // found by its id whatever name it had; a contact the store does not know
  // is left as it is.
  void RefreshContactNode(CContactStore& store, int contactId);
  // The Mail item's text and icon for the count; it stays in place.
  void SetMailCount(int mailCount);

  // What identifies the caret item across a rebuild.
  struct Selection {
    enum class Kind { kNone, kChatRooms, kMail, kGroup, kContact } kind = Kind::kNone;
    int id = 0;
  };
  Selection RememberSelection() const;
  void RestoreSelection(const Selection& selection);

  // The composed picture of an area of the client (tiles, centred picture
  // and the tree's own drawing on top), drawn from scratch: what a paint
  // must leave on screen.
  void ComposeInto(CDC* target, const RECT& area);

  // Handlers, public for the message map's helpers.
  BOOL PreTranslateMessage(MSG* msg) override;
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);
  afx_msg void OnItemExpanding(NMHDR* header, LRESULT* result);
  afx_msg void OnItemExpanded(NMHDR* header, LRESULT* result);
  afx_msg void OnDblClk(NMHDR* header, LRESULT* result);

  int GetLastHScroll() const { return m_lastHScroll; }

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  bool IsGroupNode(HTREEITEM item) const;
  HTREEITEM AddSpecial(const CString& text, int image, LPARAM data);
  HTREEITEM InsertContact(HTREEITEM parent, HTREEITEM after, const CString& name, int image, int contactId);
  HTREEITEM ParentFor(const CString& groupName, int groupImage, int groupId);
  void Forget(HTREEITEM item);
  // The tiles and the centred picture, and over them the tree's drawing
  // (client pixel (x, y) at the drawing's (x, y + drawingDy)) where it is
  // not white ground, into an area of the client.
  void ComposeOver(CDC* target, const RECT& area, CDC* drawing, int drawingDy);
  // Brings m_drawing up to date with the rows on screen; false on failure.
  bool UpdateDrawing(CDC* like, int w, int h);

  // What one row of m_drawing shows.
  struct DrawnRow {
    bool drawn = false;  // false: not drawn yet
    int index = 0;       // the tree row it shows
    HTREEITEM item = nullptr;
    int image = -1;
    int depth = 0;
    bool caret = false;
    CString text;
    bool whole = false;  // drawn where the client area shows all of it
    bool operator==(const DrawnRow&) const = default;
  };
  // What every row of m_drawing depends on.
  struct DrawnLook {
    int w = 0, h = 0, rowHeight = 0, hscroll = 0;
    void* font = nullptr;
    const CImageList* images = nullptr;
    bool operator==(const DrawnLook&) const = default;
  };
  // What the row shows now, written into `row` (its text reuses the
  // buffer `row` held).
  void RowNow(HTREEITEM item, int index, DrawnRow& row) const;

  CBitmap m_tileBitmap;
  int m_tileWidth = 0;
  int m_tileHeight = 0;
  CBitmap m_backgroundBitmap;
  int m_backgroundWidth = 0;
  int m_backgroundHeight = 0;
  int m_lastHScroll = -1;
  CBitmap m_drawing;  // the tree's own drawing, kept between paints
  DrawnLook m_drawnLook;
  std::vector<DrawnRow> m_drawnRows;  // per row of m_drawing: what it shows
  DrawnRow m_rowNow;                  // UpdateDrawing's row, kept for its text's buffer

  HTREEITEM m_chatRooms = nullptr;
  HTREEITEM m_mail = nullptr;
  std::unordered_map<int, HTREEITEM> m_groups;    // group id -> node
  std::unordered_map<int, HTREEITEM> m_contacts;  // contact id -> node
};
