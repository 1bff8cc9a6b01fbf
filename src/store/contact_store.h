#pragma once

// The session's contact list in display order: group headers by name
// (without regard to case), each followed by its contacts, online ones
// first, each part by display name (without regard to case); contacts whose
// group has no header follow at the end, in the order they came. Equal
// names keep the newest first. Records go in and out by value.
//
// Every operation takes the store's recursive lock, so any thread may use
// it; copies handed out stay valid after the lock is released.
//
// Inside, the records sit in an ordered map keyed by their display
// position, with indexes by id, group id and user name, so an insert,
// update or lookup costs O(log n) and loading n contacts O(n log n).
// GetAt reads a flat view rebuilt once after each change.

#include <compare>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "store/contact.h"

class CContactStore {
 public:
  CContactStore() = default;
  CContactStore(const CContactStore&) = delete;
  CContactStore& operator=(const CContactStore&) = delete;

  int GetCount();
  // Copies of a record: 1, or 0 for a null output, a bad index or no match.
  int GetAt(int index, CContact* out);
  int FindById(int id, CContact* out);
  // The first record with that group id: the group's header when it has one.
  int FindByGroupId(int groupId, CContact* out);
  // 1 when some record's own-network user name equals the text.
  int ContainsUserName(const CString& userName);

  // Sorted insert. A contact that lands right before a record with the same
  // id replaces that record.
  void Insert(CContact contact);
  // The same as inserting each record in turn, for a whole batch (the
  // contact list download): the records are placed, sorted once and laid
  // into the store in order, so n records cost one sort rather than n
  // searches. A batch in which a record could replace another (an id that
  // is already there or comes twice, a second header of a group) is
  // inserted one by one instead.
  void InsertMany(std::vector<CContact> records);
  // Erase the first record with the id (id 0: the first group header).
  int RemoveById(int id);
  // Erase the first record with the group id (the header). Contacts that
  // were behind a removed header move to the end, among the headerless ones.
  int RemoveGroup(int groupId);
  // Takes the contact out and inserts it again with the new group id; -1 as
  // either id does nothing.
  void MoveToGroup(int id, int newGroupId);
  // Presences in the order own, MSN, Yahoo!, AIM, Google Talk; 0 leaves a
  // presence as it is. 1 when the shown presence changed.
  int UpdatePresence(int id, int presence, int msnPresence, int yahooPresence, int aimPresence, int gtalkPresence);
  // Identities in the order display name, own user, mobile, MSN, Yahoo!,
  // Google Talk, AIM. A gateway identity that is now empty goes offline.
  void UpdateIdentities(int id, const CString& displayName, const CString& userName, const CString& mobileNumber,
                        const CString& msnId, const CString& yahooId, const CString& gtalkId, const CString& aimId);
  // A gateway session ended (network 2, 3, 4 or 6): every contact with an
  // identity there goes offline on it and moves to its new place; contacts
  // whose only identity was there are erased.
  void RemoveNetwork(int network);
  // Renames the group's header and sorts it and its contacts again.
  void RenameGroup(int groupId, const CString& name);
  // Empties the store, for a new session (another login or account).
  void Clear();

  static int GetPrimaryNetwork(CContact contact) { return PrimaryNetworkOf(contact); }

 private:
  // A record's place in the display order.
  struct Position {
    int section = 0;               // 0 groups, 1 headerless contacts at the end
    std::u16string headerName;     // folded name of the header it belongs to
    std::int64_t headerOrder = 0;  // that header's tie-break (newest first)
    int part = 0;                  // 0 the header, 1 online, 2 offline contacts
    std::u16string name;           // folded display name
    std::int64_t order = 0;        // tie-break: newest first; arrival order at the end
    auto operator<=>(const Position&) const = default;
  };
  using Records = std::map<Position, CContact>;
  using Iter = Records::iterator;
  struct ByPosition {
    bool operator()(const Iter& a, const Iter& b) const { return a->first < b->first; }
  };
  using IterSet = std::set<Iter, ByPosition>;

  Iter Place(CContact contact);  // the sorted insert, without the replace rule
  Position PositionOf(const CContact& contact, std::int64_t seq, const Position* header) const;
  void Erase(Iter it);      // erase one record (a header's contacts move to the end)
  void EraseOnly(Iter it);  // erase one record and its index entries
  void Index(Iter it, bool ascending = false);
  void Unindex(Iter it);
  Iter FirstById(int id);
  Iter FirstHeaderOf(int groupId);
  void Changed() { flatValid_ = false; }

  std::recursive_mutex m_lock;
  Records records_;
  std::unordered_map<int, IterSet> byId_;
  std::unordered_map<int, IterSet> byGroupId_;
  std::unordered_map<int, IterSet> headersByGroupId_;
  std::unordered_map<std::u16string, int> userNames_;
  std::int64_t sequence_ = 0;
  std::vector<Iter> flat_;
  bool flatValid_ = true;
};
