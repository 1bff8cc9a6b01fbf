/*
 * Contacts and group headers live in slots, and order_ lists the slots sorted by a Key made from
 * the header name, online state, display name and a sequence number. An insert runs through KeyOf,
 * NewSlot, PositionOf and Index; a removal takes the slot out of order_, then Unindex, then
 * FreeSlot. A change that can affect the key copies the record out, erases it and inserts the copy
 * again. Texts and folded names are appended to two shared buffers, and FreeSlot compacts them
 * once dead characters outweigh live ones. Public methods call one another with the lock held, so
 * the mutex has to be recursive.
 */
#include "store/contact_store.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace {

// Folded names and texts shorter than this are never worth compacting for.
constexpr std::size_t kCompactFloor = 4096;

bool IsGatewayNetwork(int network) {
  return network == NET_MSN || network == NET_AIM || network == NET_YAHOO || network == NET_GTALK;
}

// True when the contact has no identity besides the one on `network`.
bool OnlyIdentityIsOn(const CContact& c, int network) {
  // A mobile number counts as an identity here, so a contact with a phone number stays in the list
  // when its last gateway goes.
  if (!c.m_userName.IsEmpty() || !c.m_mobileNumber.IsEmpty()) return false;
  for (int other : {NET_MSN, NET_AIM, NET_YAHOO, NET_GTALK}) {
    if (other != network && !c.IdentityOn(other).IsEmpty()) return false;
  }
  return true;
}

}  // namespace

int CContactStore::GetCount() {
  std::lock_guard lock(m_lock);
  return static_cast<int>(order_.size());
}

int CContactStore::GetAt(int index, CContact* out) {
  std::lock_guard lock(m_lock);
  if (!out || index < 0 || index >= static_cast<int>(order_.size())) return 0;
  *out = ContactAt(order_[static_cast<std::size_t>(index)]);
  return 1;
}

int CContactStore::FindById(int id, CContact* out) {
  std::lock_guard lock(m_lock);
  const SlotIndex slot = FirstById(id);
  if (!out || slot == kNone) return 0;
  *out = ContactAt(slot);
  return 1;
}

int CContactStore::FindByGroupId(int groupId, CContact* out) {
  std::lock_guard lock(m_lock);
  const SlotIndex slot = FirstOfGroup(groupId);
  if (!out || slot == kNone) return 0;
  *out = ContactAt(slot);
  return 1;
}

int CContactStore::ContainsUserName(const CString& userName) {
  std::lock_guard lock(m_lock);
  // Asked rarely (a menu opening), so a walk beats keeping a hash of names.
  const std::u16string_view wanted = userName.view();
  // The match is exact, so case counts, and headers are compared along with the contacts.
  for (SlotIndex slot : order_) {
    if (TextAt(slot, kUserName) == wanted) return 1;
  }
  return 0;
}

void CContactStore::Insert(CContact contact) {
  std::lock_guard lock(m_lock);
  const std::size_t position = Place(std::move(contact));
  const SlotIndex slot = order_[position];
  // The new record has the highest sequence number, which puts it first among equal display names
  // in its part, so an older copy under that name is the very next record. A headerless contact
  // lands last instead, with nothing behind it to replace.
  if (IsHeaderAt(slot) || keys_[slot].section != 0) return;
  // The record the new one landed before: the same contact again is replaced.
  if (position + 1 >= order_.size()) return;
  const SlotIndex next = order_[position + 1];
  if (!IsHeaderAt(next) && records_[next].id == records_[slot].id) Erase(position + 1);
}

