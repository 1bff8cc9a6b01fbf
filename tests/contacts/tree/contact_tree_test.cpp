// The contact tree built from small contact store fixtures, headless: icons,
// sorted places, the special items, refreshes by contact id, selection kept
// across rebuilds, keys passed to the parent and the composed background.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "afx/cimage_list.h"
#include "contacts/contact_tree.h"
#include "core/platform_reset.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "store/contact_store.h"
#include "store/network_codes.h"
#include "ui/app_messages.h"

namespace {

// A contact on one network: own (user name), MSN, Yahoo!, AIM or Google Talk.
CContact Contact(int id, int group, const char16_t* name, int network, int presence) {
  // Just one of the five identity strings gets the name and just that network's presence slot gets
  // the presence. The other strings stay empty and the other slots 0, so the contact can only show
  // an icon of the network asked for.
  CContact c;
  const CString user = network == NET_OWN ? CString(name) : CString();
  const CString msn = network == NET_MSN ? CString(name) : CString();
  const CString yahoo = network == NET_YAHOO ? CString(name) : CString();
  const CString aim = network == NET_AIM ? CString(name) : CString();
  const CString gtalk = network == NET_GTALK ? CString(name) : CString();
  // The own network's presence follows its user name directly, while the other four presences come
  // after the last identity, in the order MSN, Yahoo!, AIM, Google Talk. The closing empty string
  // is where Header() puts a group's name.
  c.Construct(id, group, name, CString(), user, network == NET_OWN ? presence : 0, msn, yahoo, aim, gtalk,
              network == NET_MSN ? presence : 0, network == NET_YAHOO ? presence : 0, network == NET_AIM ? presence : 0,
              network == NET_GTALK ? presence : 0, CString());
  return c;
}

CContact Header(int group, const char16_t* name) {
  // Id 0 and empty names mark a record that stands for a group, not a person. The tree makes a
  // group row of it: Header(7, u"Work") comes out of Dump() as "Work/3".
  CContact c;
  c.Construct(0, group, CString(), CString(), CString(), 0, CString(), CString(), CString(), CString(), 0, 0, 0, 0,
              name);
  return c;
}

// Hosts the tree; keeps the keys and activations it is told of.
class Host : public CWnd {
 public:
  // keys and activated are initialised before this body runs, so a message that arrives during
  // creation finds them ready.
  Host() { CWnd::CreateEx(0, nullptr, u"host", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, 0); }
  ~Host() override {
    // Destroying the window here, while the object is still a Host, lets the last messages reach
    // the WindowProc below.
    if (m_hWnd) DestroyWindow();
  }
  std::vector<UINT> keys;
  int activated = 0;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // The tests send keys to the tree's own window, so an entry here means that the tree passed
    // the key up. The message still goes on to the base class.
    if (message == WM_KEYDOWN) keys.push_back(static_cast<UINT>(wParam));
    if (message == WM_CONTACT_ACTIVATED) ++activated;
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class ContactTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The platform's state is shared by the whole process, so it is reset before the first window
    // exists and again in TearDown after the last one is gone.
    core::ResetPlatformForTests();
    res::RegisterAppResources();
    host = std::make_unique<Host>();
    tree = std::make_unique<CContactTree>();
    // The host must exist first, being the parent. A failed ASSERT in SetUp keeps the test body
    // from running, while TearDown still runs.
    ASSERT_TRUE(tree->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_SHOWSELALWAYS, CRect(5, 22, 240, 300), host.get(),
                             CContactTree::kControlId));
    ASSERT_TRUE(images.Create(IDB_ICON_STRIP, 12, 25, RGB(255, 0, 255)));
    tree->SetImageList(&images, TVSIL_NORMAL);
  }
  void TearDown() override {
    // The child goes before its parent, and both windows before the platform they live on is
    // reset. The image list is a member and is still there when the tree goes.
    tree.reset();
    host.reset();
    core::ResetPlatformForTests();
  }

  // Dispatches what is queued until nothing is left, so that a posted message has arrived before a
  // test looks at the host.
  void Pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  }

  // "text/image" per root, children indented.
  std::vector<std::string> Dump() const {
    std::vector<std::string> out;
    // Walks the two levels in sibling order, so comparing the result checks places and icons at
    // once. Children of a collapsed group are listed too, since the walk does not depend on what
    // is visible.
    for (HTREEITEM r = tree->GetRootItem(); r; r = tree->GetNextSiblingItem(r)) {
      int image = 0, selected = 0;
      tree->GetItemImage(r, image, selected);
      out.push_back(tree->GetItemText(r).ToUtf8() + "/" + std::to_string(image));
      for (HTREEITEM c = tree->GetChildItem(r); c; c = tree->GetNextSiblingItem(c)) {
        tree->GetItemImage(c, image, selected);
        out.push_back("  " + tree->GetItemText(c).ToUtf8() + "/" + std::to_string(image));
      }
    }
    return out;
  }

  std::unique_ptr<Host> host;
  std::unique_ptr<CContactTree> tree;
  CImageList images;
  CContactStore store;
};

