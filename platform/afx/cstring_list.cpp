/*
 * Stores the strings in a std::list whose nodes each keep an iterator to themselves. A POSITION is
 * a node's address, so the stored iterator leads back into the list in constant time for walking,
 * erasing and inserting. New nodes are made in Insert, which sets that iterator. A position passed
 * in must belong to a live node of this list, since nothing checks it.
 */
#include "afx/cstring_list.h"

POSITION CStringList::Insert(Nodes::iterator where, const CString& text) {
  auto it = items_.insert(where, Node{text, {}});
  // The iterator exists only once the node is in the list, so it is filled in afterwards.
  it->self = it;
  return ToPos(*it);
}

POSITION CStringList::AddHead(const CString& text) { return Insert(items_.begin(), text); }

POSITION CStringList::AddTail(const CString& text) { return Insert(items_.end(), text); }

CStringList& CStringList::operator=(const CStringList& other) {
  if (this != &other) {
    CStringList copy(other);
    // Swapping keeps every node where it is, so the self iterators stay right. Assigning items_
    // directly would copy iterators that lead into other.
    items_.swap(copy.items_);
  }
  return *this;
}

void CStringList::AddTail(const CStringList& other) {
  // Counted, so a list added to its own tail doubles once.
  auto it = other.items_.begin();
  for (std::size_t n = other.items_.size(); n > 0; --n, ++it) AddTail(it->value);
}

CString CStringList::RemoveHead() {
  // The list must not be empty; front() is undefined then.
  CString value = std::move(items_.front().value);
  items_.pop_front();
  return value;
}

CString CStringList::RemoveTail() {
  CString value = std::move(items_.back().value);
  items_.pop_back();
  return value;
}

POSITION CStringList::GetHeadPosition() const { return items_.empty() ? nullptr : ToPos(items_.front()); }

POSITION CStringList::GetTailPosition() const { return items_.empty() ? nullptr : ToPos(items_.back()); }

CString& CStringList::GetNext(POSITION& pos) {
  Node& node = FromPos(pos);
  auto next = std::next(node.self);
  pos = next == items_.end() ? nullptr : ToPos(*next);
  return node.value;
}

const CString& CStringList::GetNext(POSITION& pos) const { return const_cast<CStringList*>(this)->GetNext(pos); }

CString& CStringList::GetPrev(POSITION& pos) {
  Node& node = FromPos(pos);
  pos = node.self == items_.begin() ? nullptr : ToPos(*std::prev(node.self));
  return node.value;
}

CString& CStringList::GetAt(POSITION pos) { return FromPos(pos).value; }

const CString& CStringList::GetAt(POSITION pos) const { return FromPos(pos).value; }

void CStringList::RemoveAt(POSITION pos) { items_.erase(FromPos(pos).self); }

POSITION CStringList::InsertBefore(POSITION pos, const CString& text) {
  return Insert(pos ? FromPos(pos).self : items_.begin(), text);
}

POSITION CStringList::InsertAfter(POSITION pos, const CString& text) {
  return Insert(pos ? std::next(FromPos(pos).self) : items_.end(), text);
}

POSITION CStringList::Find(const CString& text, POSITION start) const {
  // Starts behind start, so passing the last hit back in finds the next one.
  auto it = start ? std::next(FromPos(start).self) : const_cast<Nodes&>(items_).begin();
  for (; it != items_.end(); ++it) {
    if (it->value == text) return ToPos(*it);
  }
  return nullptr;
}

POSITION CStringList::FindIndex(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  auto it = items_.begin();
  std::advance(it, index);
  return ToPos(*it);
}