void CContactStore::InsertMany(std::vector<CContact> records) {
  std::lock_guard lock(m_lock);
  // Without a possible replacement, inserting one by one gives every record
  // the place its key says, so sorting the keys once is the same.
  std::unordered_set<int> ids;
  std::unordered_set<int> batchHeaders;
  ids.reserve(records.size());
  std::size_t nameChars = 0;
  std::size_t textChars = 0;
  for (const CContact& c : records) {
    const bool header = c.IsGroupHeader();
    const bool clash = header ? headersByGroupId_.contains(c.m_groupId) || !batchHeaders.insert(c.m_groupId).second
                              : byId_.contains(c.m_id) || !ids.insert(c.m_id).second;
    // Nothing has been stored yet when a clash shows up, so the whole batch can still go in one by
    // one in its own order. Headers clash by group id and contacts by record id, the latter also
    // against the ids of headers in the store.
    if (clash) {
      for (CContact& record : records) Insert(std::move(record));
      return;
    }
    // This is an estimate on the high side: a contact that ends up without a header stores no
    // folded name.
    nameChars += static_cast<std::size_t>(header ? c.m_groupName.GetLength() : c.m_displayName.GetLength());
    for (const CString* text : {&c.m_displayName, &c.m_mobileNumber, &c.m_userName, &c.m_msnId, &c.m_yahooId,
                                &c.m_aimId, &c.m_gtalkId, &c.m_groupName}) {
      textChars += static_cast<std::size_t>(text->GetLength());
    }
  }

  // The list's download comes in many batches: the arrays and the id hash
  // grow by half again at least, so the batches of a long list do not copy
  // and rehash everything before them each time.
  const std::size_t total = order_.size() + records.size();
  const auto grow = [total](auto& v) {
    // With a capacity of 1000 and a total of 1100 this reserves 1500, so the next few batches fit
    // without another copy.
    if (v.capacity() < total) v.reserve(std::max(total, v.capacity() + v.capacity() / 2));
  };
  grow(records_);
  grow(keys_);
  grow(live_);
  names_.reserve(names_.size() + nameChars);
  texts_.reserve(texts_.size() + textChars);
  // Bucket count times maximum load factor is the number of entries the hash takes before it
  // rehashes.
  if (static_cast<float>(byId_.bucket_count()) * byId_.max_load_factor() < static_cast<float>(total)) {
    byId_.reserve(std::max(total, byId_.size() + byId_.size() / 2));
  }
  std::vector<SlotIndex> added;
  added.reserve(records.size());
  for (CContact& c : records) {
    // A header earlier in the batch is indexed already, so its contacts
    // find it as they would one by one.
    const SlotIndex header = c.IsGroupHeader() ? kNone : FirstHeaderOf(c.m_groupId);
    const Key key = KeyOf(c, ++sequence_, header);
    // The new slots are filled and indexed before order_ names them. FirstHeaderOf compares keys
    // and does not read order_, so it works in this half-built state, which the lock hides from
    // other threads.
    const SlotIndex slot = NewSlot(std::move(c), key);
    Index(slot);
    added.push_back(slot);
  }
  SortSlots(added);
  const auto less = [this](SlotIndex a, SlotIndex b) { return Less(keys_[a], keys_[b]); };
  if (order_.empty()) {
    order_ = std::move(added);
    return;
  }
  // Merged in place from the back, each new record's place found by binary
  // search and the records behind it moved as one block: a batch costs its
  // own searches and one pass of moves, not a comparison for every record
  // in the store. Of two equal keys the one already in the store stays
  // first, as std::merge does.
  grow(order_);
  // `from` ends the old records not yet placed and `to` ends the free space. Merging B and D into
  // A C E starts at 3 and 5: E moves to index 4 and D goes to 3, then C moves to 2 and B goes to
  // 1. Now from and to are both 1, and A is already where it belongs.
  auto from = static_cast<std::ptrdiff_t>(order_.size());
  auto to = static_cast<std::ptrdiff_t>(total);
  order_.resize(total);
  for (auto next = added.rbegin(); next != added.rend(); ++next) {
    const auto place = std::upper_bound(order_.begin(), order_.begin() + from, *next, less) - order_.begin();
    std::move_backward(order_.begin() + place, order_.begin() + from, order_.begin() + to);
    to -= from - place;
    from = place;
    order_[static_cast<std::size_t>(--to)] = *next;
  }
}

int CContactStore::RemoveById(int id) {
  std::lock_guard lock(m_lock);
  const SlotIndex slot = FirstById(id);
  if (slot == kNone) return 0;
  Erase(PositionOf(slot));
  return 1;
}

int CContactStore::RemoveGroup(int groupId) {
  std::lock_guard lock(m_lock);
  // For a group without a header this finds its first headerless contact, and that one record is
  // what gets erased.
  const SlotIndex slot = FirstOfGroup(groupId);
  if (slot == kNone) return 0;
  Erase(PositionOf(slot));
  return 1;
}

void CContactStore::MoveToGroup(int id, int newGroupId) {
  std::lock_guard lock(m_lock);
  if (id == -1 || newGroupId == -1) return;
  const SlotIndex slot = FirstById(id);
  if (slot == kNone || IsHeaderAt(slot)) return;
  // The copy has to be taken before Erase, which clears the slot and may hand it to the next
  // insert. If the new group has no header, the contact lands at the end of the list.
  CContact contact = ContactAt(slot);
  contact.m_groupId = newGroupId;
  Erase(PositionOf(slot));
  Insert(std::move(contact));
}