TEST(PresenceIconTest, NetworkAndPresenceGiveTheIcon) {
  struct Case {
    int network, presence, icon;
  };
  // Each network has four icons in a row: online, away, busy, offline. The rows start at 5 (own),
  // 9 (MSN), 13 (Google Talk), 17 (Yahoo!) and 21 (AIM), so Yahoo! busy is 17 + 2 = 19. Roaming
  // counts as online, and the unknown presence 57 falls back to offline, 8.
  const Case cases[] = {
      {NET_OWN, PRESENCE_ONLINE, 5},     {NET_OWN, PRESENCE_ROAMING, 5},
      {NET_OWN, PRESENCE_AWAY, 6},       {NET_OWN, PRESENCE_BUSY, 7},
      {NET_OWN, PRESENCE_OFFLINE, 8},    {NET_MSN, PRESENCE_ONLINE, 9},
      {NET_MSN, PRESENCE_OFFLINE, 12},   {NET_AIM, PRESENCE_AWAY, 22},
      {NET_AIM, PRESENCE_OFFLINE, 24},   {NET_YAHOO, PRESENCE_BUSY, 19},
      {NET_YAHOO, PRESENCE_ONLINE, 17},  {NET_GTALK, PRESENCE_AWAY, 14},
      {NET_GTALK, PRESENCE_OFFLINE, 16}, {NET_OWN, 57, 8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.icon, GetPresenceIcon(Contact(1, 0, u"x", c.network, c.presence))) << c.network << "/" << c.presence;
  }
  // Online on the own network would give 5; with the network overwritten, the answer must be the
  // own network's offline icon instead.
  CContact odd = Contact(1, 0, u"x", NET_OWN, PRESENCE_ONLINE);
  odd.m_primaryNetwork = 5;  // no such network
  EXPECT_EQ(8, GetPresenceIcon(odd));
  // The offline icon is the last of each network's four. 4 fits the same step but lies before the
  // first network's icons, and 25 lies behind the last.
  for (int image : {8, 12, 16, 20, 24}) EXPECT_TRUE(IsOfflineImage(image)) << image;
  for (int image : {0, 3, 4, 5, 7, 9, 23, 25}) EXPECT_FALSE(IsOfflineImage(image)) << image;
}

TEST_F(ContactTreeTest, BuildPutsChatRoomsAndMailOnTopAndEveryNetworksIcon) {
  store.Insert(Header(7, u"Work"));
  store.Insert(Header(3, u"friends"));
  store.Insert(Contact(1, 3, u"Ann", NET_OWN, PRESENCE_ONLINE));
  store.Insert(Contact(2, 3, u"Bob", NET_MSN, PRESENCE_AWAY));
  store.Insert(Contact(3, 3, u"Cy", NET_YAHOO, PRESENCE_BUSY));
  store.Insert(Contact(4, 7, u"Di", NET_AIM, PRESENCE_OFFLINE));
  store.Insert(Contact(5, 7, u"Ed", NET_GTALK, PRESENCE_ROAMING));
  tree->BuildContactTree(store, 0, true);
  // Groups sort without regard to case: by character code "Work" would come before "friends".
  // Within Work, Ed comes before Di although D sorts first, because offline contacts go behind the
  // others.
  EXPECT_EQ((std::vector<std::string>{"Chat Rooms/0", "Mail(0)/1", "friends/3", "  Ann/5", "  Bob/10", "  Cy/19",
                                      "Work/3", "  Ed/13", "  Di/24"}),
            Dump());
  EXPECT_EQ(tree->GetChatRoomsItem(), tree->GetSelectedItem());
  EXPECT_EQ(0, tree->GetSelectedImage());

  // The Mail item shows the count and stays in place.
  tree->SetMailCount(3);
  // The count changes the icon as well as the text: 2 when there is mail, 1 when there is none.
  EXPECT_EQ("Mail(3)/2", Dump()[1]);
  tree->SetMailCount(0);
  EXPECT_EQ("Mail(0)/1", Dump()[1]);
}

