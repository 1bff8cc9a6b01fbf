#include "store/contact_store.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

namespace {

// The key names are compared by: the text folded as CompareNoCase folds it,
// up to its first terminator.
std::u16string Folded(const CString& text) {
  std::u16string out;
  out.reserve(static_cast<std::size_t>(text.GetLength()));
  for (char16_t c : text.view()) {
    if (c == u'\0') break;
    out += FoldCase(c);
  }
  return out;
}

bool IsGatewayNetwork(int network) {
  return network == NET_MSN || network == NET_AIM || network == NET_YAHOO || network == NET_GTALK;
}

// True when the contact has no identity besides the one on `network`.
bool OnlyIdentityIsOn(const CContact& c, int network) {
  if (!c.m_userName.IsEmpty() || !c.m_mobileNumber.IsEmpty()) return false;
  for (int other : {NET_MSN, NET_AIM, NET_YAHOO, NET_GTALK}) {
    if (other != network && !c.IdentityOn(other).IsEmpty()) return false;
  }
  return true;
}

}  // namespace

int CContactStore::GetCount() {
  std::lock_guard lock(m_lock);
  return static_cast<int>(records_.size());
}

int CContactStore::GetAt(int index, CContact* out) {
  std::lock_guard lock(m_lock);
  if (!out || index < 0 || index >= static_cast<int>(records_.size())) return 0;
  if (!flatValid_) {
    flat_.clear();
    flat_.reserve(records_.size());
    for (Iter it = records_.begin(); it != records_.end(); ++it) flat_.push_back(it);
    flatValid_ = true;
  }
  *out = flat_[static_cast<std::size_t>(index)]->second;
  return 1;
}

int CContactStore::FindById(int id, CContact* out) {
  std::lock_guard lock(m_lock);
  Iter it = FirstById(id);
  if (!out || it == records_.end()) return 0;
  *out = it->second;
  return 1;
}

int CContactStore::FindByGroupId(int groupId, CContact* out) {
  std::lock_guard lock(m_lock);
  auto found = byGroupId_.find(groupId);
  if (!out || found == byGroupId_.end()) return 0;
  *out = (*found->second.begin())->second;
  return 1;
}

int CContactStore::ContainsUserName(const CString& userName) {
  std::lock_guard lock(m_lock);
  return userNames_.contains(userName.str()) ? 1 : 0;
}

void CContactStore::Insert(CContact contact) {
  std::lock_guard lock(m_lock);
  Iter it = Place(std::move(contact));
  if (it->second.IsGroupHeader() || it->first.section != 0) return;
  // The record the new one landed before: the same contact again is replaced.
  Iter next = std::next(it);
  if (next != records_.end() && !next->second.IsGroupHeader() && next->second.m_id == it->second.m_id) Erase(next);
}