int CContactStore::UpdatePresence(int id, int presence, int msnPresence, int yahooPresence, int aimPresence,
                                  int gtalkPresence) {
  std::lock_guard lock(m_lock);
  if (id == -1) return 0;
  const SlotIndex slot = FirstById(id);
  // A header carries no presence; an id 0 from the gateway must not move one.
  if (slot == kNone || IsHeaderAt(slot)) return 0;
  CContact contact = ContactAt(slot);
  const int before = contact.m_shownPresence;
  const std::pair<int, int> given[] = {{NET_OWN, presence},
                                       {NET_MSN, msnPresence},
                                       {NET_YAHOO, yahooPresence},
                                       {NET_AIM, aimPresence},
                                       {NET_GTALK, gtalkPresence}};
  for (auto [network, value] : given) {
    if (value != PRESENCE_UNCHANGED) contact.SetPresenceOn(network, value);
  }
  // The primary network is worked out once, after the given presences are in, so it does not
  // depend on the order in which they are set.
  contact.RecomputePrimary();
  const int changed = contact.m_shownPresence != before ? 1 : 0;
  // The record is placed again even when its shown presence stays the same, and it gets a new
  // sequence number. So it comes first among equal names in its part, a headerless contact moves
  // to the very end, and one whose group has gained a header since then goes behind it.
  Erase(PositionOf(slot));
  Insert(std::move(contact));
  return changed;
}

void CContactStore::UpdateIdentities(int id, const CString& displayName, const CString& userName,
                                     const CString& mobileNumber, const CString& msnId, const CString& yahooId,
                                     const CString& gtalkId, const CString& aimId) {
  std::lock_guard lock(m_lock);
  if (id == -1) return;
  const SlotIndex slot = FirstById(id);
  if (slot == kNone || IsHeaderAt(slot)) return;
  CContact contact = ContactAt(slot);
  contact.m_displayName = displayName;
  contact.m_userName = userName;
  contact.m_mobileNumber = mobileNumber;
  contact.m_msnId = msnId;
  contact.m_yahooId = yahooId;
  contact.m_gtalkId = gtalkId;
  contact.m_aimId = aimId;
  // A gateway identity that is still given keeps its presence, even if its text changed. The own
  // network is not in this list, so m_presence stays as it was.
  for (int network : {NET_MSN, NET_YAHOO, NET_GTALK, NET_AIM}) {
    if (contact.IdentityOn(network).IsEmpty()) contact.SetPresenceOn(network, PRESENCE_OFFLINE);
  }
  contact.RecomputePrimary();
  Erase(PositionOf(slot));
  Insert(std::move(contact));
}

void CContactStore::RemoveNetwork(int network) {
  std::lock_guard lock(m_lock);
  if (!IsGatewayNetwork(network)) return;
  // The last branch stands for Google Talk only because the check above has turned away the codes
  // that are not gateways.
  const Text identity = network == NET_MSN     ? kMsnId
                        : network == NET_YAHOO ? kYahooId
                        : network == NET_AIM   ? kAimId
                                               : kGtalkId;
  // One flag for each slot, so that order_ can be cleaned in a single pass below rather than by
  // one search and shift per contact.
  std::vector<std::uint8_t> leaving(records_.size(), 0);
  std::vector<SlotIndex> left;
  std::vector<CContact> moved;
  for (SlotIndex slot : order_) {
    // The stored length answers this without building a CContact, which would copy the record's
    // texts.
    if (IsHeaderAt(slot) || records_[slot].lengths[identity] == 0) continue;
    CContact c = ContactAt(slot);
    if (OnlyIdentityIsOn(c, network)) {
      leaving[slot] = 1;
      left.push_back(slot);
      continue;
    }
    if (c.PresenceOn(network) == PRESENCE_OFFLINE) continue;
    const bool wasOnline = c.IsOnline();
    c.SetPresenceOn(network, PRESENCE_OFFLINE);
    c.RecomputePrimary();
    // This writes the record but not its key. That is enough while the contact stays online or
    // stays offline, since the key's part is the one thing in it that depends on presence.
    SetPresencesAt(slot, c);
    // Only going offline changes a record's place; the rest is updated where
    // it stands.
    if (c.IsOnline() != wasOnline) {
      leaving[slot] = 1;
      left.push_back(slot);
      moved.push_back(c);
    }
  }
  if (left.empty()) return;
  // The slots must be out of order_ before they are freed: FreeSlot resets their keys, and the
  // binary searches in the inserts below need order_ sorted by valid keys.
  std::erase_if(order_, [&leaving](SlotIndex slot) { return leaving[slot] != 0; });
  for (SlotIndex slot : left) {
    // Unindex reads the id from the record, so it has to run before FreeSlot clears it.
    Unindex(slot);
    FreeSlot(slot);
  }
  for (CContact& contact : moved) Insert(std::move(contact));
}

