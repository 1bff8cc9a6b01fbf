/*
 * Keeps a tree as linked slots and flattens its visible part into rows on demand. Public calls
 * turn a handle into a slot through SlotOf, work on slot numbers, and turn the result back with
 * HandleOf. Insert and Delete change the sibling chains through Link and Unlink, while NewSlot and
 * FreeSlot manage the storage. Changes that can alter the visible rows only set a dirty flag and
 * raise the generation counter; the next Rows or RowOf call does the rebuild.
 */
#include "afx/tree_model.h"

namespace {

// A handle's low half is its slot plus one (never zero), the high half the
// slot's generation, kept below the top bit so that no handle can equal one
// of the TVI_ markers.
constexpr std::uint32_t kGenerationMask = 0x7FFFFFFFu;

}  // namespace

TreeModel::TreeModel() {
  // Texts differing only in case compare as equal, so TVI_SORT keeps them in insertion order.
  compare_ = [](const CString& a, const CString& b) { return a.CompareNoCase(b); };
}

HTREEITEM TreeModel::HandleOf(Slot slot) const {
  if (slot == kNoSlot) return nullptr;
  // Slot 0 at generation 2 becomes 0x0000000200000001. The plus one keeps slot 0 at generation 0
  // from being a null handle, and the upper half needs 64-bit pointers.
  return Handle((static_cast<std::uint64_t>(slots_[slot].generation) << 32) | (static_cast<std::uint64_t>(slot) + 1));
}

TreeModel::Slot TreeModel::SlotOf(HTREEITEM item) const {
  const std::uint64_t key = Key(item);
  const std::uint64_t low = key & 0xFFFFFFFFu;
  // Rejects null and out-of-range slots before indexing.
  if (low == 0 || low > slots_.size()) return kNoSlot;
  const Slot slot = static_cast<Slot>(low - 1);
  const Item& i = slots_[slot];
  return i.live && i.generation == (key >> 32) ? slot : kNoSlot;
}

// A reused slot keeps the generation FreeSlot gave it; its other fields are already back at their
// defaults.
TreeModel::Slot TreeModel::NewSlot() {
  ++count_;
  if (!freeSlots_.empty()) {
    const Slot slot = freeSlots_.back();
    freeSlots_.pop_back();
    slots_[slot].live = true;
    return slot;
  }
  slots_.emplace_back().live = true;
  return static_cast<Slot>(slots_.size() - 1);
}

void TreeModel::FreeSlot(Slot slot) {
  Item& i = slots_[slot];
  // Raising the generation makes old handles fail in SlotOf: after slot 0 goes from generation 0
  // to 1, handle 0x1 no longer matches.
  const std::uint32_t generation = (i.generation + 1) & kGenerationMask;
  i = Item();
  i.generation = generation;
  freeSlots_.push_back(slot);
  --count_;
}

// The pointer survives later insertions, since a deque growing at its end does not move its
// elements, but deleting the item resets what it points to.
TreeModel::Item* TreeModel::Find(HTREEITEM item) {
  const Slot slot = SlotOf(item);
  return slot == kNoSlot ? nullptr : &slots_[slot];
}

const TreeModel::Item* TreeModel::Find(HTREEITEM item) const {
  const Slot slot = SlotOf(item);
  return slot == kNoSlot ? nullptr : &slots_[slot];
}

HTREEITEM TreeModel::Next(HTREEITEM item) const {
  const Item* i = Find(item);
  return i ? HandleOf(i->next) : nullptr;
}

HTREEITEM TreeModel::Previous(HTREEITEM item) const {
  const Item* i = Find(item);
  return i ? HandleOf(i->prev) : nullptr;
}

HTREEITEM TreeModel::Parent(HTREEITEM item) const {
  const Item* i = Find(item);
  return i ? HandleOf(i->parent) : nullptr;
}

HTREEITEM TreeModel::Child(HTREEITEM item) const {
  // TVI_ROOT has no slot, so it is answered here. The reverse does not hold: Parent of a top-level
  // item is null, not TVI_ROOT.
  if (item == TVI_ROOT) return Root();
  const Item* i = Find(item);
  return i ? HandleOf(i->firstChild) : nullptr;
}