TEST_F(ContactTreeTest, SortedPlacesForContactsAndGroups) {
  struct Case {
    const char16_t* name;
    int presence;
    std::vector<std::string> children;
  };
  // The new contact joins Alice and carol, both online, and Dave, offline. Online bob lands
  // between Alice and carol; offline bob passes both and then sorts by name before Dave. A name
  // that is already there gets a second row, since only the id has to be unique.
  const Case cases[] = {
      {u"bob", PRESENCE_ONLINE, {"Alice/5", "bob/5", "carol/5", "Dave/8"}},
      {u"bob", PRESENCE_OFFLINE, {"Alice/5", "carol/5", "bob/8", "Dave/8"}},
      {u"Alice", PRESENCE_ONLINE, {"Alice/5", "Alice/5", "carol/5", "Dave/8"}},
      {u"zed", PRESENCE_OFFLINE, {"Alice/5", "carol/5", "Dave/8", "zed/8"}},
  };
  for (const Case& c : cases) {
    // Id 99 must be free again in each pass, because the tree refuses a second node for an id it
    // already has.
    tree->DeleteAllItems();
    CContactStore fixture;
    fixture.Insert(Header(1, u"G"));
    fixture.Insert(Contact(1, 1, u"Alice", NET_OWN, PRESENCE_ONLINE));
    fixture.Insert(Contact(2, 1, u"carol", NET_OWN, PRESENCE_ONLINE));
    fixture.Insert(Contact(3, 1, u"Dave", NET_OWN, PRESENCE_OFFLINE));
    tree->RebuildContactTree(fixture, 0);
    // The call is given no presence, only the icon, so the icon decides the part of the group: 8
    // is an offline image and sends the contact behind the online ones.
    ASSERT_NE(nullptr, tree->AddContactSorted(c.name, u"G", c.presence == PRESENCE_ONLINE ? 5 : 8, 3, 99, 1));
    std::vector<std::string> children;
    for (HTREEITEM i = tree->GetChildItem(tree->FindGroup(1)); i; i = tree->GetNextSiblingItem(i)) {
      int image = 0, selected = 0;
      tree->GetItemImage(i, image, selected);
      children.push_back(tree->GetItemText(i).ToUtf8() + "/" + std::to_string(image));
    }
    EXPECT_EQ(c.children, children) << CString(c.name).ToUtf8() << " " << c.presence;
    EXPECT_EQ(nullptr, tree->AddContactSorted(u"again", u"G", 5, 3, 99, 1)) << "one node per contact id";
  }

  // Groups sort by name below Chat Rooms and Mail, whatever the names.
  tree->DeleteAllItems();
  CContactStore groups;
  groups.Insert(Header(10, u"Alpha"));
  groups.Insert(Header(11, u"Gamma"));
  tree->RebuildContactTree(groups, 0);
  tree->AddGroupSorted(u"beta", 3, 12);
  tree->AddGroupSorted(u"AAA", 3, 13);
  tree->AddGroupSorted(u"zz", 3, 14);
  // AAA, Alpha and beta would all sort before "Chat Rooms" by name, yet they stay below Mail. beta
  // stands before Gamma because case is ignored.
  EXPECT_EQ((std::vector<std::string>{"Chat Rooms/0", "Mail(0)/1", "AAA/3", "Alpha/3", "beta/3", "Gamma/3", "zz/3"}),
            Dump());
}