void CContactStore::RenameGroup(int groupId, const CString& name) {
  std::lock_guard lock(m_lock);
  // An empty name would turn the header into a contact.
  if (groupId == -1 || name.IsEmpty()) return;
  const SlotIndex header = FirstHeaderOf(groupId);
  if (header == kNone) return;
  // Copied first, because TakeHeaderRun frees the header's slot and gives back only its contacts.
  CContact renamed = ContactAt(header);
  renamed.m_groupName = name;
  std::vector<CContact> run = TakeHeaderRun(PositionOf(header));
  // The header goes in before its contacts; otherwise they would find no header and be placed
  // among the headerless ones.
  Insert(std::move(renamed));
  for (CContact& contact : run) Insert(std::move(contact));
}

bool CContactStore::ApplyGroup(const CContact& header) {
  std::lock_guard lock(m_lock);
  if (!header.IsGroupHeader()) return false;
  if (FirstHeaderOf(header.m_groupId) != kNone) {
    RenameGroup(header.m_groupId, header.m_groupName);
    return false;
  }
  // Contacts of this group that already stand among the headerless ones keep their place. They
  // move behind the new header when something inserts them again, such as a presence update.
  Insert(header);
  return true;
}

void CContactStore::ApplyGroups(std::vector<CContact> headers) {
  std::lock_guard lock(m_lock);
  std::vector<CContact> fresh;
  std::unordered_map<int, std::size_t> freshByGroup;
  for (CContact& header : headers) {
    if (!header.IsGroupHeader()) continue;
    // The batch is looked at first because its new headers are not in the store yet. Two records
    // for group 5, named A and then B, leave one entry in `fresh`, named B.
    if (const auto seen = freshByGroup.find(header.m_groupId); seen != freshByGroup.end()) {
      // Seen earlier in this batch: renamed before it goes in.
      fresh[seen->second].m_groupName = header.m_groupName;
    } else if (FirstHeaderOf(header.m_groupId) != kNone) {
      RenameGroup(header.m_groupId, header.m_groupName);
    } else {
      // The current size is the index the header gets from the push_back that follows.
      freshByGroup.emplace(header.m_groupId, fresh.size());
      fresh.push_back(std::move(header));
    }
  }
  // These headers have distinct group ids that are not in the store, so InsertMany finds no clash
  // and takes its one-sort path.
  if (!fresh.empty()) InsertMany(std::move(fresh));
}

void CContactStore::Clear() {
  // The owned counts must go to zero together with their buffers, or the compaction test in
  // FreeSlot would be off. sequence_ runs on, which does no harm because only the relation between
  // two sequence numbers matters.
  std::lock_guard lock(m_lock);
  records_.clear();
  keys_.clear();
  live_.clear();
  freeSlots_.clear();
  order_.clear();
  names_.clear();
  ownedNameChars_ = 0;
  texts_.clear();
  ownedTextChars_ = 0;
  byId_.clear();
  headersByGroupId_.clear();
}

// ---- Keys and slots -------------------------------------------------------------------------------

std::u16string_view CContactStore::NameAt(std::uint32_t offset, std::uint32_t length) const {
  return std::u16string_view(names_).substr(offset, length);
}

bool CContactStore::Less(const Key& a, const Key& b) const {
  if (a.section != b.section) return a.section < b.section;
  // Equal offset and length mean the same text. Contacts share their header's span, so comparisons
  // within one group skip the name here.
  if (a.headerName != b.headerName || a.headerNameLength != b.headerNameLength) {
    const int c = NameAt(a.headerName, a.headerNameLength).compare(NameAt(b.headerName, b.headerNameLength));
    if (c != 0) return c < 0;
  }
  // Two headers may have the same folded name. Their differing headerOrder keeps each one's
  // contacts behind it instead of mixing the two groups.
  if (a.headerOrder != b.headerOrder) return a.headerOrder < b.headerOrder;
  // The part is compared before the display name, so an online Zoe comes before an offline Ann.
  if (a.part != b.part) return a.part < b.part;
  if (a.name != b.name || a.nameLength != b.nameLength) {
    const int c = NameAt(a.name, a.nameLength).compare(NameAt(b.name, b.nameLength));
    if (c != 0) return c < 0;
  }
  return a.order < b.order;
}

