/*
 * Tests texts character by character without changing them and answers yes or no; only the group
 * id check also hands back a value.
 */
#include "contacts/contact_checks.h"

#include <climits>

#include "net/contact_decoders.h"
#include "net/field_readers.h"

namespace contact_checks {

using fields::IsControl;

bool IsMobileNumber(const CString& text) {
  const int length = text.GetLength();
  // The sign is left out of the count: "+" alone has 0 digits and fails, while "+" with 20 digits
  // passes at length 21.
  const int first = length > 0 && text[0] == u'+' ? 1 : 0;
  if (length - first < 1 || length - first > kMaxMobileDigits) return false;
  for (int i = first; i < length; ++i) {
    if (text[i] < u'0' || text[i] > u'9') return false;
  }
  return true;
}

bool IsUserName(const CString& text) {
  const int length = text.GetLength();
  if (length < 1 || length > kMaxUserNameLength) return false;
  for (int i = 0; i < length; ++i) {
    const char16_t c = text[i];
    // 0xA0 is the no-break space, which looks like a blank but is a different character.
    if (IsControl(c) || c == u' ' || c == 0xA0 || c == u';') return false;
  }
  return true;
}

bool IsDisplayName(const CString& text) {
  const int length = text.GetLength();
  if (length > kMaxDisplayNameLength) return false;
  for (int i = 0; i < length; ++i) {
    if (IsControl(text[i])) return false;
  }
  return true;
}

bool IsReceivedName(const CString& text) {
  return !text.IsEmpty() && text.GetLength() <= decoders::kMaxReceivedName && !fields::HasControl(text);
}

bool ParseGroupId(const CString& text, int* groupId) {
  const int length = text.GetLength();
  // Ten digits reach at most 9999999999, which long long holds, so the sum cannot overflow before
  // the INT_MAX test: 2147483648 gets through the loop and fails there.
  if (length < 1 || length > 10) return false;
  long long value = 0;
  for (int i = 0; i < length; ++i) {
    if (text[i] < u'0' || text[i] > u'9') return false;
    value = value * 10 + (text[i] - u'0');
  }
  if (value > INT_MAX) return false;
  // Written only on success; a null pointer just asks for the check.
  if (groupId) *groupId = static_cast<int>(value);
  return true;
}

}  // namespace contact_checks
