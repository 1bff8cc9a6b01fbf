#pragma once

// CStringList: an ordered list of strings walked with POSITION cursors.
// A POSITION stays valid until its element is removed.

#include <list>

#include "afx/cstring.h"

struct __POSITION;
using POSITION = __POSITION*;

class CStringList {
 public:
  CStringList() = default;
  // A copy has nodes of its own; its positions never lead into the source.
  CStringList(const CStringList& other) { AddTail(other); }
  CStringList& operator=(const CStringList& other);
  // Moving hands the nodes over, so positions taken before stay valid.
  CStringList(CStringList&&) noexcept = default;
  CStringList& operator=(CStringList&&) noexcept = default;

  int GetCount() const { return static_cast<int>(items_.size()); }
  int GetSize() const { return GetCount(); }
  bool IsEmpty() const { return items_.empty(); }

  POSITION AddHead(const CString& text);
  POSITION AddTail(const CString& text);
  void AddTail(const CStringList& other);
  CString& GetHead() { return items_.front().value; }
  const CString& GetHead() const { return items_.front().value; }
  CString& GetTail() { return items_.back().value; }
  const CString& GetTail() const { return items_.back().value; }
  CString RemoveHead();
  CString RemoveTail();
  void RemoveAll() { items_.clear(); }

  POSITION GetHeadPosition() const;
  POSITION GetTailPosition() const;
  // Returns the element at pos and moves pos to the next one (null at the end).
  CString& GetNext(POSITION& pos);
  const CString& GetNext(POSITION& pos) const;
  CString& GetPrev(POSITION& pos);
  CString& GetAt(POSITION pos);
  const CString& GetAt(POSITION pos) const;
  void SetAt(POSITION pos, const CString& text) { GetAt(pos) = text; }
  void RemoveAt(POSITION pos);
  POSITION InsertBefore(POSITION pos, const CString& text);
  POSITION InsertAfter(POSITION pos, const CString& text);
  // Finds text after `start` (from the head when null); null when absent.
  POSITION Find(const CString& text, POSITION start = nullptr) const;
  // The element at a zero-based index; null when out of range.
  POSITION FindIndex(int index) const;

  // Range-for over the strings.
  template <typename It, typename Ref>
  struct Cursor {
    It it;
    Ref operator*() const { return it->value; }
    Cursor& operator++() {
      ++it;
      return *this;
    }
    bool operator!=(const Cursor& other) const { return it != other.it; }
  };
  struct Node;
  using Nodes = std::list<Node>;
  auto begin() { return Cursor<Nodes::iterator, CString&>{items_.begin()}; }
  auto end() { return Cursor<Nodes::iterator, CString&>{items_.end()}; }
  auto begin() const { return Cursor<Nodes::const_iterator, const CString&>{items_.begin()}; }
  auto end() const { return Cursor<Nodes::const_iterator, const CString&>{items_.end()}; }

  struct Node {
    CString value;
    Nodes::iterator self;
  };

 private:
  static POSITION ToPos(const Node& node) { return reinterpret_cast<POSITION>(const_cast<Node*>(&node)); }
  static Node& FromPos(POSITION pos) { return *reinterpret_cast<Node*>(pos); }
  POSITION Insert(Nodes::iterator where, const CString& text);

  Nodes items_;
};