namespace {

// A bulk load sorts these rather than slot numbers: what decides nearly every
// comparison sits in the entry itself, so the sort walks one array instead of
// reaching into the keys and the names for each comparison (which, past the
// processor's caches, cost more than the comparisons themselves).
struct SortEntry {
  std::uint64_t group;   // the header's rank among the batch's headers, then the part; last: headerless
  std::uint64_t prefix;  // the first four characters of the folded name, zero-padded
  std::int64_t order;
  std::uint32_t slot;
};

std::uint64_t NamePrefix(std::u16string_view name) {
  std::uint64_t prefix = 0;
  // The first character ends up in the highest 16 bits, so comparing the numbers compares the
  // names. "AB" gives 0x0041004200000000, which is below "ABA" with 0x0041004200410000.
  for (std::size_t i = 0; i < 4; ++i) prefix = (prefix << 16) | (i < name.size() ? name[i] : 0u);
  return prefix;
}

}  // namespace

void CContactStore::SortSlots(std::vector<SlotIndex>& slots) const {
  // The same order as Less. Within the groups' section a record belongs to
  // one header (its own, or its group's), whose name and tie-break it
  // carries: ranking the headers once by those puts every record's header
  // part into one number. Names that share their first four characters
  // (folded names hold no terminator, so a shorter name's padding sorts
  // first, as it should) are compared whole.
  std::vector<std::int64_t> headers;
  for (SlotIndex slot : slots) {
    // headerOrder comes from a sequence number used once, so it identifies a header even where two
    // share a name.
    if (keys_[slot].section == 0) headers.push_back(keys_[slot].headerOrder);
  }
  std::sort(headers.begin(), headers.end());
  headers.erase(std::unique(headers.begin(), headers.end()), headers.end());
  // Each header's key, found from any record of it.
  std::vector<Key> headerKeys(headers.size());
  for (SlotIndex slot : slots) {
    const Key& key = keys_[slot];
    if (key.section != 0) continue;
    const auto at = std::lower_bound(headers.begin(), headers.end(), key.headerOrder) - headers.begin();
    Key& header = headerKeys[static_cast<std::size_t>(at)];
    header.headerOrder = key.headerOrder;
    header.headerName = key.headerName;
    header.headerNameLength = key.headerNameLength;
  }
  std::vector<std::uint32_t> byName(headers.size());
  for (std::uint32_t i = 0; i < byName.size(); ++i) byName[i] = i;
  std::sort(byName.begin(), byName.end(),
            [&](std::uint32_t a, std::uint32_t b) { return Less(headerKeys[a], headerKeys[b]); });
  // Turns the sorted list round, from place to header into header to place. If header 0 is "work"
  // and header 1 is "family", byName is 1, 0, so rank[1] is 0 and rank[0] is 1.
  std::vector<std::uint64_t> rank(headers.size());
  for (std::uint32_t r = 0; r < byName.size(); ++r) rank[byName[r]] = r;

  std::vector<SortEntry> entries;
  entries.reserve(slots.size());
  for (SlotIndex slot : slots) {
    const Key& key = keys_[slot];
    // A headerless contact keeps the highest group value and prefix 0, so it sorts behind the
    // groups and by its arrival order alone.
    SortEntry e{~std::uint64_t{0}, 0, key.order, slot};
    if (key.section == 0) {
      const auto at = std::lower_bound(headers.begin(), headers.end(), key.headerOrder) - headers.begin();
      // Parts run from 0 to 2, so a factor of 4 keeps the ranks apart: the header ranked 1 gets 4,
      // its online contacts 5 and its offline ones 6.
      e.group = rank[static_cast<std::size_t>(at)] * 4 + key.part;
      e.prefix = NamePrefix(NameAt(key.name, key.nameLength));
    }
    entries.push_back(e);
  }
  std::sort(entries.begin(), entries.end(), [this](const SortEntry& a, const SortEntry& b) {
    if (a.group != b.group) return a.group < b.group;
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    const Key& ka = keys_[a.slot];
    const Key& kb = keys_[b.slot];
    // If neither name is longer than four characters, equal prefixes already mean equal names.
    // "anna" and "annab" share a prefix, and the whole comparison puts the shorter one first.
    if (ka.nameLength > 4 || kb.nameLength > 4) {
      const int c = NameAt(ka.name, ka.nameLength).compare(NameAt(kb.name, kb.nameLength));
      if (c != 0) return c < 0;
    }
    return a.order < b.order;
  });
  for (std::size_t i = 0; i < entries.size(); ++i) slots[i] = entries[i].slot;
}

