#include "afx/tree_model.h"

TreeModel::TreeModel() {
  compare_ = [](const CString& a, const CString& b) { return a.CompareNoCase(b); };
}

TreeModel::Item* TreeModel::Find(HTREEITEM item) {
  auto it = items_.find(Key(item));
  return it == items_.end() ? nullptr : &it->second;
}

const TreeModel::Item* TreeModel::Find(HTREEITEM item) const {
  auto it = items_.find(Key(item));
  return it == items_.end() ? nullptr : &it->second;
}

HTREEITEM TreeModel::Next(HTREEITEM item) const {
  const Item* i = Find(item);
  return i ? Handle(i->next) : nullptr;
}

HTREEITEM TreeModel::Previous(HTREEITEM item) const {
  const Item* i = Find(item);
  return i ? Handle(i->prev) : nullptr;
}

HTREEITEM TreeModel::Parent(HTREEITEM item) const {
  const Item* i = Find(item);
  return i ? Handle(i->parent) : nullptr;
}

HTREEITEM TreeModel::Child(HTREEITEM item) const {
  if (item == TVI_ROOT) return Root();
  const Item* i = Find(item);
  return i ? Handle(i->firstChild) : nullptr;
}

HTREEITEM TreeModel::Insert(HTREEITEM parent, HTREEITEM after, const CString& text, int image, int selectedImage,
                            LPARAM data) {
  std::uint64_t parentKey = 0;
  int depth = 0;
  if (parent != TVI_ROOT && parent != nullptr) {
    const Item* p = Find(parent);
    if (!p) return nullptr;
    parentKey = Key(parent);
    depth = p->depth + 1;
  }
  const std::uint64_t first = parentKey ? items_[parentKey].firstChild : firstRoot_;
  const std::uint64_t last = parentKey ? items_[parentKey].lastChild : lastRoot_;
  std::uint64_t afterKey = 0;  // 0: at the front
  if (after == TVI_FIRST) {
    afterKey = 0;
  } else if (after == TVI_LAST || after == nullptr) {
    afterKey = last;
  } else if (after == TVI_SORT) {
    // Before the first sibling whose text compares greater.
    afterKey = 0;
    for (std::uint64_t k = first; k; k = items_[k].next) {
      if (compare_(items_[k].text, text) > 0) break;
      afterKey = k;
    }
  } else {
    const Item* a = Find(after);
    if (!a || a->parent != parentKey) return nullptr;
    afterKey = Key(after);
  }
  const std::uint64_t key = nextKey_++;
  Item& item = items_[key];
  item.text = text;
  item.image = image;
  item.selectedImage = selectedImage;
  item.data = data;
  item.depth = depth;
  Link(key, item, parentKey, afterKey);
  if (!parentKey || Shown(items_[parentKey])) RowsDirty();
  return Handle(key);
}

void TreeModel::Link(std::uint64_t key, Item& item, std::uint64_t parentKey, std::uint64_t afterKey) {
  item.parent = parentKey;
  std::uint64_t& first = parentKey ? items_[parentKey].firstChild : firstRoot_;
  std::uint64_t& last = parentKey ? items_[parentKey].lastChild : lastRoot_;
  item.prev = afterKey;
  item.next = afterKey ? items_[afterKey].next : first;
  if (item.prev) {
    items_[item.prev].next = key;
  } else {
    first = key;
  }
  if (item.next) {
    items_[item.next].prev = key;
  } else {
    last = key;
  }
}

void TreeModel::Unlink(std::uint64_t key, Item& item) {
  std::uint64_t& first = item.parent ? items_[item.parent].firstChild : firstRoot_;
  std::uint64_t& last = item.parent ? items_[item.parent].lastChild : lastRoot_;
  if (item.prev) {
    items_[item.prev].next = item.next;
  } else if (first == key) {
    first = item.next;
  }
  if (item.next) {
    items_[item.next].prev = item.prev;
  } else if (last == key) {
    last = item.prev;
  }
}

bool TreeModel::Delete(HTREEITEM item, const std::function<void(HTREEITEM, const Item&)>& removed) {
  if (item == TVI_ROOT) {
    while (firstRoot_) DeleteSubtree(firstRoot_, removed);
    items_.clear();
    RowsDirty();
    return true;
  }
  Item* i = Find(item);
  if (!i) return false;
  const std::uint64_t parent = i->parent;
  DeleteSubtree(Key(item), removed);
  if (parent) {
    Item& p = items_[parent];
    if (!p.firstChild) p.expanded = false;  // nothing left to show
  }
  RowsDirty();
  return true;
}

void TreeModel::DeleteSubtree(std::uint64_t key, const std::function<void(HTREEITEM, const Item&)>& removed) {
  // Children first, iteratively by depth of the current chain.
  std::vector<std::uint64_t> order;
  std::vector<std::uint64_t> stack{key};
  while (!stack.empty()) {
    const std::uint64_t k = stack.back();
    stack.pop_back();
    order.push_back(k);
    for (std::uint64_t c = items_[k].firstChild; c; c = items_[c].next) stack.push_back(c);
  }
  Unlink(key, items_[key]);
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    auto found = items_.find(*it);
    if (found == items_.end()) continue;
    if (removed) removed(Handle(*it), found->second);
    items_.erase(found);
  }
}

bool TreeModel::SetExpanded(HTREEITEM item, bool expanded) {
  Item* i = Find(item);
  if (!i) return false;
  if (expanded && !i->firstChild) return false;
  if (i->expanded == expanded) return false;
  i->expanded = expanded;
  // The rows change when the item itself is on show.
  const Item* parent = nullptr;
  if (i->parent) parent = Find(Handle(i->parent));
  if (!parent || Shown(*parent)) RowsDirty();
  return true;
}

void TreeModel::TextChanged(HTREEITEM item) {
  if (Item* i = Find(item)) {
    i->width = -1;
    ++generation_;
  }
}

bool TreeModel::Shown(const Item& item) const {
  // The item's children are on show when it and all its ancestors are
  // expanded and those ancestors are shown.
  const Item* p = &item;
  while (p) {
    if (!p->expanded) return false;
    if (!p->parent) return true;
    auto it = items_.find(p->parent);
    p = it == items_.end() ? nullptr : &it->second;
  }
  return true;
}

const std::vector<HTREEITEM>& TreeModel::Rows() {
  if (!rowsDirty_) return rows_;
  rows_.clear();
  rows_.reserve(items_.size());
  // Each row's item keeps its row under a new stamp: items left out keep an
  // older one and read as hidden. No map is built.
  ++rowsStamp_;
  // Depth-first over expanded items, without recursion.
  std::uint64_t k = firstRoot_;
  while (k) {
    Item& item = items_[k];
    item.row = static_cast<int>(rows_.size());
    item.rowStamp = rowsStamp_;
    rows_.push_back(Handle(k));
    if (item.expanded && item.firstChild) {
      k = item.firstChild;
      continue;
    }
    if (item.next) {
      k = item.next;
      continue;
    }
    // Up until an item with a next sibling.
    std::uint64_t up = item.parent;
    k = 0;
    while (up) {
      const Item& u = items_[up];
      if (u.next) {
        k = u.next;
        break;
      }
      up = u.parent;
    }
  }
  rowsDirty_ = false;
  return rows_;
}

int TreeModel::RowOf(HTREEITEM item) {
  Rows();
  const Item* i = Find(item);
  return i && i->rowStamp == rowsStamp_ ? i->row : -1;
}