void CContactStore::InsertMany(std::vector<CContact> records) {
  std::lock_guard lock(m_lock);
  // Without a possible replacement, inserting one by one gives every record
  // the place its position key says, so sorting the keys once is the same.
  std::unordered_set<int> ids;
  std::unordered_map<int, std::size_t> batchHeaders;  // group id -> index in `placed`
  ids.reserve(records.size());
  for (const CContact& c : records) {
    const bool clash = c.IsGroupHeader() ? headersByGroupId_.contains(c.m_groupId) || batchHeaders.contains(c.m_groupId)
                                         : byId_.contains(c.m_id) || !ids.insert(c.m_id).second;
    if (clash) {
      for (CContact& record : records) Insert(std::move(record));
      return;
    }
    if (c.IsGroupHeader()) batchHeaders.emplace(c.m_groupId, 0);
  }
  batchHeaders.clear();

  std::vector<std::pair<Position, CContact>> placed;
  placed.reserve(records.size());
  for (CContact& c : records) {
    const Position* header = nullptr;
    if (!c.IsGroupHeader()) {
      if (auto found = batchHeaders.find(c.m_groupId); found != batchHeaders.end()) {
        header = &placed[found->second].first;
      } else if (Iter stored = FirstHeaderOf(c.m_groupId); stored != records_.end()) {
        header = &stored->first;
      }
    }
    Position pos = PositionOf(c, ++sequence_, header);
    if (c.IsGroupHeader()) batchHeaders.emplace(c.m_groupId, placed.size());
    placed.emplace_back(std::move(pos), std::move(c));
  }
  // Sort the places, not the records: only indexes move.
  std::vector<std::uint32_t> order(placed.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
  std::sort(order.begin(), order.end(),
            [&placed](std::uint32_t a, std::uint32_t b) { return placed[a].first < placed[b].first; });
  byId_.reserve(byId_.size() + placed.size());
  userNames_.reserve(userNames_.size() + placed.size());
  Iter hint = records_.end();
  const bool wasEmpty = records_.empty();
  for (std::uint32_t i : order) {
    Iter it = records_.emplace_hint(hint, std::move(placed[i].first), std::move(placed[i].second));
    Index(it, wasEmpty);
    hint = std::next(it);
  }
  Changed();
}

int CContactStore::RemoveById(int id) {
  std::lock_guard lock(m_lock);
  Iter it = FirstById(id);
  if (it == records_.end()) return 0;
  Erase(it);
  return 1;
}

int CContactStore::RemoveGroup(int groupId) {
  std::lock_guard lock(m_lock);
  auto found = byGroupId_.find(groupId);
  if (found == byGroupId_.end()) return 0;
  Erase(*found->second.begin());
  return 1;
}

void CContactStore::MoveToGroup(int id, int newGroupId) {
  std::lock_guard lock(m_lock);
  if (id == -1 || newGroupId == -1) return;
  Iter it = FirstById(id);
  if (it == records_.end() || it->second.IsGroupHeader()) return;
  CContact contact = it->second;
  contact.m_groupId = newGroupId;
  Erase(it);
  Insert(std::move(contact));
}

int CContactStore::UpdatePresence(int id, int presence, int msnPresence, int yahooPresence, int aimPresence,
                                  int gtalkPresence) {
  std::lock_guard lock(m_lock);
  if (id == -1) return 0;
  Iter it = FirstById(id);
  // A header carries no presence; an id 0 from the gateway must not move one.
  if (it == records_.end() || it->second.IsGroupHeader()) return 0;
  CContact contact = it->second;
  const int before = contact.m_shownPresence;
  const std::pair<int, int> given[] = {{NET_OWN, presence},
                                       {NET_MSN, msnPresence},
                                       {NET_YAHOO, yahooPresence},
                                       {NET_AIM, aimPresence},
                                       {NET_GTALK, gtalkPresence}};
  for (auto [network, value] : given) {
    if (value != PRESENCE_UNCHANGED) contact.SetPresenceOn(network, value);
  }
  contact.RecomputePrimary();
  const int changed = contact.m_shownPresence != before ? 1 : 0;
  Erase(it);
  Insert(std::move(contact));
  return changed;
}

void CContactStore::UpdateIdentities(int id, const CString& displayName, const CString& userName,
                                     const CString& mobileNumber, const CString& msnId, const CString& yahooId,
                                     const CString& gtalkId, const CString& aimId) {
  std::lock_guard lock(m_lock);
  if (id == -1) return;
  Iter it = FirstById(id);
  if (it == records_.end() || it->second.IsGroupHeader()) return;
  CContact contact = it->second;
  contact.m_displayName = displayName;
  contact.m_userName = userName;
  contact.m_mobileNumber = mobileNumber;
  contact.m_msnId = msnId;
  contact.m_yahooId = yahooId;
  contact.m_gtalkId = gtalkId;
  contact.m_aimId = aimId;
  for (int network : {NET_MSN, NET_YAHOO, NET_GTALK, NET_AIM}) {
    if (contact.IdentityOn(network).IsEmpty()) contact.SetPresenceOn(network, PRESENCE_OFFLINE);
  }
  contact.RecomputePrimary();
  Erase(it);
  Insert(std::move(contact));
}

void CContactStore::RemoveNetwork(int network) {
  std::lock_guard lock(m_lock);
  if (!IsGatewayNetwork(network)) return;
  std::vector<Iter> gone;
  std::vector<Iter> moved;
  for (Iter it = records_.begin(); it != records_.end(); ++it) {
    CContact& c = it->second;
    if (c.IsGroupHeader() || c.IdentityOn(network).IsEmpty()) continue;
    if (OnlyIdentityIsOn(c, network)) {
      gone.push_back(it);
      continue;
    }
    if (c.PresenceOn(network) == PRESENCE_OFFLINE) continue;
    const bool wasOnline = c.IsOnline();
    c.SetPresenceOn(network, PRESENCE_OFFLINE);
    c.RecomputePrimary();
    // Only going offline changes a record's place; the rest is updated where
    // it stands.
    if (c.IsOnline() != wasOnline) moved.push_back(it);
  }
  for (Iter it : gone) EraseOnly(it);
  for (Iter it : moved) {
    CContact contact = it->second;
    EraseOnly(it);
    Insert(std::move(contact));
  }
  Changed();
}

void CContactStore::RenameGroup(int groupId, const CString& name) {
  std::lock_guard lock(m_lock);
  // An empty name would turn the header into a contact.
  if (groupId == -1 || name.IsEmpty()) return;
  Iter header = FirstHeaderOf(groupId);
  if (header == records_.end()) return;
  std::vector<CContact> run;
  Iter it = std::next(header);
  while (it != records_.end() && it->first.section == 0 && it->first.part != 0 &&
         it->first.headerOrder == header->first.headerOrder) {
    run.push_back(it->second);
    Iter next = std::next(it);
    EraseOnly(it);
    it = next;
  }
  CContact renamed = header->second;
  renamed.m_groupName = name;
  EraseOnly(header);
  Insert(std::move(renamed));
  for (CContact& contact : run) Insert(std::move(contact));
}

void CContactStore::Clear() {
  std::lock_guard lock(m_lock);
  records_.clear();
  byId_.clear();
  byGroupId_.clear();
  headersByGroupId_.clear();
  userNames_.clear();
  flat_.clear();
  flatValid_ = true;
}

CContactStore::Position CContactStore::PositionOf(const CContact& contact, std::int64_t seq,
                                                  const Position* header) const {
  Position pos;
  if (contact.IsGroupHeader()) {
    pos.headerName = Folded(contact.m_groupName);
    pos.headerOrder = -seq;
  } else if (header) {
    pos.headerName = header->headerName;
    pos.headerOrder = header->headerOrder;
    pos.part = contact.IsOnline() ? 1 : 2;
    pos.name = Folded(contact.m_displayName);
    pos.order = -seq;
  } else {
    pos.section = 1;
    pos.order = seq;
  }
  return pos;
}

CContactStore::Iter CContactStore::Place(CContact contact) {
  const std::int64_t seq = ++sequence_;
  const Position* header = nullptr;
  if (!contact.IsGroupHeader()) {
    if (Iter found = FirstHeaderOf(contact.m_groupId); found != records_.end()) header = &found->first;
  }
  Position pos = PositionOf(contact, seq, header);
  Iter it = records_.emplace(std::move(pos), std::move(contact)).first;
  Index(it);
  Changed();
  return it;
}

void CContactStore::Erase(Iter it) {
  if (!it->second.IsGroupHeader() || it->first.section != 0) {
    EraseOnly(it);
    return;
  }
  // The header's contacts find their place again without it.
  std::vector<CContact> run;
  Iter next = std::next(it);
  while (next != records_.end() && next->first.section == 0 && next->first.part != 0 &&
         next->first.headerOrder == it->first.headerOrder) {
    run.push_back(next->second);
    Iter after = std::next(next);
    EraseOnly(next);
    next = after;
  }
  EraseOnly(it);
  for (CContact& contact : run) Place(std::move(contact));
}

void CContactStore::EraseOnly(Iter it) {
  Unindex(it);
  records_.erase(it);
  Changed();
}

void CContactStore::Index(Iter it, bool ascending) {
  const CContact& c = it->second;
  // Records that come in display order (a bulk load into an empty store)
  // go at the end of each index set: no search.
  auto add = [&](IterSet& set) {
    if (ascending)
      set.emplace_hint(set.end(), it);
    else
      set.insert(it);
  };
  add(byId_[c.m_id]);
  add(byGroupId_[c.m_groupId]);
  if (c.IsGroupHeader()) add(headersByGroupId_[c.m_groupId]);
  ++userNames_[c.m_userName.str()];
}

void CContactStore::Unindex(Iter it) {
  const CContact& c = it->second;
  auto drop = [&](std::unordered_map<int, IterSet>& index, int key) {
    auto found = index.find(key);
    if (found == index.end()) return;
    found->second.erase(it);
    if (found->second.empty()) index.erase(found);
  };
  drop(byId_, c.m_id);
  drop(byGroupId_, c.m_groupId);
  if (c.IsGroupHeader()) drop(headersByGroupId_, c.m_groupId);
  auto name = userNames_.find(c.m_userName.str());
  if (name != userNames_.end() && --name->second == 0) userNames_.erase(name);
}

CContactStore::Iter CContactStore::FirstById(int id) {
  auto found = byId_.find(id);
  return found == byId_.end() ? records_.end() : *found->second.begin();
}

CContactStore::Iter CContactStore::FirstHeaderOf(int groupId) {
  auto found = headersByGroupId_.find(groupId);
  return found == headersByGroupId_.end() ? records_.end() : *found->second.begin();
}