// The key must go into a slot afterwards: its folded characters are already in names_ and counted
// in ownedNameChars_, and FreeSlot is what takes them off again.
CContactStore::Key CContactStore::KeyOf(const CContact& contact, std::int64_t seq, SlotIndex header) {
  // Names are compared as CompareNoCase folds them, up to their first
  // terminator.
  const auto appendFolded = [this](const CString& text, std::uint32_t* offset, std::uint32_t* length) {
    *offset = static_cast<std::uint32_t>(names_.size());
    for (char16_t c : text.view()) {
      if (c == u'\0') break;
      names_ += FoldCase(c);
    }
    *length = static_cast<std::uint32_t>(names_.size() - *offset);
    ownedNameChars_ += *length;
  };
  Key key;
  if (contact.IsGroupHeader()) {
    appendFolded(contact.m_groupName, &key.headerName, &key.headerNameLength);
    // The sign puts the newest first: sequence numbers 7 and 9 become -7 and -9, and -9 sorts
    // before -7.
    key.headerOrder = -seq;
  } else if (header != kNone) {
    // The contact borrows the header's span without adding to the owned count. Its key therefore
    // depends on the header's, and a renamed header needs its contacts placed again.
    const Key& of = keys_[header];
    key.headerName = of.headerName;
    key.headerNameLength = of.headerNameLength;
    key.headerOrder = of.headerOrder;
    // The online state is fixed into the key here, so a contact that goes online or offline has to
    // get a new key.
    key.part = contact.IsOnline() ? 1 : 2;
    appendFolded(contact.m_displayName, &key.name, &key.nameLength);
    key.order = -seq;
  } else {
    key.section = 1;
    key.order = seq;
  }
  return key;
}

CContactStore::SlotIndex CContactStore::NewSlot(CContact contact, const Key& key) {
  Record record;
  record.id = contact.m_id;
  record.groupId = contact.m_groupId;
  // Taken before the texts are appended, so it marks where the first of them starts.
  record.text = static_cast<std::uint32_t>(texts_.size());
  const CString* texts[kTextCount] = {&contact.m_displayName, &contact.m_mobileNumber, &contact.m_userName,
                                      &contact.m_msnId,       &contact.m_yahooId,      &contact.m_aimId,
                                      &contact.m_gtalkId,     &contact.m_groupName};
  for (std::size_t i = 0; i < kTextCount; ++i) {
    texts_ += texts[i]->view();
    record.lengths[i] = static_cast<std::uint32_t>(texts[i]->GetLength());
  }
  ownedTextChars_ += record.TextChars();
  SlotIndex slot;
  // A freed slot may be reused at once, because the callers of FreeSlot have already removed it
  // from order_ and both indexes.
  if (!freeSlots_.empty()) {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
    records_[slot] = record;
    keys_[slot] = key;
    live_[slot] = 1;
  } else {
    records_.push_back(record);
    keys_.push_back(key);
    live_.push_back(1);
    slot = static_cast<SlotIndex>(records_.size() - 1);
  }
  SetPresencesAt(slot, contact);
  return slot;
}

void CContactStore::FreeSlot(SlotIndex slot) {
  const Key& key = keys_[slot];
  // A header owns its group name, a contact only its display name, and a headerless contact has
  // length 0 here. The lengths must be read before the key and record are reset.
  ownedNameChars_ -= IsHeaderAt(slot) ? key.headerNameLength : key.nameLength;
  ownedTextChars_ -= records_[slot].TextChars();
  records_[slot] = Record();
  keys_[slot] = Key();
  // Cleared before the compaction below, which copies live slots only.
  live_[slot] = 0;
  freeSlots_.push_back(slot);
  // With 10000 characters stored, 4900 owned leads to compaction and 5000 does not. Compaction
  // rewrites the offsets in live slots, so a view from NameAt or TextAt must not be held across
  // FreeSlot.
  if (names_.size() > kCompactFloor && names_.size() > 2 * ownedNameChars_) CompactNames();
  if (texts_.size() > kCompactFloor && texts_.size() > 2 * ownedTextChars_) CompactTexts();
}

std::size_t CContactStore::Record::TextChars() const {
  std::size_t chars = 0;
  for (std::uint32_t length : lengths) chars += length;
  return chars;
}

std::u16string_view CContactStore::TextAt(SlotIndex slot, Text which) const {
  const Record& record = records_[slot];
  std::size_t offset = record.text;
  // With text at 100 and lengths 5, 0 and 3, the user name is characters 105 to 107.
  for (std::size_t i = 0; i < static_cast<std::size_t>(which); ++i) offset += record.lengths[i];
  return std::u16string_view(texts_).substr(offset, record.lengths[which]);
}

