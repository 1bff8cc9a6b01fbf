/*
 * Counts losses and turns them into a small number of log lines. Count writes at once for a newly
 * named sender or a milestone, while Report sums up what gathered since the previous report and
 * resets those counts. The running total and the names survive a report.
 */
#include "session/loss_tally.h"

#include <algorithm>

#include "store/debug_log.h"

std::string LossTally::LoggedName(const CString& sender) {
  const bool cut = sender.GetLength() > kLoggedNameLength;
  // The cast below matters where char is signed: UTF-8 bytes from 0x80 up would be negative, pass
  // the < 0x20 test and turn into '?'.
  std::string name = (cut ? sender.Left(kLoggedNameLength) : sender).ToUtf8();
  // One loss, one line: a name from the network must not break the log's lines.
  std::replace_if(
      name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }, '?');
  return "\"" + name + (cut ? "...\"" : "\"");
}

void LossTally::Count(const CString& sender) {
  ++m_pending;
  ++m_total;
  // Compares whole names, so two senders that look alike once cut for the log are still counted
  // apart.
  const auto named = std::find_if(m_named.begin(), m_named.end(), [&](const Named& n) { return n.sender == sender; });
  if (named != m_named.end()) {
    ++named->count;
  } else if (m_named.size() < kNamedSenders) {
    m_named.push_back({sender, 1});
    const std::string line = m_what + ": the first from " + LoggedName(sender);
    WriteBugLog(line.c_str());
  } else {
    ++m_others;
  }
  // Equality is enough because the total grows by one per call, so it cannot jump over 10, 100 or
  // 1,000.
  if (m_total == m_nextMilestone) {
    const std::string line = m_what + ": " + std::to_string(m_total) + " so far";
    WriteBugLog(line.c_str());
    m_nextMilestone *= 10;
  }
}

void LossTally::Report() {
  if (m_pending == 0) return;
  std::string line = m_what + ": " + std::to_string(m_pending) + " in all (";
  bool first = true;
  for (const Named& n : m_named) {
    // Names from earlier reports stay in the list with a count of 0 and are left out here.
    if (n.count == 0) continue;
    if (!first) line += ", ";
    line += LoggedName(n.sender) + " " + std::to_string(n.count);
    first = false;
  }
  // Three losses from ann and two from unnamed senders end the line as: 5 in all ("ann" 3, 2 from
  // other senders).
  if (m_others > 0) line += (first ? "" : ", ") + std::to_string(m_others) + " from other senders";
  line += ")";
  WriteBugLog(line.c_str());
  // The senders named so far keep their names (no second "first" line);
  // their counts start again.
  for (Named& n : m_named) n.count = 0;
  m_others = 0;
  m_pending = 0;
}
