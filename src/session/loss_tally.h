#pragma once

// LossTally: one kind of loss (messages that could not be kept or shown),
// counted and written to the debug log without letting a flood of losses
// grow the log without bound.
//
// The first loss from each of the first kNamedSenders senders gets a line
// naming the sender; the running total gets a line at 10, 100, 1,000, ...
// losses; Report writes one line with the count since the last report and
// who lost what, then starts counting again. So a run of n losses writes at
// most kNamedSenders + log10(n) + 1 lines, and the tally keeps no more than
// kNamedSenders names.
//
// UI thread only, like the screens that own one.

#include <cstddef>
#include <string>
#include <vector>

#include "afx/cstring.h"

class LossTally {
 public:
  static constexpr std::size_t kNamedSenders = 16;
  // Senders are cut to this many characters in the log.
  static constexpr int kLoggedNameLength = 64;

  // `what` starts every line, e.g. "message dropped: no room for a new chat".
  explicit LossTally(std::string what) : m_what(std::move(what)) {}

  void Count(const CString& sender);
  // One line with the losses since the last report; nothing when there were
  // none.
  void Report();

  // Losses since the last report.
  std::size_t Pending() const { return m_pending; }
  // Losses since the tally was made.
  std::size_t Total() const { return m_total; }

  // The sender as a log line shows it: UTF-8, quoted, control characters
  // as '?', cut to kLoggedNameLength characters.
  static std::string LoggedName(const CString& sender);

 private:
  struct Named {
    CString sender;
    std::size_t count = 0;
  };

  std::string m_what;
  std::vector<Named> m_named;
  std::size_t m_others = 0;  // since the last report, from senders not named
  std::size_t m_pending = 0;
  std::size_t m_total = 0;
  std::size_t m_nextMilestone = 10;
};