HTREEITEM TreeModel::Insert(HTREEITEM parent, HTREEITEM after, const CString& text, int image, int selectedImage,
                            LPARAM data) {
  Slot parentSlot = kNoSlot;
  int depth = 0;
  if (parent != TVI_ROOT && parent != nullptr) {
    parentSlot = SlotOf(parent);
    if (parentSlot == kNoSlot) return nullptr;
    depth = slots_[parentSlot].depth + 1;
  }
  const Slot first = parentSlot != kNoSlot ? slots_[parentSlot].firstChild : firstRoot_;
  const Slot last = parentSlot != kNoSlot ? slots_[parentSlot].lastChild : lastRoot_;
  Slot afterSlot = kNoSlot;  // none: at the front
  if (after == TVI_FIRST) {
    afterSlot = kNoSlot;
  } else if (after == TVI_LAST || after == nullptr) {
    afterSlot = last;
  } else if (after == TVI_SORT) {
    // Before the first sibling whose text compares greater.
    for (Slot s = first; s != kNoSlot; s = slots_[s].next) {
      // Stopping only at a greater text puts the new item after its equals. The scan expects
      // siblings already in order: inserting "c" into b, d, a lands before d.
      if (compare_(slots_[s].text, text) > 0) break;
      afterSlot = s;
    }
  } else {
    afterSlot = SlotOf(after);
    if (afterSlot == kNoSlot || slots_[afterSlot].parent != parentSlot) return nullptr;
  }
  // Every check that can refuse the insertion comes before this, so a refused call leaves no slot
  // taken.
  const Slot slot = NewSlot();
  Item& item = slots_[slot];
  item.text = text;
  item.image = image;
  item.selectedImage = selectedImage;
  item.data = data;
  item.depth = depth;
  Link(slot, parentSlot, afterSlot);
  // Under a collapsed branch the new item gets no row, so the current list stays valid.
  if (parentSlot == kNoSlot || Shown(slots_[parentSlot])) RowsDirty();
  return HandleOf(slot);
}

void TreeModel::Link(Slot slot, Slot parent, Slot after) {
  Item& item = slots_[slot];
  item.parent = parent;
  Slot& first = parent != kNoSlot ? slots_[parent].firstChild : firstRoot_;
  Slot& last = parent != kNoSlot ? slots_[parent].lastChild : lastRoot_;
  item.prev = after;
  // Must read the old first sibling before it is overwritten below. In an empty list both
  // neighbours are kNoSlot, and the slot becomes first and last.
  item.next = after != kNoSlot ? slots_[after].next : first;
  if (item.prev != kNoSlot) {
    slots_[item.prev].next = slot;
  } else {
    first = slot;
  }
  if (item.next != kNoSlot) {
    slots_[item.next].prev = slot;
  } else {
    last = slot;
  }
}

// Only the neighbours and the list ends change; the slot's own links stay as they were until
// FreeSlot resets them.
void TreeModel::Unlink(Slot slot) {
  const Item& item = slots_[slot];
  Slot& first = item.parent != kNoSlot ? slots_[item.parent].firstChild : firstRoot_;
  Slot& last = item.parent != kNoSlot ? slots_[item.parent].lastChild : lastRoot_;
  if (item.prev != kNoSlot) {
    slots_[item.prev].next = item.next;
  } else if (first == slot) {
    first = item.next;
  }
  if (item.next != kNoSlot) {
    slots_[item.next].prev = item.prev;
  } else if (last == slot) {
    last = item.prev;
  }
}

bool TreeModel::Delete(HTREEITEM item, const std::function<void(HTREEITEM, const Item&)>& removed) {
  if (item == TVI_ROOT) {
    while (firstRoot_ != kNoSlot) DeleteSubtree(firstRoot_, removed);
    RowsDirty();
    return true;
  }
  const Slot slot = SlotOf(item);
  if (slot == kNoSlot) return false;
  // Read now, because freeing the slot resets its parent link.
  const Slot parent = slots_[slot].parent;
  DeleteSubtree(slot, removed);
  if (parent != kNoSlot) {
    Item& p = slots_[parent];
    if (p.firstChild == kNoSlot) p.expanded = false;  // nothing left to show
  }
  RowsDirty();
  return true;
}

