#pragma once

// TreeModel: the items of a tree control and their order, without any
// drawing. Siblings form a doubly linked list, so inserting after a known
// item, deleting and stepping are O(1); the visible rows (every item whose
// ancestors are all expanded, in display order) are kept as a flat list
// rebuilt once after a change, so a key press or a paint never walks the
// whole tree.
//
// Items sit in slots of one deque, linked by slot number, and a removed
// item's slot is reused. A handle is the slot with the slot's generation
// above it: the handle of a removed item never finds the item that took its
// slot, and finding an item is an index, not a hash.

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "afx/cstring.h"
#include "afx/tree_types.h"

class TreeModel {
 public:
  // Orders TVI_SORT insertions: negative, zero or positive like a
  // comparison of the two texts.
  using Compare = std::function<int(const CString&, const CString&)>;

  using Slot = std::uint32_t;
  static constexpr Slot kNoSlot = ~Slot{0};

  struct Item {
    CString text;
    LPARAM data = 0;
    int image = 0;
    int selectedImage = 0;
    int depth = 0;
    int width = -1;  // measured label width, -1 until measured
    // Its row, valid when rowStamp is the model's current rows stamp.
    int row = -1;
    Slot parent = kNoSlot, firstChild = kNoSlot, lastChild = kNoSlot, prev = kNoSlot, next = kNoSlot;
    std::uint32_t generation = 0;  // of the slot: grows when the slot is freed
    bool expanded = false;
    bool live = false;
    std::uint64_t rowStamp = 0;
  };

  TreeModel();

  void SetCompare(Compare compare) { compare_ = std::move(compare); }

  // parent TVI_ROOT or an item; after TVI_FIRST, TVI_LAST, TVI_SORT or a
  // child of that parent. Null when the parent or the sibling is unknown.
  HTREEITEM Insert(HTREEITEM parent, HTREEITEM after, const CString& text, int image, int selectedImage, LPARAM data);
  // Removes the item with its subtree (TVI_ROOT: everything). Each removed
  // item is reported to `removed` first, children before parents.
  bool Delete(HTREEITEM item, const std::function<void(HTREEITEM, const Item&)>& removed = nullptr);

  Item* Find(HTREEITEM item);
  const Item* Find(HTREEITEM item) const;
  bool Exists(HTREEITEM item) const { return Find(item) != nullptr; }
  std::size_t Count() const { return count_; }

  HTREEITEM Root() const { return HandleOf(firstRoot_); }
  HTREEITEM Next(HTREEITEM item) const;
  HTREEITEM Previous(HTREEITEM item) const;
  HTREEITEM Parent(HTREEITEM item) const;
  HTREEITEM Child(HTREEITEM item) const;
  bool HasChildren(HTREEITEM item) const { return Child(item) != nullptr; }

  // Expands or collapses; an item without children stays collapsed.
  // Returns true when the state changed.
  bool SetExpanded(HTREEITEM item, bool expanded);
  // The label changed: its width must be measured again.
  void TextChanged(HTREEITEM item);

  // ---- Visible rows ----
  const std::vector<HTREEITEM>& Rows();
  // The row of a visible item, -1 when the item is hidden or unknown.
  int RowOf(HTREEITEM item);
  // True after a change that moved, added or removed rows, until Rows().
  bool RowsChanged() const { return rowsDirty_; }
  // Grows with every change of the rows or of a label.
  std::uint64_t Generation() const { return generation_; }

  static HTREEITEM Handle(std::uint64_t key) { return reinterpret_cast<HTREEITEM>(static_cast<std::uintptr_t>(key)); }
  static std::uint64_t Key(HTREEITEM item) {
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(item));
  }

 private:
  HTREEITEM HandleOf(Slot slot) const;
  Slot SlotOf(HTREEITEM item) const;
  Slot NewSlot();
  void FreeSlot(Slot slot);
  void Link(Slot slot, Slot parent, Slot after);
  void Unlink(Slot slot);
  void DeleteSubtree(Slot slot, const std::function<void(HTREEITEM, const Item&)>& removed);
  bool Shown(const Item& item) const;
  void RowsDirty() {
    rowsDirty_ = true;
    ++generation_;
  }

  std::deque<Item> slots_;
  std::vector<Slot> freeSlots_;
  std::size_t count_ = 0;
  Slot firstRoot_ = kNoSlot, lastRoot_ = kNoSlot;
  Compare compare_;
  std::vector<HTREEITEM> rows_;
  std::uint64_t rowsStamp_ = 0;  // grows with each rebuild of the rows
  bool rowsDirty_ = false;
  std::uint64_t generation_ = 0;
};