CContact CContactStore::ContactAt(SlotIndex slot) const {
  const Record& record = records_[slot];
  CContact contact;
  contact.m_id = record.id;
  contact.m_groupId = record.groupId;
  // This order must match the Text enum and the array in NewSlot, since only the lengths tell one
  // text from the next.
  CString* texts[kTextCount] = {&contact.m_displayName, &contact.m_mobileNumber, &contact.m_userName,
                                &contact.m_msnId,       &contact.m_yahooId,      &contact.m_aimId,
                                &contact.m_gtalkId,     &contact.m_groupName};
  const std::u16string_view all(texts_);
  std::size_t offset = record.text;
  for (std::size_t i = 0; i < kTextCount; ++i) {
    if (record.lengths[i] != 0) *texts[i] = CString(all.substr(offset, record.lengths[i]));
    offset += record.lengths[i];
  }
  contact.m_presence = record.presence;
  contact.m_msnPresence = record.msnPresence;
  contact.m_yahooPresence = record.yahooPresence;
  contact.m_aimPresence = record.aimPresence;
  contact.m_gtalkPresence = record.gtalkPresence;
  contact.m_shownPresence = record.shownPresence;
  contact.m_primaryNetwork = record.primaryNetwork;
  return contact;
}

void CContactStore::SetPresencesAt(SlotIndex slot, const CContact& contact) {
  Record& record = records_[slot];
  record.presence = contact.m_presence;
  record.msnPresence = contact.m_msnPresence;
  record.yahooPresence = contact.m_yahooPresence;
  record.aimPresence = contact.m_aimPresence;
  record.gtalkPresence = contact.m_gtalkPresence;
  record.shownPresence = contact.m_shownPresence;
  record.primaryNetwork = contact.m_primaryNetwork;
}

void CContactStore::CompactTexts() {
  std::u16string fresh;
  fresh.reserve(ownedTextChars_);
  for (std::size_t slot = 0; slot < records_.size(); ++slot) {
    if (!live_[slot]) continue;
    Record& record = records_[slot];
    const std::size_t chars = record.TextChars();
    const std::uint32_t at = static_cast<std::uint32_t>(fresh.size());
    // A record's texts lie together, so they are copied as one block and only the start offset
    // changes; the lengths stay valid.
    fresh.append(texts_, record.text, chars);
    record.text = at;
  }
  texts_.swap(fresh);
}

void CContactStore::CompactNames() {
  std::u16string fresh;
  fresh.reserve(ownedNameChars_);
  const auto copy = [this, &fresh](std::uint32_t* offset, std::uint32_t length) {
    const auto from = NameAt(*offset, length);
    *offset = static_cast<std::uint32_t>(fresh.size());
    fresh += from;
  };
  // Headers first: their contacts share the header's name.
  std::unordered_map<std::uint32_t, std::uint32_t> moved;
  for (std::size_t slot = 0; slot < records_.size(); ++slot) {
    if (!live_[slot] || !records_[slot].IsGroupHeader()) continue;
    Key& key = keys_[slot];
    // Kept because copy overwrites the offset, while the contacts' keys still hold the old one and
    // are matched by it below.
    const std::uint32_t old = key.headerName;
    copy(&key.headerName, key.headerNameLength);
    moved[old] = key.headerName;
  }
  std::size_t owned = fresh.size();
  for (std::size_t slot = 0; slot < records_.size(); ++slot) {
    if (!live_[slot] || records_[slot].IsGroupHeader() || keys_[slot].section != 0) continue;
    Key& key = keys_[slot];
    if (auto found = moved.find(key.headerName); found != moved.end()) {
      key.headerName = found->second;
    } else {
      // Happens when TakeHeaderRun has freed a header while its contacts are still in their slots.
      // The name copied here stays out of `owned`, because freeing a contact takes off its display
      // name only.
      copy(&key.headerName, key.headerNameLength);
    }
    copy(&key.name, key.nameLength);
    owned += key.nameLength;
  }
  names_.swap(fresh);
  ownedNameChars_ = owned;
}

// Needs order_ sorted by the current keys. Sequence numbers make keys distinct, so this gives the
// exact position of a slot already in order_, and the place to insert one that is not there yet.
std::size_t CContactStore::PositionOf(SlotIndex slot) const {
  const Key& key = keys_[slot];
  const auto it = std::lower_bound(order_.begin(), order_.end(), slot,
                                   [this, &key](SlotIndex s, SlotIndex) { return Less(keys_[s], key); });
  return static_cast<std::size_t>(it - order_.begin());
}

