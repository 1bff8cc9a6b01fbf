/*
 * Cuts a semicolon-terminated list into names, front to back.
 */
#include "messaging/room_replies.h"

namespace room_replies {

std::vector<CString> SplitParticipants(const CString& field) {
  std::vector<CString> names;
  const int length = field.GetLength();
  int start = 0;
  // For "ann;bob;;cy;" ann and bob are taken, then the empty name at index 8 stops the loop, so cy
  // is dropped.
  while (start < length && names.size() < kMaxNames) {
    const int end = field.Find(u';', start);
    if (end < 0 || end == start) break;  // no closing ';', or an empty name
    if (end - start <= kMaxName) names.push_back(field.Mid(start, end - start));
    start = end + 1;
  }
  return names;
}

}  // namespace room_replies