// Group ids 0, 1 and 2 are ordinary groups: never Chat Rooms or Mail.
TEST_F(ContactTreeTest, GroupIdsZeroOneTwoNeverMeanTheSpecialItems) {
  store.Insert(Header(0, u"Zero"));
  store.Insert(Header(1, u"One"));
  store.Insert(Header(2, u"Two"));
  store.Insert(Contact(10, 0, u"Ann", NET_OWN, PRESENCE_ONLINE));
  store.Insert(Contact(11, 1, u"Ben", NET_OWN, PRESENCE_ONLINE));
  tree->BuildContactTree(store, 2, true);
  const std::vector<std::string> built = Dump();

  // A presence change in group 0 stays in group 0.
  store.UpdatePresence(10, PRESENCE_AWAY, 0, 0, 0, 0);
  // The refresh takes the new presence from the store, so the store has to be updated first.
  tree->RefreshContactNode(store, 10);
  // The groups stand in name order, not id order. Ann went from 5 to 6 (away) and is still under
  // Zero, whose id is 0.
  EXPECT_EQ((std::vector<std::string>{"Chat Rooms/0", "Mail(2)/2", "One/3", "  Ben/5", "Two/3", "Zero/3", "  Ann/6"}),
            Dump());
  EXPECT_EQ(0, tree->GetChildCount(tree->GetChatRoomsItem()));
  // A new contact of group 2 goes under Two, not Mail.
  ASSERT_NE(nullptr, tree->AddContactSorted(u"Cat", u"Two", 5, 3, 12, 2));
  // The last argument of the call above, group id 2, picks the parent.
  EXPECT_EQ(1, tree->GetChildCount(tree->FindGroup(2)));
  EXPECT_EQ(0, tree->GetChildCount(tree->GetMailItem()));
  // Deleting group 1 and group 2 leaves Mail and Chat Rooms.
  EXPECT_TRUE(tree->DeleteGroup(1));
  EXPECT_TRUE(tree->DeleteGroup(2));
  // The group is already gone, so a second delete reports false and changes nothing.
  EXPECT_FALSE(tree->DeleteGroup(2));
  // The 2 in "Mail(2)" is the mail count given to the build, not the id of the deleted group. Cat
  // went with Two.
  EXPECT_EQ((std::vector<std::string>{"Chat Rooms/0", "Mail(2)/2", "Zero/3", "  Ann/6"}), Dump());
  EXPECT_EQ(nullptr, tree->FindContact(11)) << "gone with its group";
}

TEST_F(ContactTreeTest, RefreshFindsTheNodeByIdSoARenameLeavesNoDuplicate) {
  store.Insert(Header(1, u"G"));
  store.Insert(Contact(5, 1, u"Old name", NET_OWN, PRESENCE_ONLINE));
  store.Insert(Contact(6, 1, u"Zoe", NET_OWN, PRESENCE_ONLINE));
  tree->BuildContactTree(store, 0, false);
  tree->SelectItem(tree->FindContact(5));
  store.UpdateIdentities(5, u"Zach", u"Old name", CString(), CString(), CString(), CString(), CString());
  // The node still shows the old name at this point, so only the id can lead to it. A search for
  // "Zach" would find nothing and could leave two rows for one contact.
  tree->RefreshContactNode(store, 5);
  EXPECT_EQ((std::vector<std::string>{"Chat Rooms/0", "Mail(0)/1", "G/3", "  Zach/5", "  Zoe/5"}), Dump());
  EXPECT_EQ(5, tree->GetSelectedContactId()) << "the selection follows the contact";
  tree->RefreshContactNode(store, 404);  // unknown: nothing happens
  // Chat Rooms, Mail, G, Zach and Zoe: the unknown id added no row.
  EXPECT_EQ(5u, tree->GetCount());
}

TEST_F(ContactTreeTest, RebuildKeepsTheSelectionOfEachKindOfItem) {
  store.Insert(Header(1, u"G"));
  store.Insert(Contact(5, 1, u"Ann", NET_OWN, PRESENCE_ONLINE));
  tree->BuildContactTree(store, 0, true);
  struct Case {
    const char* name;
    // A function rather than a handle, because a rebuild may give the same item a new handle; each
    // use looks the item up again.
    std::function<HTREEITEM()> item;
  };
  const std::vector<Case> cases = {
      {"chat rooms", [&] { return tree->GetChatRoomsItem(); }},
      {"mail", [&] { return tree->GetMailItem(); }},
      {"group", [&] { return tree->FindGroup(1); }},
      {"contact", [&] { return tree->FindContact(5); }},
  };
  int mail = 0;
  for (const Case& c : cases) {
    tree->SelectItem(c.item());
    const CString text = tree->GetItemText(c.item());
    // The count rises from 1 to 4 over the cases, so the Mail item's text differs after each
    // rebuild and its selection cannot be restored by text.
    tree->RebuildContactTree(store, ++mail);  // the mail count changes too
    ASSERT_NE(nullptr, tree->GetSelectedItem()) << c.name;
    EXPECT_EQ(c.item(), tree->GetSelectedItem()) << c.name;
  }
}