void TreeModel::DeleteSubtree(Slot slot, const std::function<void(HTREEITEM, const Item&)>& removed) {
  // Children first, iteratively by depth of the current chain.
  std::vector<Slot> order;
  std::vector<Slot> stack{slot};
  while (!stack.empty()) {
    const Slot s = stack.back();
    stack.pop_back();
    order.push_back(s);
    // Parents enter the order before their descendants, so walking it backwards reports children
    // first. For A with children B and C, and D under C, the order is A, C, D, B and the reports
    // run B, D, C, A.
    for (Slot c = slots_[s].firstChild; c != kNoSlot; c = slots_[c].next) stack.push_back(c);
  }
  Unlink(slot);
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    if (!slots_[*it].live) continue;
    // Reported before FreeSlot, while the handle still resolves and the text and data are intact.
    if (removed) removed(HandleOf(*it), slots_[*it]);
    FreeSlot(*it);
  }
}

bool TreeModel::SetExpanded(HTREEITEM item, bool expanded) {
  Item* i = Find(item);
  if (!i) return false;
  if (expanded && i->firstChild == kNoSlot) return false;
  // False also means "already in that state", so callers cannot tell it from an unknown item.
  if (i->expanded == expanded) return false;
  i->expanded = expanded;
  // The rows change when the item itself is on show.
  if (i->parent == kNoSlot || Shown(slots_[i->parent])) RowsDirty();
  return true;
}

void TreeModel::TextChanged(HTREEITEM item) {
  if (Item* i = Find(item)) {
    i->width = -1;
    // The rows stay as they are: a new label neither moves the item nor re-sorts its siblings.
    ++generation_;
  }
}

bool TreeModel::Shown(const Item& item) const {
  // The item's children are on show when it and all its ancestors are
  // expanded and those ancestors are shown.
  const Item* p = &item;
  while (p) {
    if (!p->expanded) return false;
    if (p->parent == kNoSlot) return true;
    p = &slots_[p->parent];
  }
  return true;
}

// The reference is to the model's own list, which the next rebuild overwrites in place.
const std::vector<HTREEITEM>& TreeModel::Rows() {
  if (!rowsDirty_) return rows_;
  rows_.clear();
  // The item count is the upper limit, reached when nothing is hidden.
  rows_.reserve(count_);
  // Each row's item keeps its row under a new stamp: items left out keep an
  // older one and read as hidden. No map is built.
  ++rowsStamp_;
  // Depth-first over expanded items, without recursion.
  Slot s = firstRoot_;
  while (s != kNoSlot) {
    Item& item = slots_[s];
    item.row = static_cast<int>(rows_.size());
    item.rowStamp = rowsStamp_;
    rows_.push_back(HandleOf(s));
    if (item.expanded && item.firstChild != kNoSlot) {
      s = item.firstChild;
      continue;
    }
    if (item.next != kNoSlot) {
      s = item.next;
      continue;
    }
    // Up until an item with a next sibling.
    Slot up = item.parent;
    s = kNoSlot;
    // With A expanded over B and C, and D after A, C has no next sibling, so the climb reaches A
    // and continues at D: rows A 0, B 1, C 2, D 3. Past the last root s stays kNoSlot and the walk
    // ends.
    while (up != kNoSlot) {
      const Item& u = slots_[up];
      if (u.next != kNoSlot) {
        s = u.next;
        break;
      }
      up = u.parent;
    }
  }
  rowsDirty_ = false;
  return rows_;
}

int TreeModel::RowOf(HTREEITEM item) {
  // Brings rows and stamps up to date first; otherwise the comparison below could accept a row
  // from before the last change.
  Rows();
  const Item* i = Find(item);
  return i && i->rowStamp == rowsStamp_ ? i->row : -1;
}
