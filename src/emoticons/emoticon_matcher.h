#pragma once

// Finds emoticon codes in a message text. Codes may overlap (":)" is the
// start of ":))"): at each position the longest code that matches there is
// taken, the scan goes on after it, and every character between matches is
// kept as text, so the pieces always add up to the whole message.
//
// All codes are matched together in one pass over the text (an Aho-Corasick
// automaton over the codes), so the work grows with the text and the codes'
// total length, not with their product.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "afx/cstring.h"

struct EmoticonTextPiece {
  int start = 0;          // character position in the message
  bool emoticon = false;  // true: `text` is the code; false: plain text
  CString text;
};

// `codes`: the message's emoticon keys (duplicates and empty codes are
// ignored). Without codes the whole text is one text piece; an empty text
// gives no pieces.
std::vector<EmoticonTextPiece> SplitEmoticonText(const CString& text, const std::vector<CString>& codes);

// A set of codes matched in one pass over a text. The codes' storage must
// outlive the matcher.
class EmoticonCodeMatcher {
 public:
  // Empty codes never match.
  explicit EmoticonCodeMatcher(const std::vector<std::u16string_view>& codes);

  // For every code, by its place in the constructor's list: does it occur
  // in the text (case-sensitive)?
  std::vector<bool> Occurring(std::u16string_view text) const;
  // For every position of the text: the length of the longest code that
  // ends with the character there (0 when none does).
  std::vector<std::size_t> LongestEndingAt(std::u16string_view text) const;

 private:
  int Child(int node, char16_t c) const;
  int Step(int node, char16_t c) const;

  struct Node {
    int fail = 0;               // the longest proper suffix that is a node
    int output = 0;             // the longest proper suffix that is a code (0: none)
    std::size_t depth = 0;      // length of the node's text
    bool code = false;          // the node's text is a code
    std::vector<int> children;  // in order of insertion, for building
  };
  std::vector<Node> m_nodes;
  std::unordered_map<std::uint64_t, int> m_edges;  // (node, character) -> child
  std::vector<int> m_codeNodes;                    // code index -> its node (0: empty code)
};