TEST_F(ContactTreeTest, DoubleClickTogglesAGroupAndActivatesAContact) {
  store.Insert(Header(1, u"G"));
  store.Insert(Contact(5, 1, u"Ann", NET_OWN, PRESENCE_ONLINE));
  tree->BuildContactTree(store, 0, true);
  // Clicks the middle of the item's text, in the tree's client coordinates. A failed ASSERT leaves
  // only this lambda, and the test goes on after the call.
  auto dblclk = [&](HTREEITEM item) {
    CRect label;
    ASSERT_TRUE(tree->GetItemRect(item, &label, TRUE));
    tree->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(label.CenterPoint().x, label.CenterPoint().y));
    Pump();
  };
  HTREEITEM group = tree->FindGroup(1);
  dblclk(group);
  int image = 0, selected = 0;
  tree->GetItemImage(group, image, selected);
  EXPECT_EQ(TREE_IMAGE_GROUP_COLLAPSED, image);
  EXPECT_EQ(0, host->activated);
  // Opening the group again is needed for the next step too: a contact in a collapsed group has no
  // rectangle to click.
  dblclk(group);
  tree->GetItemImage(group, image, selected);
  EXPECT_EQ(TREE_IMAGE_GROUP_EXPANDED, image);
  dblclk(tree->FindContact(5));
  EXPECT_EQ(1, host->activated);
}

TEST_F(ContactTreeTest, EnterGoesToTheParentAndLeftRightAtTheEnds) {
  store.Insert(Header(1, u"G"));
  store.Insert(Contact(5, 1, u"Ann", NET_OWN, PRESENCE_ONLINE));
  tree->BuildContactTree(store, 0, true);
  tree->SelectItem(tree->FindContact(5));
  tree->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ((std::vector<UINT>{VK_RETURN}), host->keys);
  host->keys.clear();
  // No horizontal overflow: Left goes up at once; Right on the second press.
  tree->SendMessage(WM_KEYDOWN, VK_LEFT, 0);
  EXPECT_EQ((std::vector<UINT>{VK_LEFT}), host->keys);
  host->keys.clear();
  tree->SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
  // The first Right at the right end stays in the tree; only a second one in a row reaches the
  // parent.
  EXPECT_TRUE(host->keys.empty());
  tree->SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ((std::vector<UINT>{VK_RIGHT}), host->keys);
  // Any other key starts again.
  host->keys.clear();
  tree->SendMessage(WM_KEYDOWN, VK_UP, 0);
  tree->SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
  // The Up in between cleared the count, so this Right is a first press again. Up itself is not
  // passed to the parent either.
  EXPECT_TRUE(host->keys.empty());

  // With overflow Right scrolls first and goes up only after the end.
  tree->AddContactSorted(u"A very long display name that does not fit at all", u"G", 5, 3, 6, 1);
  int min = 0, max = 0;
  tree->GetScrollRange(SB_HORZ, &min, &max);
  ASSERT_GT(max, 0);
  // One Right has been pressed since the last Up. Another Up clears it, so that the presses below
  // are counted from the start.
  tree->SendMessage(WM_KEYDOWN, VK_UP, 0);
  host->keys.clear();
  // Each Right scrolls by one, so max presses reach the end and one more is the first press there,
  // which the tree keeps. With max 3, presses 1 to 3 scroll, the 4th stays in the tree and the
  // 5th, sent after the loop, goes to the parent. The loop stops early if a key gets through too
  // soon, and the next check then fails.
  for (int i = 0; i < max + 1 && host->keys.empty(); ++i) tree->SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_TRUE(host->keys.empty());
  EXPECT_EQ(max, tree->GetScrollPos(SB_HORZ));
  tree->SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ((std::vector<UINT>{VK_RIGHT}), host->keys);
  host->keys.clear();
  tree->SendMessage(WM_KEYDOWN, VK_LEFT, 0);
  EXPECT_TRUE(host->keys.empty()) << "not at the left end yet";
  EXPECT_EQ(max - 1, tree->GetScrollPos(SB_HORZ));
}