std::size_t CContactStore::Place(CContact contact) {
  // A new number is drawn for every placement, so a record that is put back counts as the newest.
  const std::int64_t seq = ++sequence_;
  const SlotIndex header = contact.IsGroupHeader() ? kNone : FirstHeaderOf(contact.m_groupId);
  const Key key = KeyOf(contact, seq, header);
  const SlotIndex slot = NewSlot(std::move(contact), key);
  const std::size_t position = PositionOf(slot);
  order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(position), slot);
  Index(slot);
  return position;
}

void CContactStore::Erase(std::size_t position) {
  const SlotIndex slot = order_[position];
  // For a header the whole run has to be taken out, as its contacts' keys carry its name and
  // tie-break. They go back through Place in display order with rising sequence numbers, so they
  // keep that order if they end up headerless.
  if (!IsHeaderAt(slot) || keys_[slot].section != 0) {
    order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(position));
    Unindex(slot);
    FreeSlot(slot);
    return;
  }
  // The header's contacts find their place again without it.
  for (CContact& contact : TakeHeaderRun(position)) Place(std::move(contact));
}

std::vector<CContact> CContactStore::TakeHeaderRun(std::size_t position) {
  const std::int64_t headerOrder = keys_[order_[position]].headerOrder;
  std::size_t end = position + 1;
  while (end < order_.size()) {
    const Key& key = keys_[order_[end]];
    // The run ends at the headerless section, at the next header or at a contact of another
    // header.
    if (key.section != 0 || key.part == 0 || key.headerOrder != headerOrder) break;
    ++end;
  }
  const std::vector<SlotIndex> taken(order_.begin() + static_cast<std::ptrdiff_t>(position),
                                     order_.begin() + static_cast<std::ptrdiff_t>(end));
  // Taken out of order_ before the slots are freed, while the keys are still valid.
  order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(position),
               order_.begin() + static_cast<std::ptrdiff_t>(end));
  std::vector<CContact> run;
  run.reserve(taken.size() - 1);
  for (SlotIndex slot : taken) {
    Unindex(slot);
    // The contact is copied out before its slot is cleared. A compaction set off by an earlier
    // FreeSlot in this loop does not disturb it, since the offsets of live slots are rewritten.
    if (slot != taken.front()) run.push_back(ContactAt(slot));
    FreeSlot(slot);
  }
  return run;
}

// ---- Indexes ---------------------------------------------------------------------------------------------

void CContactStore::Index(SlotIndex slot) {
  const Record& r = records_[slot];
  // Headers are indexed by id as well, so FirstById can return one; the update methods check for
  // that.
  byId_.emplace(r.id, slot);
  if (r.IsGroupHeader()) headersByGroupId_.emplace(r.groupId, slot);
}

void CContactStore::Unindex(SlotIndex slot) {
  const auto drop = [slot](std::unordered_multimap<int, SlotIndex>& index, int key) {
    auto [first, last] = index.equal_range(key);
    for (; first != last; ++first) {
      // Several records may share an id or group id, so the entry is picked by its slot rather
      // than by erasing the key.
      if (first->second == slot) {
        index.erase(first);
        return;
      }
    }
  };
  const Record& r = records_[slot];
  drop(byId_, r.id);
  if (r.IsGroupHeader()) drop(headersByGroupId_, r.groupId);
}

CContactStore::SlotIndex CContactStore::FirstOfGroup(int groupId) const {
  // A group's contacts sit behind one of its headers, so its first header
  // comes before them; without a header they are among the headerless ones.
  const SlotIndex header = FirstHeaderOf(groupId);
  if (header != kNone) return header;
  // Groups sort before the headerless section, so its start is found by binary search and only
  // that section is walked for the group id.
  auto it = std::partition_point(order_.begin(), order_.end(), [this](SlotIndex s) { return keys_[s].section == 0; });
  it = std::find_if(it, order_.end(), [this, groupId](SlotIndex s) { return records_[s].groupId == groupId; });
  return it == order_.end() ? kNone : *it;
}

CContactStore::SlotIndex CContactStore::FirstOf(const std::unordered_multimap<int, SlotIndex>& index, int key) const {
  SlotIndex best = kNone;
  auto [first, last] = index.equal_range(key);
  for (; first != last; ++first) {
    // The hash gives equal ids in no useful order, so the keys decide which record is shown first.
    // This reads no position from order_, and an id without entries gives kNone.
    if (best == kNone || Less(keys_[first->second], keys_[best])) best = first->second;
  }
  return best;
}
