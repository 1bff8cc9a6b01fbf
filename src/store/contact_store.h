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
// Inside, the records sit in slots that do not move, with one vector of
// slot numbers in display order. A slot keeps a record's numbers only; its
// texts and the folded names sit in two buffers, so a record costs its
// characters and a few dozen bytes rather than eight strings of its own. A
// bulk load sorts once; a single insert or update finds its place by binary
// search and shifts only slot numbers. Ids and group headers are found
// through hashes of slot numbers.

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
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
  // Applies a group record from the gateway (its header): a group that has a
  // header is renamed, any other gets this header. A contact of the group
  // that came before its header is no header, so the group still gets one.
  // True when the header was inserted.
  bool ApplyGroup(const CContact& header);
  // The same for records in the order they came (the contact list
  // download): the new headers go in as one batch.
  void ApplyGroups(std::vector<CContact> headers);
  // Empties the store, for a new session (another login or account).
  void Clear();

  static int GetPrimaryNetwork(CContact contact) { return PrimaryNetworkOf(contact); }

 private:
  // A record's place in the display order. The names are spans of names_.
  struct Key {
    std::int64_t headerOrder = 0;  // the header's tie-break (newest first)
    std::int64_t order = 0;        // tie-break: newest first; arrival order at the end
    std::uint32_t headerName = 0;  // folded name of the header it belongs to
    std::uint32_t headerNameLength = 0;
    std::uint32_t name = 0;  // folded display name
    std::uint32_t nameLength = 0;
    std::uint8_t section = 0;  // 0 groups, 1 headerless contacts at the end
    std::uint8_t part = 0;     // 0 the header, 1 online, 2 offline contacts
  };
  using SlotIndex = std::uint32_t;
  static constexpr SlotIndex kNone = ~SlotIndex{0};

  // A record as a slot keeps it: its texts are spans of texts_, one after
  // the other from `text`, in the order of Text.
  enum Text : std::uint8_t {
    kDisplayName,
    kMobileNumber,
    kUserName,
    kMsnId,
    kYahooId,
    kAimId,
    kGtalkId,
    kGroupName,
    kTextCount
  };
  struct Record {
    int id = 0;
    int groupId = 0;
    int shownPresence = PRESENCE_OFFLINE;
    int primaryNetwork = NET_OWN;
    std::uint32_t text = 0;
    std::uint32_t lengths[kTextCount] = {};
    BYTE presence = PRESENCE_OFFLINE;
    BYTE msnPresence = PRESENCE_OFFLINE;
    BYTE yahooPresence = PRESENCE_OFFLINE;
    BYTE aimPresence = PRESENCE_OFFLINE;
    BYTE gtalkPresence = PRESENCE_OFFLINE;

    bool IsGroupHeader() const { return lengths[kGroupName] != 0; }
    std::size_t TextChars() const;
  };
  // The record in a slot, and a slot's record written back after a change
  // of presences only.
  CContact ContactAt(SlotIndex slot) const;
  void SetPresencesAt(SlotIndex slot, const CContact& contact);
  std::u16string_view TextAt(SlotIndex slot, Text which) const;
  bool IsHeaderAt(SlotIndex slot) const { return records_[slot].IsGroupHeader(); }
  void CompactTexts();

  bool Less(const Key& a, const Key& b) const;
  // Sorts a bulk load's slots into display order (see InsertMany).
  void SortSlots(std::vector<SlotIndex>& slots) const;
  std::u16string_view NameAt(std::uint32_t offset, std::uint32_t length) const;
  // The key of a record; `header` is the slot of its group's header or kNone.
  Key KeyOf(const CContact& contact, std::int64_t seq, SlotIndex header);
  SlotIndex NewSlot(CContact contact, const Key& key);
  void FreeSlot(SlotIndex slot);
  std::size_t PositionOf(SlotIndex slot) const;
  std::size_t Place(CContact contact);  // the sorted insert, without the replace rule
  void Erase(std::size_t position);     // erase one record (a header's contacts move to the end)
  // Takes the header at `position` and the contacts behind it out of the
  // order; the contacts are given back.
  std::vector<CContact> TakeHeaderRun(std::size_t position);
  void Index(SlotIndex slot);
  void Unindex(SlotIndex slot);
  SlotIndex FirstOf(const std::unordered_multimap<int, SlotIndex>& index, int key) const;
  SlotIndex FirstById(int id) const { return FirstOf(byId_, id); }
  SlotIndex FirstHeaderOf(int groupId) const { return FirstOf(headersByGroupId_, groupId); }
  // The first record of the group: its first header, else its first headerless contact.
  SlotIndex FirstOfGroup(int groupId) const;
  void CompactNames();

  std::recursive_mutex m_lock;
  // Per slot: the record, its key, whether it is in use.
  std::vector<Record> records_;
  std::vector<Key> keys_;
  std::vector<std::uint8_t> live_;
  std::vector<SlotIndex> freeSlots_;
  std::vector<SlotIndex> order_;  // slots in display order
  std::u16string names_;
  std::size_t ownedNameChars_ = 0;  // the part of names_ live records own
  std::u16string texts_;
  std::size_t ownedTextChars_ = 0;  // the part of texts_ live records own
  std::unordered_multimap<int, SlotIndex> byId_;
  std::unordered_multimap<int, SlotIndex> headersByGroupId_;
  std::int64_t sequence_ = 0;
};
