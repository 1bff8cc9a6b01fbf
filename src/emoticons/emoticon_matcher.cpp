/*
 * Builds an Aho-Corasick automaton and uses it to cut a message into plain and emoticon pieces.
 * The constructor lays the codes out as a trie, then gives the nodes links to shorter suffixes;
 * Step follows these while a text is read once, and Occurring and LongestEndingAt differ only in
 * what they note at each node. SplitEmoticonText needs the longest code starting at a place, so it
 * feeds in both codes and text reversed.
 */
#include "emoticons/emoticon_matcher.h"

#include <algorithm>
#include <string>

namespace {

// The node sits above the 16 character bits: node 3 with ':' (0x3A) gives 0x3003A, and the
// constructor reads the character back from the low bits.
std::uint64_t EdgeKey(int node, char16_t c) { return (static_cast<std::uint64_t>(node) << 16) | c; }

}  // namespace

EmoticonCodeMatcher::EmoticonCodeMatcher(const std::vector<std::u16string_view>& codes) {
  m_nodes.emplace_back();  // the root: the empty text
  m_codeNodes.reserve(codes.size());
  for (std::u16string_view code : codes) {
    int node = 0;
    for (char16_t c : code) {
      int next = Child(node, c);
      if (next < 0) {
        next = static_cast<int>(m_nodes.size());
        m_nodes.emplace_back();
        m_nodes[next].depth = m_nodes[node].depth + 1;
        m_nodes[node].children.push_back(next);
        m_edges.emplace(EdgeKey(node, c), next);
      }
      node = next;
    }
    // An empty code stays at the root, which is never marked; equal codes share one node.
    if (node != 0) m_nodes[node].code = true;
    m_codeNodes.push_back(node);
  }
  // Suffix links breadth first, so a node's links are made after those of
  // every shorter node.
  std::vector<int> queue(m_nodes[0].children.begin(), m_nodes[0].children.end());
  std::vector<char16_t> label(m_nodes.size(), 0);
  for (const auto& [key, child] : m_edges) label[child] = static_cast<char16_t>(key & 0xFFFF);
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const int node = queue[head];
    for (int child : m_nodes[node].children) {
      const char16_t c = label[child];
      int fail = node == 0 ? 0 : m_nodes[node].fail;
      int link = 0;
      for (;;) {
        const int next = Child(fail, c);
        if (next >= 0 && next != child) {
          link = next;
          break;
        }
        if (fail == 0) break;
        fail = m_nodes[fail].fail;
      }
      m_nodes[child].fail = link;
      // The link is a shorter node, so its own output is already final. With codes ")" and ":)",
      // the node of ":)" gets the node of ")" as output.
      m_nodes[child].output = m_nodes[link].code ? link : m_nodes[link].output;
      queue.push_back(child);
    }
  }
}

int EmoticonCodeMatcher::Child(int node, char16_t c) const {
  const auto it = m_edges.find(EdgeKey(node, c));
  return it == m_edges.end() ? -1 : it->second;
}

// Drops to ever shorter suffixes until one can take c: with the code ":)", a second ':' falls from
// ":" to the root and lands on ":" again.
int EmoticonCodeMatcher::Step(int node, char16_t c) const {
  for (;;) {
    const int next = Child(node, c);
    if (next >= 0) return next;
    if (node == 0) return 0;
    node = m_nodes[node].fail;
  }
}

std::vector<bool> EmoticonCodeMatcher::Occurring(std::u16string_view text) const {
  std::vector<bool> seen(m_nodes.size(), false);
  int node = 0;
  for (char16_t c : text) {
    node = Step(node, c);
    // Every code that ends here; a code already seen has had its own
    // suffixes seen too, so each code is visited once over the whole text.
    for (int v = m_nodes[node].code ? node : m_nodes[node].output; v != 0 && !seen[v]; v = m_nodes[v].output) {
      seen[v] = true;
    }
  }
  std::vector<bool> result(m_codeNodes.size(), false);
  for (std::size_t i = 0; i < m_codeNodes.size(); ++i) result[i] = m_codeNodes[i] != 0 && seen[m_codeNodes[i]];
  return result;
}

std::vector<std::size_t> EmoticonCodeMatcher::LongestEndingAt(std::u16string_view text) const {
  std::vector<std::size_t> result(text.size(), 0);
  int node = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    node = Step(node, text[i]);
    const int longest = m_nodes[node].code ? node : m_nodes[node].output;
    // With no code here longest is 0, the root, whose depth of 0 is the answer.
    result[i] = m_nodes[longest].depth;
  }
  return result;
}

std::vector<EmoticonTextPiece> SplitEmoticonText(const CString& text, const std::vector<CString>& codes) {
  // The longest code that starts at each position is the longest code that
  // ends there in the reversed text.
  std::vector<std::u16string> reversed;
  reversed.reserve(codes.size());
  for (const CString& code : codes) {
    if (!code.IsEmpty()) reversed.emplace_back(code.view().rbegin(), code.view().rend());
  }
  // Made only once reversed is complete, since growing it could move the characters the views
  // point at.
  std::vector<std::u16string_view> views(reversed.begin(), reversed.end());
  const std::u16string_view view = text.view();
  const std::u16string backwards(view.rbegin(), view.rend());
  const std::vector<std::size_t> endingBackwards = EmoticonCodeMatcher(views).LongestEndingAt(backwards);

  std::vector<EmoticonTextPiece> pieces;
  std::size_t plain_start = 0;
  std::size_t i = 0;
  const auto flush_plain = [&](std::size_t end) {
    if (end > plain_start) {
      pieces.push_back({static_cast<int>(plain_start), false, CString(view.substr(plain_start, end - plain_start))});
    }
  };
  while (i < view.size()) {
    // In "a:))" with codes ":)" and ":))", i = 1 reads entry 4 - 1 - 1 = 2, which holds 3, so
    // ":))" is taken whole.
    const std::size_t length = endingBackwards[view.size() - 1 - i];
    if (length == 0) {
      ++i;
      continue;
    }
    flush_plain(i);
    pieces.push_back({static_cast<int>(i), true, CString(view.substr(i, length))});
    i += length;
    plain_start = i;
  }
  flush_plain(view.size());
  return pieces;
}