TEST_F(ContactTreeTest, ComposedBackgroundKeepsTextAndShowsTilesThatMoveWithTheRows) {
  store.Insert(Header(1, u"G"));
  for (int i = 0; i < 40; ++i) {
    store.Insert(Contact(100 + i, 1, CString::FromUtf8("c" + std::to_string(i)), NET_OWN, PRESENCE_ONLINE));
  }
  tree->BuildContactTree(store, 0, true);
  ASSERT_TRUE(tree->SetBackground(IDB_SPLASH));
  CRect client;
  tree->GetClientRect(&client);
  const int w = client.Width(), h = client.Height();

  // The tile, to predict what shows through the tree's white ground.
  CDC tileDc;
  tileDc.CreateCompatibleDC(nullptr);
  CBitmap tile;
  ASSERT_TRUE(tile.LoadBitmap(IDB_TREE_TILE));
  BITMAP info{};
  tile.GetBitmap(&info);
  CBitmap* oldTile = tileDc.SelectObject(&tile);
  CBitmap splash;
  ASSERT_TRUE(splash.LoadBitmap(IDB_SPLASH));
  // The picture is loaded only for its size, which tells where it covers the tiles.
  BITMAP picture{};
  splash.GetBitmap(&picture);

  CDC mem;
  mem.CreateCompatibleDC(nullptr);
  CBitmap plain, composed;
  // 32 bits per pixel keep the colours exact, so pixels can be compared for equality.
  plain.CreateBitmap(w, h, 1, 32, nullptr);
  composed.CreateBitmap(w, h, 1, 32, nullptr);
  CBitmap* old = mem.SelectObject(&plain);
  CDC out;
  out.CreateCompatibleDC(nullptr);
  CBitmap* oldOut = out.SelectObject(&composed);

  // Points of white ground away from the centred picture show the tile,
  // anchored at the first row's top; text pixels are kept.
  auto check = [&](const char* when) {
    // The plain painting tells what each point is, white ground or black text, and the composed
    // one is then checked at the same point. Both must be drawn from the same scroll position.
    tree->PaintTo(&mem);
    tree->ComposeInto(&out, client);
    CRect first;
    tree->GetItemRect(tree->GetRootItem(), &first, FALSE);
    int shown = 0, kept = 0;
    for (int y = 0; y < h; y += 7) {
      for (int x = 0; x < w; x += 5) {
        // The picture is centred in the client area and does not scroll. White points inside it
        // are left out, since they show the picture and not a tile.
        const int px = w / 2 - picture.bmWidth / 2, py = h / 2 - picture.bmHeight / 2;
        const bool inPicture = x >= px && x < px + picture.bmWidth && y >= py && y < py + picture.bmHeight;
        const COLORREF p = mem.GetPixel(x, y);
        if (p == RGB(255, 255, 255) && !inPicture) {
          // % keeps the sign of its left side in C++, so the width is added and the remainder
          // taken again to stay in 0..width-1.
          const int tx = ((x + tree->GetScrollPos(SB_HORZ)) % info.bmWidth + info.bmWidth) % info.bmWidth;
          // Measured from the first row's top, which is negative once scrolled, so the pattern
          // moves with the rows. With a tile 16 high and the first row at -30, y = 7 gives 37 % 16
          // = 5; a point 3 above the first row would give 13.
          const int ty = ((y - first.top) % info.bmHeight + info.bmHeight) % info.bmHeight;
          ASSERT_EQ(tileDc.GetPixel(tx, ty), out.GetPixel(x, y)) << when << " at " << x << "," << y;
          ++shown;
        } else if (p == RGB(0, 0, 0)) {
          ASSERT_EQ(RGB(0, 0, 0), out.GetPixel(x, y)) << when << " text at " << x << "," << y;
          ++kept;
        }
      }
    }
    // Without this the loop could pass without having compared a single tile pixel.
    EXPECT_GT(shown, 100) << when;
  };
  check("at the top");
  for (int i = 0; i < 30; ++i) tree->SendMessage(WM_KEYDOWN, VK_DOWN, 0);
  CRect first;
  tree->GetItemRect(tree->GetRootItem(), &first, FALSE);
  // The second check is only worth something if the anchor really moved, which a first row above
  // the client area proves.
  ASSERT_LT(first.top, 0) << "scrolled";
  check("scrolled");

  // GDI does not delete a bitmap that is still selected into a device context, so the old ones go
  // back before the locals are destroyed. This matters most for tile, which is declared after
  // tileDc and therefore destroyed before it.
  out.SelectObject(oldOut);
  mem.SelectObject(old);
  tileDc.SelectObject(oldTile);
}

}  // namespace
